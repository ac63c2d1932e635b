/*
 * Holds the engine's meeting identity and passes commands to other engines through the host. init
 * stores the identity, then registers with the host in a detached task; once the host has
 * answered, _initComplate joins the channel, fills engineMap and announces this engine to the main
 * one. On the receiving side toFrontCommand turns that announcement into supEngineInitComplete on
 * the object for the announced type, and hands conference updates to this engine's own object.
 * Both look up engineMap, so they find no object until registration has finished.
 */
#include "app/meeting/state/conf_engine_state_util.h"

#include <QUuid>

#include "app/services/api2_host_proxy.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "platform/engine/uncaught_errors.h"

namespace {

std::shared_ptr<ConfEngineStateUtil>& holder() {
  static std::shared_ptr<ConfEngineStateUtil> util;
  return util;
}

}  // namespace

ConfEngineStateUtil& ConfEngineStateUtil::instance() {
  auto& util = holder();
  // The constructor is private, so make_shared could not call it. The holder is filled only after
  // the constructor returns, hence nothing run during construction may call instance().
  if (!util) util.reset(new ConfEngineStateUtil());
  return *util;
}

ConfEngineStateUtil::ConfEngineStateUtil()
    : voipMain(std::make_shared<ConfEngineVoipMain>()),
      deskTopBar(std::make_shared<ConfEngineDeskTopBar>()),
      enterPrepare(std::make_shared<ConfEnginePrepare>()),
      rezizOdiviMain(std::make_shared<ConfEngineRezizOdiviMain>()),
      rezizOdiviTool(std::make_shared<ConfEngineRezizOdiviTool>()),
      videoSetting(std::make_shared<ConfEngineVideoSetting>()),
      chatIM(std::make_shared<ConfEngineChatIm>()),
      calledWindow(std::make_shared<ConfEngineCalledWindow>()) {
  ZelkMeetingChannel& channel = ZelkMeetingChannel::instance();
  // These eight objects hear commands from the moment the util exists, even before the engine has
  // an identity. The util itself joins later, in _initComplate.
  for (const std::shared_ptr<ZelkMeetingChannelListener>& object :
       std::initializer_list<std::shared_ptr<ZelkMeetingChannelListener>>{
           voipMain, deskTopBar, enterPrepare, rezizOdiviMain, rezizOdiviTool, videoSetting, chatIM,
           calledWindow}) {
    channel.registerListener(object);
  }
}

void ConfEngineStateUtil::resetForTest() {
  holder().reset();
  ConfEngineBase::resetForTest();
}

ConfEngineStateUtil& ConfEngineStateUtil::init(ConfFrontEngineType engineType) {
  ConfEngineStateUtil& util = instance();
  const std::string id = engineTypeText(engineType) + "_" +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Set before the task starts, because the task compares its id with this one and the identity
  // must be readable while the host's answer is awaited.
  util.info_ = ConfEngineInfo{engineType, id};
  // The main meeting window's engine runs the RTC engine the settings hear.
  if (engineType == ConfFrontEngineType::voipMain) util.videoSetting->listenToRtcEngine();
  // Type and id are parameters, not captures: a coroutine copies its parameters into its own
  // frame, while captures would die with this temporary lambda.
  engine::detach([](ConfFrontEngineType type, std::string engineId) -> QCoro::Task<> {
    const nlohmann::ordered_json params{{"type", typeCodeOf(type)}};
    Front2NAMessage message{"front_msg_type_normal", "engine_state_sync_register",
                            toJsonText(params)};
    co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
    // Drops a late answer. If init runs again before the first answer comes, the first id no
    // longer matches, and only the second registration completes.
    if (ConfEngineStateUtil::_currentEngineInfo()._engineId == engineId) {
      ConfEngineStateUtil::instance()._initComplate();
    }
  }(engineType, id));
  return util;
}

ConfFrontEngineType ConfEngineStateUtil::currentEngineType() {
  const auto& info = instance().info_;
  if (!info._engineType) throw EngineIdentityUnset("the engine has no meeting identity yet");
  return *info._engineType;
}

std::string ConfEngineStateUtil::currentEngineId() {
  const auto& info = instance().info_;
  if (!info._engineId) throw EngineIdentityUnset("the engine has no meeting identity yet");
  return *info._engineId;
}

const ConfEngineInfo& ConfEngineStateUtil::_currentEngineInfo() { return instance().info_; }

void ConfEngineStateUtil::_initComplate() {
  if (!listening_) {
    listening_ = true;
    // Shares ownership with the holder while pointing at this object, so no second, independent
    // owner is created that would delete the util twice.
    ZelkMeetingChannel::instance().registerListener(
        std::shared_ptr<ZelkMeetingChannelListener>(holder(), this));
  }
  // Must come before objectOf, which would otherwise find an empty engineMap and skip
  // onEngineRegistered.
  _notifyMainEngine();
  if (ConfEngineBase* own = objectOf(currentEngineType())) own->onEngineRegistered();
}

void ConfEngineStateUtil::_notifyMainEngine() {
  engineMap = {{ConfFrontEngineType::voipMain, voipMain},
               {ConfFrontEngineType::deskTopBar, deskTopBar},
               {ConfFrontEngineType::rezizOdiviMain, rezizOdiviMain},
               {ConfFrontEngineType::rezizOdiviTool, rezizOdiviTool},
               {ConfFrontEngineType::enterPrepare, enterPrepare},
               {ConfFrontEngineType::videoSetting, videoSetting},
               {ConfFrontEngineType::chatIM, chatIM},
               {ConfFrontEngineType::calledWindow, calledWindow}};
  // The main engine is the one being told, so it does not announce itself.
  if (currentEngineType() != ConfFrontEngineType::voipMain) {
    callMeetingMethod(info_.toJson(), {ConfFrontEngineType::voipMain}, "conf_engine_init_complate");
  }
}

// Null means the type has no sync object or the map is not filled yet; callers have to test for
// it.
ConfEngineBase* ConfEngineStateUtil::objectOf(ConfFrontEngineType type) const {
  auto it = engineMap.find(type);
  return it == engineMap.end() ? nullptr : it->second.get();
}

void ConfEngineStateUtil::callMeetingMethod(std::optional<nlohmann::ordered_json> params,
                                            const std::vector<ConfFrontEngineType>& engineTypes,
                                            const std::string& method) {
  // Target engines travel as type codes in one array, so a single host command serves several
  // engines. A call for the share bar becomes {"callMethod": "face", "engineTypes": [its code],
  // "callParams": {...}}.
  nlohmann::ordered_json codes = nlohmann::ordered_json::array();
  for (auto type : engineTypes) codes.push_back(typeCodeOf(type));
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["callMethod"] = method;
  record["engineTypes"] = std::move(codes);
  // Absent params are sent as an explicit null, which receivers can tell from an empty object.
  record["callParams"] = params ? *params : nlohmann::ordered_json(nullptr);
  engine::detach(ZelkMeetingChannel::toHostCommand("engine_state_sync", toEncodable(record)));
}

void ConfEngineStateUtil::syncConfToSubEngine(const std::vector<ConfFrontStateType>& stateTypes,
                                              const std::vector<ConfFrontEngineType>& engineTypes) {
  instance().voipMain->syncConfToSubEngine(stateTypes, engineTypes);
}

void ConfEngineStateUtil::toFrontCommand(const std::string& command,
                                         const channels::EncodableValue& params) {
  if (command == "conf_engine_init_complate") {
    std::optional<ConfEngineInfo> info;
    // A sender's wrong identity ends here, not in the listeners after us.
    try {
      info = ConfEngineInfo::formJson(fromEncodable(params));
    } catch (...) {
      engine::reportUncaught(std::current_exception());
      return;
    }
    if (!info || !info->_engineType) return;
    // The object belongs to the type that announced itself, not to this engine, so it can send
    // that window the state it needs.
    if (ConfEngineBase* object = objectOf(*info->_engineType)) object->supEngineInitComplete();
  } else if (command == "update_conference_info") {
    // An engine without an object of its own (the member list) keeps no copy.
    if (ConfEngineBase* own = objectOf(currentEngineType()))
      own->updateConfFromVoipMain(fromEncodable(params));
  }
}
