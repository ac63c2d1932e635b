#include "app/meeting/windows/called/called_view_model.h"

#include <QString>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/meeting/windows/member_list/conf_member_view_model.h"
#include "app/meeting/windows/prepare/conf_prepare_state_change_notifier.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = CalledViewModel::kTag;
constexpr const char* kMenuClick = "conf_menu_item_click";

const Json& mapAt(const Json& map, const char* key) {
  static const Json kEmpty = Json::object();
  if (!map.is_object()) return kEmpty;
  const auto it = map.find(key);
  return it != map.end() && it->is_object() ? *it : kEmpty;
}

std::optional<int64_t> intAt(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  return it == map.end() ? std::nullopt : model_json::lenientInt(&*it);
}

std::optional<std::string> textAt(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

engine::Scheduler& scheduler() { return engine::Scheduler::current(); }

}  // namespace

std::shared_ptr<CalledViewModel> CalledViewModel::create() {
  std::shared_ptr<CalledViewModel> model(new CalledViewModel());
  model->start();
  return model;
}

std::shared_ptr<CalledViewModel> CalledViewModel::createUnregistered() {
  return std::shared_ptr<CalledViewModel>(new CalledViewModel());
}

CalledViewModel::CalledViewModel() = default;

void CalledViewModel::start() {
  registered_ = true;
  std::weak_ptr<CalledViewModel> weak = weak_from_this();
  menuHandler_ = makeListener<NativeEventSignature>(
      [weak](const std::string& event, const std::optional<std::string>& params) {
        if (auto self = weak.lock()) return self->onReceiveNativeMsg(event, params);
        return channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent(kMenuClick, menuHandler_);
  UserManager::registerListener(shared_from_this());
  // The time-out is sized by the members known one second after opening:
  // the first "conf_called_change" arrives right after the window opens.
  timerStart_ = scheduler().singleShot(1000, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->timerStart_ = 0;
    self->callerTimer_ = scheduler().singleShot(self->callerTimeout() * 1000, [weak] {
      if (auto model = weak.lock()) model->onCallerTimeout();
    });
  });
}

void CalledViewModel::init() {
  if (initialised_) return;
  initialised_ = true;
  ZelkMeetingChannel::instance().registerListener(weak_from_this());
  std::weak_ptr<CalledViewModel> weak = weak_from_this();
  closeHandler_ = makeListener<NativeEventSignature>(
      [weak](const std::string& event, const std::optional<std::string>& params) {
        if (auto self = weak.lock()) self->closeWindow(event, params);
        return channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent("close_window", closeHandler_);
}

CalledViewModel::~CalledViewModel() {
  if (registered_) DesktopEventBroadcast::unRegisterNativeEvent(kMenuClick, menuHandler_);
  if (initialised_) {
    DesktopEventBroadcast::unRegisterNativeEvent("close_window", closeHandler_);
    ZelkMeetingChannel::instance().unregisterListener(this);
  }
  cancelCallerTimer();
}

void CalledViewModel::dispose() {
  LogUtil::info(kTag, "closed calledviewmodel");
  if (registered_) DesktopEventBroadcast::unRegisterNativeEvent(kMenuClick, menuHandler_);
  registered_ = false;
  cancelCallerTimer();
}

void CalledViewModel::setIsLoading(bool value) {
  if (isLoading_ == value) return;
  isLoading_ = value;
  notify();
}

void CalledViewModel::cancelCallerTimer() {
  // Also the pending start: a decline in the first second must not be
  // followed by a time-out decline.
  if (timerStart_) scheduler().cancel(timerStart_);
  if (callerTimer_) scheduler().cancel(callerTimer_);
  timerStart_ = callerTimer_ = 0;
}

int64_t CalledViewModel::callerTimeout() const {
  return conference->allMembersMap.size() < 3 ? VoipConfig::dualVoipOutcomingTimeout
                                               : VoipConfig::multiVoipOutcomingTimeout;
}

void CalledViewModel::onCallerTimeout() {
  callerTimer_ = 0;
  if (conference->clientStatus() == ConfClientStatus::onGoing) return;
  rejectConference(kReasonTimeout);
}

void CalledViewModel::toFrontCommand(const std::string& command,
                                     const channels::EncodableValue& value) {
  const Json params = fromEncodable(value);
  if (!params.is_object()) return;
  if (command == "conf_called_change") {
    syncNativeData(params);
  } else if (command == "close_window" || command == "called_engine_close_page") {
    closeCurrentWindow(params);
  } else if (command == "notify_conf_request_status") {
    notifyConfRequestingStatus(params);
  } else if (command == "notfiy_conf_ended") {
    notifyConfEnded(params);
  } else if (command == "notify_accept_with_confirm" || command == "notify_switch_remote_to_Local") {
    if (addressedToThisEngine(params)) engine::detach(confirm(command, params));
  }
}

void CalledViewModel::syncNativeData(Json message) {
  if (!message.is_object()) return;
  LogUtil::info(kTag, "syncNativeData:" + bounded_json::dump(message));
  Json info = mapAt(message, "conf_info");
  info["client_status"] = wireInt(ConfClientStatus::incoming);
  // The message lists every member of the call: those no longer listed go.
  conference->allMembersMap = OrderedMemberMap{};
  conference->joinedMembers.clear();
  conference->notJoinedMembers.clear();
  conference->assignCurrentMember(nullptr);
  // A member or field of the wrong kind fails the sync, which the engine's
  // report gets.
  const auto members = message.find("members");
  if (members != message.end()) conference->updateMembersWithInfo(&*members);
  conference->updateWithInfo(info);
  updateMembers();
  ZelkBaseReport::deskReport().conference = conference;
}

void CalledViewModel::updateMembers() {
  auto& directory = MeetingUserDirectory::current();
  if (directory.currentUser().isAnonymous.value_or(false)) return;
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  for (const auto& [uid, m] : conference->allMembersMap) {
    if (!m || m->roomInfo || m->isWebIM() || m->isAnonymous) continue;
    if (m->isPhoneContact()) {
      if (m->phone) phones.push_back(*m->phone);
    } else {
      uids.push_back(m->uid);
    }
  }
  std::weak_ptr<CalledViewModel> weak = weak_from_this();
  // An answer for a copy that was replaced meanwhile still fits by uid or
  // phone; members it no longer names are simply not found.
  if (!uids.empty()) {
    directory.userWithUidList(uids, [weak](std::vector<User> users) {
      auto self = weak.lock();
      if (!self) return;
      for (const User& user : users) {
        if (!user.imid) continue;
        if (MemberPtr m = self->conference->allMembersMap.get(*user.imid)) m->updateWithUser(&user);
      }
      self->updateViewData();
    });
  }
  if (!phones.empty()) {
    directory.phoneContactWithPhoneList(phones, [weak](std::vector<PhoneContact> contacts) {
      auto self = weak.lock();
      if (!self) return;
      Conference& conf = *self->conference;
      for (const PhoneContact& contact : contacts) {
        if (contact.phone.empty()) continue;
        for (const auto& [uid, m] : conf.allMembersMap) {
          if (m && m->phone == contact.phone) {
            m->updateWithUser(&contact);
            break;
          }
        }
        if (conf.inviter && conf.inviter->phone == contact.phone) {
          conf.inviter->displayName = contact.contactDisplayName();
          self->inviterName = conf.inviter->_getShowName();
        }
      }
      self->notify();
    });
  }
}

void CalledViewModel::updateViewData() {
  const Conference& conf = *conference;
  isEncrypt = conf.encrypt;
  isMeeting = conf.isMeeting;
  confName = conf.confName.value_or("");
  hostName = conf.hostMember ? conf.hostMember->_getShowName() : "";
  inviterName = conf.inviter ? conf.inviter->_getShowName() : "";
  // The default follows the kind of call, set again on every derivation.
  micState = !(isMeeting || conf.allMembersMap.size() > 2);
  isIncoming = conf.clientStatus() == ConfClientStatus::incoming;
  otherMembers.clear();
  for (const auto& [uid, m] : conf.allMembersMap) {
    if (!conf.hostMember || uid != conf.hostMember->uid) otherMembers.push_back(m);
  }
  notify();
}

void CalledViewModel::onUserInfoDidChanged(const User& user) {
  if (user.imid) {
    if (MemberPtr m = conference->allMembersMap.get(*user.imid)) m->updateWithUser(&user);
  }
  updateViewData();
}

void CalledViewModel::setMicState() {
  micState = !micState;
  LogUtil::info(kTag, std::string("setMicState micState:") + (micState ? "true" : "false"));
  notify();
}

void CalledViewModel::setCameraState() {
  cameraState = !cameraState;
  LogUtil::info(kTag, std::string("setCameraState cameraState:") + (cameraState ? "true" : "false"));
  notify();
}

QCoro::Task<void> CalledViewModel::acceptConference() {
  auto self = shared_from_this();

  const channels::EncodableValue online =
      co_await DesktopChannelManager::instance().sendMessage("app_online_status");
  const auto* isOnline = online.getIf<bool>();
  if (!isOnline || !*isOnline) {
    ToastUtil::showToast(S::current().offline_common_tip());
    co_return;
  }
  if (!co_await PermissionUtil::requestRecordPermissionWithTips()) {
    LogUtil::error(kTag, "acceptConference: microphone permission refused");
    co_return;
  }
  cancelCallerTimer();
  Conference& conf = *conference;
  if (!conf.currentMember()) conf.updateCurrentMember();
  conf.mediaType = MediaType::video;
  const MemberPtr me = conf.currentMember();
  me->micState = micState ? DeviceState::open : DeviceState::closeBySelf;
  me->camState = cameraState ? DeviceState::open : DeviceState::closeBySelf;
  conf.addConfAllMember(me);
  conf.engineJsonInfo = ConfEngineStateUtil::_currentEngineInfo().toJson();
  LogUtil::info(kTag, "acceptConference conference:" + conf.toString() + ", micState:" +
                          wireValue(me->micState) + ", cameraState:" + wireValue(me->camState));
  Json members = Json::array();
  for (const auto& [uid, m] : conf.allMembersMap) members.push_back(m->toJson());
  const Json params = {
      {"conf_info", conf.toJson()}, {"members", members}, {"engineJsonInfo", *conf.engineJsonInfo}};
  // Sent at once; listeners learn of the accept while the host's answer is on its way, and a
  // refusal is this accept's failure.
  auto sent = ZelkMeetingChannel::toHostCommand("conf_called_accept_conf", toEncodable(params));
  notify();
  co_await std::move(sent);
}

void CalledViewModel::rejectConference(int64_t reason) {
  cancelCallerTimer();
  LogUtil::info(kTag,
                "rejectConference:" + conference->toString() + ",reason:" + std::to_string(reason));
  conference->engineJsonInfo = ConfEngineStateUtil::_currentEngineInfo().toJson();
  ConfEngineStateUtil::instance().voipMain->rejectConference(*conference, reason);
  notify();
}

void CalledViewModel::closeWindow(const std::string&, const std::optional<std::string>& params) {
  LogUtil::info(kTag, "closeWindow");
  // The JSON text of a map; one that does not decode fails the event.
  closeCurrentWindow(parseObjectParams(params));
}

void CalledViewModel::closeCurrentWindow(const Json& params) {
  if (addressedToThisEngine(params)) {
    engine::detach(DesktopChannelManager::instance().sendMessage("close_window"));
  }
  notify();
}

void CalledViewModel::notifyConfRequestingStatus(const Json& params) {
  if (intAt(mapAt(params, "conf_info"), "cid") != conference->cid) return;
  const auto it = params.find("isRequesting");
  if (it != params.end() && it->is_boolean()) setIsLoading(it->get<bool>());
}

void CalledViewModel::notifyConfEnded(const Json& params) {
  const Json& info = mapAt(params, "conf_info");
  if (intAt(info, "cid") != conference->cid) return;
  setIsLoading(false);
  if (intAt(info, "disconnectCause") == 78) {
    ToastUtil::showToast(S::current().video_conf_voip_sync_key_failed());
  }
}

QCoro::Task<void> CalledViewModel::confirm(std::string command, Json params) {
  auto self = shared_from_this();
  std::string message;
  if (command == "notify_accept_with_confirm") {
    LogUtil::info(kTag, "notifyAcceptWithConfirm-" + bounded_json::dump(params));
    message = acceptWithConfirmMessage(params);
  } else {
    LogUtil::info(kTag, "_notifyTransToLocalConfirm-" + bounded_json::dump(params));
    message = S::current().warning_trans_current_client();
  }
  std::vector<std::string> buttons{S::current().common_cancel(), S::current().common_confirm()};
  const int64_t answer =
      co_await DesktopDialogUtils::showButtonNaiveDialog(std::move(buttons), message);
  if (answer == 1) {
    auto& voipMain = *ConfEngineStateUtil::instance().voipMain;
    if (command == "notify_accept_with_confirm") {
      voipMain.switchToJoinConference(*conference);
    } else {
      voipMain.switchRemoteConferenceToLocal(*conference);
    }
  }
  notify();
}

void CalledViewModel::showMenuForMember(const MemberPtr& member) {
  if (!member) return;
  const Json value = {{"memberUid", member->uid}, {"source", 0}, {"isShare", false}};
  const Json items = Json::array(
      {Json{{"type", 0}, {"desc", member->_getShowName()}, {"tag", ""}, {"enable", false},
            {"value", value}},
       Json{{"type", 0}, {"desc", S::current().conf_member_view_data()},
            {"tag", "showContactInfoAction"}, {"enable", true}, {"value", value}}});
  engine::detach(ConfIndependentMenu::showRightMenu(items, kMenuTag));
}

channels::EncodableValue CalledViewModel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& params) {
  if (event != kMenuClick) return {};
  const Json map = parseParams(params);
  if (textAt(map, "tag") != kMenuTag) return {};
  const std::string menuTag = textAt(map, "menuTag").value_or("");
  LogUtil::info(kTag, "_onMenuItemClick " + menuTag);
  if (menuTag != "showContactInfoAction") return {};
  const auto uid = intAt(mapAt(map, "menuValue"), "memberUid");
  if (!uid) return {};
  if (MemberPtr m = conference->allMembersMap.get(*uid)) {
    ConfMemberViewModel::showContactInfoAction(*m);
  }
  return {};
}
