/*
 * Carries button selections, camera switches and conference requests between the meeting's
 * engines. Outgoing calls compare the object's engine type with the running engine's, then act
 * locally or relay a named method through ConfEngineStateUtil::callMeetingMethod. Incoming
 * commands reach ConfEngineVoipMain::toFrontCommand, which tries its groups in a fixed order and
 * stops at the first that takes the command. Conference requests run callbacks kept in one static
 * set, which setConferenceActions must have filled before they have an effect.
 */
#include "app/meeting/state/conf_engine_base.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_params.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// `index` is a position in the receiving window's own button enum, so the same number can mean
// different buttons in different engines.
nlohmann::ordered_json buttonParams(int index, bool isSelect) {
  return nlohmann::ordered_json{{"button", index}, {"isSelect", isSelect}};
}

}  // namespace

bool ConfEngineBase::isFromSelfEngine() const {
  return engineType() == ConfEngineStateUtil::currentEngineType();
}

bool ConfEngineBase::runsInOwnEngine() const {
  const auto& current = ConfEngineStateUtil::_currentEngineInfo()._engineType;
  // The test of `current` matters: two empty optionals compare equal, so without it an object that
  // names no type would count as at home in an engine with no identity.
  return current && engineType() == current;
}

void ConfEngineBase::registerListener(const std::shared_ptr<ConfEngineEventListener>& listener) {
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
}

// Removes every entry of the listener, also when it was registered twice, and sweeps dead entries
// on the way.
void ConfEngineBase::unregisterListener(const std::shared_ptr<ConfEngineEventListener>& listener) {
  std::erase_if(listeners_, [&](const auto& w) {
    auto alive = w.lock();
    return !alive || alive == listener;
  });
}

void ConfEngineBase::notifyListener() {
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
  // Listeners may register or unregister while they are told, so the loop uses a copy. One that is
  // unregistered during the round but still alive is still called.
  const auto listeners = listeners_;
  for (const auto& weak : listeners) {
    if (auto listener = weak.lock()) listener->confEngineStateSyncEvent();
  }
}

// Unlike the selection updates, this does not check which engine it runs in, so the reset goes out
// from any of them.
void ConfEngineVoipMain::resetButtonSelectedStatus() {
  ConfEngineStateUtil::callMeetingMethod(
      nlohmann::ordered_json::object(),
      {ConfFrontEngineType::voipMain, ConfFrontEngineType::deskTopBar,
       ConfFrontEngineType::enterPrepare},
      "reset_buttons_election");
}

void ConfEngineVoipMain::updateButtonSelectStatus(ConfButton button, bool isSelect) {
  relaySelection(static_cast<int>(button), isSelect, "update_button_select_status");
}

void ConfEngineVoipMain::updateArrowSelectStatus(ConfButton button) {
  // An arrow is only ever reported as selected; no call here sends false for it.
  relaySelection(static_cast<int>(button), true, "update_arrow_select_status");
}

void ConfEngineDeskTopBar::updateButtonSelectStatus(ConfDeskTopBarButton button, bool isSelect) {
  relaySelection(static_cast<int>(button), isSelect, "update_button_select_status");
}

void ConfEngineDeskTopBar::updateArrowSelectStatus(ConfDeskTopBarButton button) {
  relaySelection(static_cast<int>(button), true, "update_arrow_select_status");
}

void ConfEngineBase::relaySelection(int button, bool isSelect, const char* method) {
  // Only the engine the object stands for marks its own bar, through the host.
  if (!runsInOwnEngine()) return;
  // engineType() may be dereferenced only because runsInOwnEngine() has shown that it holds a
  // value.
  ConfEngineStateUtil::callMeetingMethod(buttonParams(button, isSelect), {*engineType()}, method);
}

void ConfEnginePrepare::updateArrowSelectStatus(ConfPrepareButton button) {
  relaySelection(static_cast<int>(button), true, "update_arrow_select_status");
}

void ConfEngineVoipMain::setCameraDeviceId(const std::string& deviceId) {
  if (runsInOwnEngine()) {
    // Nobody waits for the switch: a failed one is the engine's uncaught error.
    engine::detach(ZelkTeklSdkWrapper::instance().switchCamera(std::nullopt, deviceId));
    return;
  }
  // The main engine's toFrontCommand receives this command and calls setCameraDeviceId again,
  // which then takes the branch above.
  ConfEngineStateUtil::callMeetingMethod(nlohmann::ordered_json{{"deviceId", deviceId}},
                                         {ConfFrontEngineType::voipMain}, "set_camera_device_id");
}

namespace {

ConfEngineVoipMain::ConferenceActions& conferenceActions() {
  // Built on first use and shared by all objects in the process, so registration does not depend
  // on the order of static initialisation.
  static ConfEngineVoipMain::ConferenceActions actions;
  return actions;
}

}  // namespace

void ConfEngineVoipMain::setConferenceActions(ConferenceActions actions) {
  // Replaces the whole set: a member left empty in `actions` removes the callback installed
  // before.
  conferenceActions() = std::move(actions);
}

void ConfEngineVoipMain::toFrontCommand(const std::string& command,
                                        const channels::EncodableValue& params) {
  const auto& actions = conferenceActions();
  const bool reject = command == "main_engine_reject_conference";
  const bool start = command == "main_engine_start_conference";
  // The pointers refer to members of the static set, so they see the callbacks installed at the
  // moment of the command.
  const std::pair<const char*, const std::function<void(std::shared_ptr<Conference>)>*> joins[] = {
      {"main_engine_try_join_conference", &actions.tryJoin},
      {"main_engine_accept_conference", &actions.accept},
      {"main_engine_start_conference", &actions.start},
      {"main_engine_join_meeting_with_query_usr_conf", &actions.joinWithQueryUsrConf},
      {"main_engine_join_meeting_by_pin", &actions.joinByPin},
  };
  const std::function<void(std::shared_ptr<Conference>)>* join = nullptr;
  for (const auto& [name, action] : joins)
    if (command == name) join = action;
  if (join || reject) {
    // A reject has no entry in the table because its callback also takes a reason. `act` is then
    // bound to actions.start merely because a reference needs a target, and it is neither tested
    // nor called.
    const auto& act = join ? *join : actions.start;
    // A request whose callback is not installed ends here; it is not offered to the later groups.
    if (!(reject ? bool(actions.reject) : bool(act))) return;
    // A sender's wrong parameters end here, not in the listeners after us.
    try {
      const auto map = fromEncodable(params);
      // `start` is true for "main_engine_start_conference" alone, so only that command has its
      // "members" read as prepare members.
      std::shared_ptr<Conference> conference = buildConference(map, start);
      if (reject) {
        // A request without a readable "reason" is rejected with 1; one that carries 3 passes 3
        // on.
        actions.reject(std::move(conference),
                       conf_engine::valueAt<int64_t>(map, "reason").value_or(1));
      } else {
        act(std::move(conference));
      }
    } catch (...) {
      engine::reportUncaught(std::current_exception());
    }
    return;
  }
  if (command == "conf_re_share" || command == "show_conf_main_page" ||
      command == "close_conf_main_page") {
    // The host owns these windows.
    engine::detach(ZelkMeetingChannel::toHostCommand(command, params));
    return;
  }
  if (command == "request_conference_info") {
    // A sender's wrong parameters end here, not in the listeners after us.
    try {
      requestConferenceInfo(fromEncodable(params));
    } catch (...) {
      engine::reportUncaught(std::current_exception());
    }
    return;
  }
  try {
    // The handlers run left to right and the first to return true ends the command. One that none
    // of them claims goes on to the camera check below, which ignores everything but
    // "set_camera_device_id".
    if (mainWindowCommand(command, params) || serviceCommand(command, params) ||
        deviceSettingsCommand(command, params))
      return;
  } catch (...) {
    // A sender's wrong parameters end here, not in the listeners after us.
    engine::reportUncaught(std::current_exception());
    return;
  }
  // Without the engine check, setCameraDeviceId would relay the command again from every other
  // engine that hears it.
  if (command != "set_camera_device_id" || !runsInOwnEngine() || params.isNull()) return;
  const auto* map = params.getIf<channels::EncodableMap>();
  // Parameters that are no map leave `id` null and so take the same throw as a missing "deviceId".
  const auto* id = map ? map->find(channels::EncodableValue("deviceId")) : nullptr;
  // The sender's programming error: the engine's report gets it.
  if (!id || !id->is<std::string>())
    throw std::invalid_argument("set_camera_device_id: \"deviceId\" is no text");
  setCameraDeviceId(id->as<std::string>());
}
