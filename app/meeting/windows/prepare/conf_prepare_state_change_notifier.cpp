/*
 * Turns commands from the host and the main meeting engine into state the prepare page can draw,
 * and turns the user's start, mute and invite actions into requests to the host. Incoming JSON
 * goes through toFrontCommand, which either merges it into the conference copy and the flags or,
 * for questions and closing, first checks that it is addressed to this engine. Changes reach the
 * page through notify(). The coroutines hold a shared pointer to the object, so it must be owned
 * by a shared_ptr from creation on, and dispose() has to run while such an owner still exists.
 */
#include "app/meeting/windows/prepare/conf_prepare_state_change_notifier.h"

#include <QRegularExpression>
#include <QString>

#include "app/l10n/s.h"
#include "app/meeting/channels/http/book_meeting_http_channel.h"
#include "app/meeting/extras/attendee_list_text.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = ConfPrepareStateChangeNotifier::kTag;

// Gives a reference either into the given map or to one shared empty object, so lookups can be
// chained without checks. The result must not outlive the map passed in. A missing key, a null and
// a value of another kind all read as empty.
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

// Strict on purpose of its callers' merges: a number such as 1 is not taken for true but reads as
// absent, and the caller then keeps its old value.
std::optional<bool> boolAt(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::string> textAt(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Json ownEngineInfo() { return ConfEngineStateUtil::_currentEngineInfo().toJson(); }

}  // namespace

// applyNativeData calls this only when the map carries a readable mode, so a host that sends none
// leaves prepareMode as it was, unset at first. A 1 gives inputCode, as does an unexpected value
// such as 7.
ZelkPrepareMode prepareModeFromHost(int64_t mode) {
  if (mode == 0) return ZelkPrepareMode::startConf;
  if (mode == 2) return ZelkPrepareMode::joinConf;
  return ZelkPrepareMode::inputCode;
}

bool addressedToThisEngine(const Json& params) {
  const Json& info = mapAt(params, "engineJsonInfo");
  const auto it = info.find("engineId");
  // The id is compared as text, so it need not be a JSON string. An "engineJsonInfo" that is not
  // an object ends here too, since mapAt makes it empty, and counts as naming no engine.
  if (it == info.end() || it->is_null()) return true;
  const QString theirs = QString::fromStdString(model_json::textForm(*it));
  return theirs.compare(QString::fromStdString(ConfEngineStateUtil::currentEngineId()),
                        Qt::CaseInsensitive) == 0;
}

std::string acceptWithConfirmMessage(const Json& params) {
  // A "server_conf" or "plat" that is absent or of another kind leaves this empty, which selects
  // the other-device message.
  const auto plat = textAt(mapAt(params, "server_conf"), "plat");
  const bool mac = plat && QString::fromStdString(*plat).compare("mac", Qt::CaseInsensitive) == 0;
  return mac ? S::current().voice_accept_another_incoming_call_hint()
             : S::current().warning_other_client_incall_join();
}

std::string compactMeetingCode(const std::string& code) {
  // Matches whitespace that touches the edge of a digit group: in "123 456 7" both spaces go and
  // "1234567" is left. startConf relies on this before it counts the characters.
  static const QRegularExpression around(QStringLiteral("\\s+\\b|\\b\\s"));
  return QString::fromStdString(code).remove(around).toStdString();
}

// Construction has two steps because start() hands out weak and shared pointers to the object, and
// these exist only once a shared_ptr owns it. Calling start() from the constructor would fail for
// that reason. The constructor is private, so std::make_shared cannot be used.
std::shared_ptr<ConfPrepareStateChangeNotifier> ConfPrepareStateChangeNotifier::create() {
  std::shared_ptr<ConfPrepareStateChangeNotifier> notifier(new ConfPrepareStateChangeNotifier());
  notifier->start();
  return notifier;
}

// registered_ stays false here, so neither dispose() nor the destructor tries to undo a
// registration that was never made.
std::shared_ptr<ConfPrepareStateChangeNotifier>
ConfPrepareStateChangeNotifier::createUnregistered() {
  return std::shared_ptr<ConfPrepareStateChangeNotifier>(new ConfPrepareStateChangeNotifier());
}

ConfPrepareStateChangeNotifier::ConfPrepareStateChangeNotifier() {
  conference.updateCurrentMember();
}

void ConfPrepareStateChangeNotifier::start() {
  registered_ = true;
  ZelkMeetingChannel::instance().registerListener(weak_from_this());
  // The handler is kept in closeHandler_, a member of this object. Capturing a shared pointer
  // would make the object own itself, and the destructor that unregisters the handler would never
  // run.
  std::weak_ptr<ConfPrepareStateChangeNotifier> weak = weak_from_this();
  closeHandler_ = makeListener<NativeEventSignature>(
      [weak](const std::string& event, const std::optional<std::string>& params) {
        if (auto self = weak.lock()) self->closeWindow(event, params);
        return channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent("close_window", closeHandler_);
  UserManager::instance().registerUserInfoBatchChangedListener(shared_from_this());
}

// Needs the same closeHandler_ that start() registered, so that member must not be replaced in
// between.
ConfPrepareStateChangeNotifier::~ConfPrepareStateChangeNotifier() {
  if (registered_) DesktopEventBroadcast::unRegisterNativeEvent("close_window", closeHandler_);
}

// Separate from the destructor because shared_from_this() throws once the last owner is gone. The
// owner calls this before letting go of its pointer. registered_ stays true, so the destructor
// still removes the close handler.
void ConfPrepareStateChangeNotifier::dispose() {
  if (registered_) UserManager::instance().unregisterUserInfoBatchChangedListener(shared_from_this());
}

// The value is stored before notify(), so listeners read the new one. An unchanged value returns
// early, which also ends the recursion if a listener sets the same flag again.
bool ConfPrepareStateChangeNotifier::setFlag(bool& field, bool value) {
  if (field == value) return false;
  field = value;
  notify();
  return true;
}

void ConfPrepareStateChangeNotifier::setIsLoading(bool value) { setFlag(isLoading_, value); }
void ConfPrepareStateChangeNotifier::setSelectMicArrow(bool value) { setFlag(selectMicArrow_, value); }
void ConfPrepareStateChangeNotifier::setSelectCameraArrow(bool value) {
  setFlag(selectCameraArrow_, value);
}
void ConfPrepareStateChangeNotifier::setSelectSpeakerArrow(bool value) {
  setFlag(selectSpeakerArrow_, value);
}
void ConfPrepareStateChangeNotifier::setShowHowlingToast(bool value) {
  setFlag(showHowlingToast, value);
}
void ConfPrepareStateChangeNotifier::setShowAttendee(bool value) { setFlag(showAttendee_, value); }
void ConfPrepareStateChangeNotifier::changeJoinAble(bool value) { setFlag(joinAble, value); }

// Command strings are matched exactly, and an unknown one does nothing. Only closing and the three
// questions are filtered by engine id; confEnded and requestStatus compare the conference instead,
// and the remaining commands apply unfiltered.
void ConfPrepareStateChangeNotifier::toFrontCommand(const std::string& command,
                                                    const channels::EncodableValue& value) {
  // Handled before the parameters are decoded because it needs none; after the object check below,
  // a reset sent without a map would be dropped.
  if (command == "reset_buttons_election") {
    resetAllSelectStatusAsFloatPageClosed();
    return;
  }
  const Json params = fromEncodable(value);
  if (!params.is_object()) return;
  if (command == "conf_prepare_change") {
    syncNativeData(params);
  } else if (command == "close_window") {
    closeIfAddressed(params);
  } else if (command == "notify_accept_with_confirm" || command == "notify_start_new_with_confirm" ||
             command == "notify_switch_remote_to_Local") {
    if (addressedToThisEngine(params)) engine::detach(confirm(command, params));
  } else if (command == "notfiy_conf_ended") {
    confEnded(params);
  } else if (command == "notify_conf_request_status") {
    requestStatus(params);
  } else if (command == "update_arrow_select_status") {
    const auto button = intAt(params, "button");
    const auto isSelect = boolAt(params, "isSelect");
    if (button && isSelect) updateArrowSelectStatus(static_cast<int>(*button), *isSelect);
  }
}

// Shared by the channel command and the host's native event, so both obey the same engine check.
// The window is not closed here: the host is asked to do it.
void ConfPrepareStateChangeNotifier::closeIfAddressed(const Json& params) {
  if (!addressedToThisEngine(params)) return;
  LogUtil::info(kTag, "closeWindow-" + bounded_json::dump(params));
  engine::detach(DesktopChannelManager::instance().sendMessage("close_window"));
}

void ConfPrepareStateChangeNotifier::closeWindow(const std::string&,
                                                 const std::optional<std::string>& params) {
  // The JSON text of a map; one that does not decode fails the event.
  closeIfAddressed(parseObjectParams(params));
}

// Takes its arguments by value because it is detached and goes on after toFrontCommand has
// returned and its local JSON is gone. The self pointer keeps the object alive while the dialog is
// open.
QCoro::Task<void> ConfPrepareStateChangeNotifier::confirm(std::string command, Json params) {
  auto self = shared_from_this();
  std::string message;
  if (command == "notify_accept_with_confirm") {
    LogUtil::info(kTag, "notifyAcceptWithConfirm-" + bounded_json::dump(params));
    message = acceptWithConfirmMessage(params);
  } else if (command == "notify_start_new_with_confirm") {
    LogUtil::info(kTag, "_notifyStartNewWithConfirm-" + bounded_json::dump(params));
    message = S::current().warning_call_ongoing();
  } else {
    LogUtil::info(kTag, "_notifyTransToLocalConfirm-" + bounded_json::dump(params));
    message = S::current().warning_trans_current_client();
  }
  std::vector<std::string> buttons;
  // The order matters: the answer is compared with 1, the position of the confirm button, counting
  // from 0. Another answer leaves both calls untouched.
  buttons.push_back(S::current().common_cancel());
  buttons.push_back(S::current().common_confirm());
  const int64_t answer =
      co_await DesktopDialogUtils::showButtonNaiveDialog(std::move(buttons), message);
  if (answer != 1) co_return;
  // voipMain is dereferenced unchecked, so it must be set by the time a question is confirmed.
  auto& voipMain = *ConfEngineStateUtil::instance().voipMain;
  if (command == "notify_accept_with_confirm") {
    voipMain.switchToJoinConference(conference);
  } else if (command == "notify_start_new_with_confirm") {
    voipMain.switchToStartNewConference(conference);
  } else {
    voipMain.switchRemoteConferenceToLocal(conference);
  }
}

void ConfPrepareStateChangeNotifier::confEnded(const Json& params) {
  const Json& info = mapAt(params, "conf_info");
  // An absent cid compares unequal to a number, so a report without one is ignored instead of
  // ending the loading state of this meeting.
  if (intAt(info, "cid") != conference.cid) return;
  setIsLoading(false);
  if (intAt(info, "disconnectCause") == 78) {
    ToastUtil::showToast(S::current().video_conf_voip_sync_key_failed());
  }
}

void ConfPrepareStateChangeNotifier::requestStatus(const Json& params) {
  const Json& info = mapAt(params, "conf_info");
  // A meeting not yet created has cid 0 and is recognised by its start time instead. With cid
  // 880012 only a report carrying 880012 counts; with cid 0 the report's "start_time" must equal
  // conference.startTime. An absent field matches neither.
  const bool ours = conference.cid != 0 ? intAt(info, "cid") == conference.cid
                                        : intAt(info, "start_time") == conference.startTime;
  if (!ours) return;
  if (const auto requesting = boolAt(params, "isRequesting")) setIsLoading(*requesting);
}

// Takes the page's button indexes: 1, 3 and 6 are the arrows that open menus. Selecting one does
// not clear the others; that is left to the reset below.
void ConfPrepareStateChangeNotifier::updateArrowSelectStatus(int button, bool isSelect) {
  switch (button) {
    case 1: setSelectMicArrow(isSelect); break;
    case 3: setSelectCameraArrow(isSelect); break;
    case 6: setSelectSpeakerArrow(isSelect); break;
    default: break;
  }
}

void ConfPrepareStateChangeNotifier::resetAllSelectStatusAsFloatPageClosed() {
  setSelectMicArrow(false);
  setSelectCameraArrow(false);
  setSelectSpeakerArrow(false);
}

// Listeners are told twice: now with the host's data, and again from getSpeakerVolume once the
// device has answered. The page therefore need not wait for the speaker.
void ConfPrepareStateChangeNotifier::syncNativeData(const Json& map) {
  if (!map.is_object()) return;
  applyNativeData(map);
  engine::detach(getSpeakerVolume());
  notify();
}

// A partial merge: {"micState": false} changes the microphone and leaves the camera, tips and mode
// alone. It does not notify, so a direct caller has to do that itself.
void ConfPrepareStateChangeNotifier::applyNativeData(const Json& map) {
  if (!map.is_object()) return;
  // A field of the wrong kind fails the sync, which the engine's report gets.
  conference.updateWithInfo(map);
  if (auto v = boolAt(map, "cameraState")) cameraState = *v;
  if (auto v = boolAt(map, "micState")) micState = *v;
  if (auto v = textAt(map, "confEncryptTips")) confEncryptTips = *v;
  if (auto v = textAt(map, "memberListText")) memberListText = *v;
  if (auto v = intAt(map, "mode")) prepareMode = prepareModeFromHost(*v);
  // Unlike the other fields, members are replaced as a whole. The lists and the current member are
  // emptied first so that nobody from the previous list remains, and the user's own entry is made
  // anew if the host's list did not supply it.
  if (const auto it = map.find("members"); it != map.end()) {
    conference.allMembersMap = OrderedMemberMap{};
    conference.notJoinedMembers.clear();
    conference.joinedMembers.clear();
    conference.assignCurrentMember(nullptr);
    conference.updatePrepareMembersInfo(&*it);
    if (!conference.currentMember()) conference.updateCurrentMember();
  }
}

QCoro::Task<void> ConfPrepareStateChangeNotifier::getSpeakerVolume() {
  auto self = shared_from_this();
  // Both answers are collected before a field is written. If either read fails, volume and mute
  // state keep their old values and speakerVolumeRead_ is not set, so the page does not present a
  // half-known state.
  const double volume = co_await DeviceManager::instance().getOutputVolume();
  const bool mute = co_await DeviceManager::instance().isSpeakerMute();
  speakerVolume = volume;
  speakerOn = !mute;
  speakerVolumeRead_ = true;
  notify();
}

// Ends without a request when the host is not online or the microphone is refused. The loading
// flag is not touched here; it follows the host's status reports through requestStatus.
QCoro::Task<void> ConfPrepareStateChangeNotifier::startConf(std::string name, std::string code) {
  auto self = shared_from_this();
  const channels::EncodableValue online =
      co_await DesktopChannelManager::instance().sendMessage("app_online_status");
  const auto* isOnline = online.getIf<bool>();
  // Anything but a plain true, including an answer of another type, counts as offline.
  if (!isOnline || !*isOnline) {
    ToastUtil::showToast(S::current().offline_common_tip());
    co_return;
  }
  conference.updateCurrentMember();
  const MemberPtr& me = conference.currentMember();
  conference.isMeeting = true;
  conference.mediaType = MediaType::video;
  me->micState = micState ? DeviceState::open : DeviceState::closeBySelf;
  me->camState = cameraState ? DeviceState::open : DeviceState::closeBySelf;
  conference.addConfAllMember(me);
  conference.engineJsonInfo = ownEngineInfo();

  // Joining a known meeting matches neither branch, so it goes out with the name and pin the
  // conference already holds.
  if (prepareMode == ZelkPrepareMode::startConf) {
    if (!name.empty()) {
      conference.confName = name;
    } else {
      const User user = MeetingUserDirectory::current().currentUser();
      conference.confName = S::current().xxx_initiated_meeting(user.displayName.value_or(""));
    }
  } else if (prepareMode == ZelkPrepareMode::inputCode) {
    const std::string pin = compactMeetingCode(code);
    // "987 654 321" becomes "987654321", 9 characters, and is taken as the pin. Another length
    // leaves conference.pin unchanged.
    if (QString::fromStdString(pin).size() == 9) conference.pin = pin;
  }

  // Asked after the conference was filled in, so a refusal sends nothing but leaves those changes
  // in place.
  if (!co_await PermissionUtil::requestRecordPermissionWithTips()) {
    LogUtil::error(kTag, "startConf: microphone permission refused");
    co_return;
  }
  Json members = Json::array();
  // The invitees come first and the user last. People who have already joined are not listed here.
  for (const auto& m : conference.notJoinedMembers) members.push_back(m->toJson());
  members.push_back(me->toJson());
  // An unset pin or name is sent as JSON null, which keeps it distinct from an empty text.
  Json params = {{"pin", conference.pin ? Json(*conference.pin) : Json()},
                 {"conf_name", conference.confName ? Json(*conference.confName) : Json()},
                 {"conf_info", conference.toJson()},
                 {"members", members},
                 {"engineJsonInfo", conference.engineJsonInfo ? *conference.engineJsonInfo
                                                              : ownEngineInfo()}};
  LogUtil::info(kTag, "startConf");
  ZelkMeetingChannel::sendToHostCommand("conf_prepare_start_conf", toEncodable(params));
}

QCoro::Task<void> ConfPrepareStateChangeNotifier::queryAttendeesInfo() {
  auto self = shared_from_this();
  const std::string bookingId =
      conference.bookingInfo.id ? std::to_string(*conference.bookingInfo.id) : "";
  const auto answer = co_await BookMeetingHttpChannel::queryMeetingAttendeesById(
      std::to_string(conference.cid), bookingId);
  // The code is optional, and an absent one differs from 0, so an answer without a code is a
  // failure as well.
  if (!answer || answer->code != 0 || !answer->data) {
    const std::string code = answer && answer->code ? std::to_string(*answer->code) : "null";
    const std::string data =
        answer && answer->data ? bounded_json::dump(answer->data->toJson()) : "null";
    LogUtil::error(kTag, "queryAttendeesInfo:failed code:" + code + ", data:" + data);
    setShowAttendee(false);
    co_return;
  }
  // Hiding the line does not clear attendees or attendeesText; names from an earlier answer stay
  // stored, so showAttendee() decides whether they may be shown.
  if (answer->data->havePermissionSee == 0) {
    LogUtil::waring(kTag, "queryAttendeesInfo:no permission");
    setShowAttendee(false);
    co_return;
  }
  attendees = answer->data->getMember.value_or(std::vector<MemberPtr>{});
  setAttendeesNum(static_cast<int64_t>(attendees->size()));
  attendeesText = co_await generateAttendeesInMeetingStr(attendees);
  // Set only after the text is ready, because this call may already notify. The notify() that
  // follows is still needed: when the line was showing before, the flag does not change and the
  // new names would go unannounced.
  setShowAttendee(true);
  notify();
}

// Members are updated in place through their shared pointers, then the text is rebuilt once for
// the whole batch. Users without an imid are skipped, and listeners are told even if nobody
// matched.
void ConfPrepareStateChangeNotifier::onUserInfoBatchChanged(const std::vector<User>& users) {
  for (const auto& user : users) {
    if (!user.imid || !attendees) continue;
    for (const auto& m : *attendees) {
      if (m && m->uid == *user.imid) m->updateWithUser(&user);
    }
  }
  attendeesText = formatMembers(attendees);
  notify();
}

void ConfPrepareStateChangeNotifier::selectMember() {
  LogUtil::info(kTag, "selectMember");
  engine::detach(DesktopChannelManager::instance().sendMessage("conf_prepare_select_member",
                                                               Json("")));
}

void ConfPrepareStateChangeNotifier::speakerButtonClick() {
  if (speakerOn) {
    // speakerVolume is deliberately not set to 0 here, since it is the level the next press
    // restores.
    DeviceManager::instance().setSpeakerMute();
    DeviceManager::instance().setOutputVolume(0);
  } else {
    // With 0.5 remembered, 0.5 comes back. A remembered level below 0.01 would leave the speaker
    // inaudible after switching it on, so 0.1 is used.
    DeviceManager::instance().setOutputVolume(speakerVolume < 0.01 ? 0.1 : speakerVolume);
  }
  speakerOn = !speakerOn;
  notify();
}

void ConfPrepareStateChangeNotifier::speakerVolumeChange(bool isMute, double volume) {
  speakerOn = !isMute;
  // The volume in a muted report is dropped. After 0.3 unmuted and then 0.6 muted, speakerVolume
  // is still 0.3, and speakerButtonClick returns to that.
  if (speakerOn) speakerVolume = volume;
  notify();
}
