// What the host learns and the main meeting engine must react to: a meeting
// to join from a chat card, the account logged in elsewhere, a screenshot,
// sleep, the app going to the background, a phone call, and a call that came
// in natively. Host messages reach onReceiveMsg, host commands of the
// meeting channel handleHostMessage. The background and temporary-leave
// reports to the other members go out from here.
#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_live_broadcast_share_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/json_params.h"
#include "app/services/tcp_retry_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kReceiverTag[] = "ConfEventReceiver";
constexpr char kBackgroundRetryTag[] = "status_background_change_retry";

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// The integer under key; none when the map is no map or has none there, as
// the phone-call state reads it.
std::optional<int64_t> intField(const Json& map, const char* key) {
  // Only a true JSON integer counts: 2 gives 2, while 2.0, "2" or a value that is no object gives
  // none, and the caller then ignores the event.
  if (!map.is_object() || !map.contains(key) || !map[key].is_number_integer()) return std::nullopt;
  return map[key].get<int64_t>();
}

// A command's parameter map; none stands for no parameters.
const Json& commandParams(const Json& params) {
  static const Json none = Json::object();
  return params.is_null() ? none : params;
}

std::shared_ptr<ZelkMeetingAudioService> audioService() {
  return ZelkMeetingModuleCenter::shared().audioService();
}

std::shared_ptr<ZelkMeetingManageService> manageService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
}

// A phone call leaves a desktop share running: the content service's
// phone-share stop is the screen-recording extension's, which this platform
// has not got.
void stopOwnScreenShare() {
  if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>())
    content->stopMobileScreenShare();
}

}  // namespace

// Runs one branch per event name and ignores names it does not know. The asynchronous branches are
// detached, so the function returns before a join, a leave or a report has finished.
void ZelkConferenceService::onReceiveMsg(const NA2FrontMessage& message) {
  // The events that read their parameters take a JSON object; a text that is
  // none, no JSON or no object fails the event.
  const std::string event = message.event.value_or("");
  if (event == "add_member_reply") {
    _addMemberReply(parseObjectParams(message.params));
  } else if (event == "event_send_tcp_report") {
    auto feedback = ZelkMeetingModuleCenter::shared().feedbackService();
    if (!feedback) return;
    engine::detach(feedback->conferenceTcpReport(message.params.value_or("")));
  } else if (event == "Meeting") {
    const Json params = parseObjectParams(message.params);
    if (params.value("cmd", Json()) != "join_conference") return;
    const Json* data = model_json::setValue(params, "data");
    // A missing "data" or "cid" yields 0. With a current meeting 5 and a second one 9, a card for
    // 9 goes to notifyJoinSecondConference, a card for 5 joins the current meeting, and a card for
    // 7 does nothing.
    const int64_t cid = data ? intOr(model_json::asMap(*data, "data"), "cid", 0) : 0;
    if (currentConf && cid == currentConf->cid) {
      engine::detach(joinConference(currentConf));
    } else if (secondConference && cid == secondConference->cid) {
      notifyJoinSecondConference();
    }
  } else if (event == "account_kicked_out") {
    if (currentConf) engine::detach(leaveConference(currentConf, 20));
  } else if (event == "listening_screenshot") {
    reportScreenshot(currentConf.get());
  } else if (event == "system_sleep_state_changed") {
    const auto flag = optBool(parseObjectParams(message.params), "is_sleep");
    if (!flag) return;
    const bool sleep = *flag;
    MeetingLog::info("listening_suspending", MeetingContext::normal,
                     std::string("*************会议收到休眠唤醒通知 ") +
                         (sleep ? "true" : "false") + "*************");
    if (currentConf) currentConf->traceReport.logIsSleep(sleep);
  }
}

// Builds the list for addMembers from the host's picks: people the meeting already knows keep
// their member object, the others get a new one filled from the entry. A reply without "data"
// throws before the list is begun.
void ZelkConferenceService::_addMemberReply(const Json& params) {
  const Json* data = model_json::setValue(params, "data");
  if (!data) throw HostMessageFormatError("add_member_reply without \"data\"");
  std::vector<MemberPtr> members;
  for (const Json& entry : objectList(*data, "data")) {
    const int64_t imid = intOr(entry, "imid", 0);
    // The lookup goes by imid, and 0 means the entry has none, so such an entry is treated as a
    // new person. Outside a meeting nobody is known and each entry builds its own member.
    MemberPtr known = imid != 0 && currentConf ? currentConf->allMembersMap.get(imid) : nullptr;
    if (known) {
      members.push_back(std::move(known));
      continue;
    }
    // A pick that does not read fails the whole reply: nobody is invited.
    auto member = ConferenceMember::create(0, std::nullopt, "");
    member->updateWithInfo(entry);
    // The user can be among the picks; their own new entry starts with the camera marked as closed
    // by themselves. The test excludes uid 0, so an entry without a uid cannot match a self uid of
    // 0.
    if (member->uid != 0 && member->uid == selfUid()) member->camState = DeviceState::closeBySelf;
    members.push_back(std::move(member));
  }
  engine::detach(addMembers(std::move(members)));
}

void ZelkConferenceService::toFrontCommand(const std::string& command,
                                           const channels::EncodableValue& params) {
  handleHostMessage(command, fromEncodable(params));
}

// Channel commands arrive here through toFrontCommand, already turned into JSON. commandParams
// lets a command come without parameters; the phone-call and native-call handlers take the raw
// value because they test for an object themselves.
void ZelkConferenceService::handleHostMessage(const std::string& command, const Json& params) {
  if (command == "queryOfflineConfList24h") {
    const bool isLogin = optBool(commandParams(params), "is_login").value_or(false);
    engine::detach(queryOfflineConfList24hImpl(isLogin));
  } else if (command == "system_pstn_call_state_event") {
    _systemPstnCallStateEvent(params);
  } else if (command == "native_incoming") {
    _nativeIncoming(params);
  } else if (command == "share_live_config_info_to_chat") {
    engine::detach(_startLiveShare(commandParams(params)));
  } else if (command == "background_change_event") {
    const auto status = optInt(commandParams(params), "status");
    if (!status) return;
    if (*status == 0) {
      MeetingLog::error(kReceiverTag, MeetingContext::normal, "send background status = 0");
      return;
    }
    _updateBackgroundStatus(*status);
  }
}

// Stores what the host reports, 1 as background, 2 as foreground, anything else as none, and then
// lets _checkBackgroundState decide whether the other members are told. Outside a meeting the
// value is dropped.
void ZelkConferenceService::_updateBackgroundStatus(int64_t value) {
  if (!currentConf) return;
  currentConf->backgroundStatus = value == 1   ? BackgroundStatus::background
                                  : value == 2 ? BackgroundStatus::foreground
                                               : BackgroundStatus::none;
  MeetingLog::info(kReceiverTag, MeetingContext::Background,
                   "receive background status: " + std::to_string(value));
  if (!currentConf->needSendBackgroundNotice()) return;
  _checkBackgroundState();
}

// Delays the background report and cancels it on a quick return. It needs currentConf, which the
// caller has tested. backgroundReportTimer holds the one timer id, and 0 means that no report is
// waiting.
void ZelkConferenceService::_checkBackgroundState() {
  auto& scheduler = engine::Scheduler::current();
  switch (currentConf->backgroundStatus) {
    case BackgroundStatus::background: {
      // A repeated background event leaves the running timer alone, so the grace time counts from
      // the first event and is not pushed back by later ones.
      if (backgroundReportTimer) return;
      const Json config = VoipABTestConfig::interview_meeting_config();
      const int64_t seconds = model_json::optInt(config, "background_times").value_or(2);
      // The configured seconds become milliseconds: without a background_times entry, 2 gives 2000
      // ms. A return after 1500 ms finds the timer set and cancels it; a return after 3000 ms
      // finds 0 and sends the foreground status.
      backgroundReportTimer = scheduler.singleShot(seconds * 1000, [this] {
        // The id is zeroed before the report goes out, so that the next foreground event takes the
        // sending path rather than cancelling a timer that has already fired.
        backgroundReportTimer = 0;
        engine::detach(sendBackgroundStatus(BackgroundStatus::background));
      });
      return;
    }
    case BackgroundStatus::foreground:
      if (backgroundReportTimer) {
        // Back within the grace time: nothing to tell.
        scheduler.cancel(backgroundReportTimer);
        backgroundReportTimer = 0;
        return;
      }
      engine::detach(sendBackgroundStatus(BackgroundStatus::foreground));
      return;
    default:
      return;
  }
}

// Sends one status change with its begin or end time. It checks the meeting and the notice
// condition again because the call may come from the timer, some time after _checkBackgroundState
// ran.
QCoro::Task<void> ZelkConferenceService::sendBackgroundStatus(BackgroundStatus status) {
  // The local shared pointer keeps this meeting's object alive over the waits below, and the data
  // written and sent stays that of one meeting even if currentConf changes meanwhile.
  auto conference = currentConf;
  if (!conference || !conference->needSendBackgroundNotice()) co_return;
  if (conference->backgroundData && conference->backgroundData->status == status) co_return;
  // A retry of the previous status must not go out after the new one; otherwise the others could
  // be told of background after the user is back.
  TCPRetryManager::clear(kBackgroundRetryTag);
  // Set before the first wait: with a record already present, a second call for the same status
  // returns at the test above instead of sending twice.
  if (conference->backgroundData) conference->backgroundData->status = status;
  auto serverTime = conference->getServerTime();
  const auto now = static_cast<int64_t>(co_await serverTime);
  if (!conference->backgroundData) {
    if (status != BackgroundStatus::background) co_return;  // nothing to end
    conference->backgroundData = BackgroundData(status, now);
  } else if (status == BackgroundStatus::background) {
    // A new background spell reuses the record. Background again at 9000 after an end at 5000
    // clears endTime and sets beginTime to 9000, so the report does not pair the old end with the
    // new begin.
    conference->backgroundData->endTime.reset();
    conference->backgroundData->beginTime = now;
  } else {
    conference->backgroundData->endTime = now;
  }
  MultimediaStatusOptions options;
  options.action = MultimediaStatusAction::broadcast;
  options.askUid = std::to_string(selfUid());
  options.selfAction = MultimediaStatusSelfAction::background_change;
  options.backgroundData = conference->backgroundData;
  auto retry = conference->netTipsEntity.statusRetryInfo(kBackgroundRetryTag);
  options.timeoutRetryInfo = co_await std::move(retry);
  std::optional<MultimediaStatusResponse> reply;
  try {
    auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
    auto send = protocolProcessor().sendStatusRequest(std::move(request));
    reply = co_await std::move(send);
  } catch (const std::exception& e) {
    MeetingLog::error(kReceiverTag, MeetingContext::Background,
                      std::string("send background error ") + e.what());
    co_return;
  }
  if (reply && reply->code.value_or(0) == kSignallingSuccess) {
    MeetingLog::info(kReceiverTag, MeetingContext::Background, "send background success");
  } else {
    MeetingLog::error(kReceiverTag, MeetingContext::Background, "send background error");
  }
}

// Follows the phone's call state: ringing stops the screen share, answering mutes the user and
// reports a temporary leave, hanging up restores the audio and ends the leave. The state is stored
// before the meeting test, so pstnCallState is kept current outside a meeting as well.
void ZelkConferenceService::_systemPstnCallStateEvent(const Json& params) {
  const auto value = intField(params, "pstnCallState");
  if (!value) return;
  pstnCallState = *value == 1   ? SystemPstnCallState::incoming
                  : *value == 2 ? SystemPstnCallState::connected
                  : *value == 3 ? SystemPstnCallState::disconnected
                                : SystemPstnCallState::none;
  if (!currentConf || currentConf->clientStatus() != ConfClientStatus::onGoing) return;
  auto& rtc = ZelkTeklSdkWrapper::instance();
  switch (pstnCallState) {
    case SystemPstnCallState::incoming:
      stopOwnScreenShare();
      ZelkMeetingToastManager::show(S().call_state_in_call_tip());
      break;
    case SystemPstnCallState::connected:
      // Muting is asked for here without waiting for the server. startLeaveTemporary mutes again
      // only after its report has ended, and for a live meeting it returns before muting at all.
      if (auto manage = manageService()) {
        const MemberPtr me = currentConf->currentMember();
        manage->muteAudio(me, false);
        manage->muteVideo(me, false);
      }
      engine::detach(rtc.audioSetSpeakerMute(true));
      engine::detach(startLeaveTemporary());
      currentConf->traceReport.isSpeakerMute = 1;
      break;
    case SystemPstnCallState::disconnected:
      engine::detach(rtc.restoreAudioDevice(ZelkTeklAudioDeviceType::input));
      engine::detach(rtc.audioSetSpeakerMute(false));
      engine::detach(rtc.restoreAudioDevice(ZelkTeklAudioDeviceType::output));
      engine::detach(stopLeaveTemporary());
      currentConf->traceReport.isSpeakerMute = 0;
      break;
    default:
      break;
  }
}

namespace {

// Reports the start or end of a temporary leave; true on code 200.
QCoro::Task<bool> reportLeaveTemporary(ZelkConferenceService* service, bool start) {
  // The caller has checked that currentConf is set; the task starts running at once up to its
  // first wait, so it reads the same meeting as the caller.
  auto conference = service->currentConf;
  const std::string name = start ? "startLeaveTemporary" : "stopLeaveTemporary";
  MultimediaStatusOptions options;
  options.action = MultimediaStatusAction::broadcast;
  options.askUid = std::to_string(selfUid());
  options.status = MultimediaStatusStatus::unknown;
  options.selfAction = start ? MultimediaStatusSelfAction::start_leave_temporary
                             : MultimediaStatusSelfAction::stop_leave_temporary;
  try {
    auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
    auto send = service->protocolProcessor().sendStatusRequest(std::move(request));
    const auto reply = co_await std::move(send);
    // No answer (the time-out) has no code to name.
    const std::optional<int64_t> code = reply ? reply->code : std::nullopt;
    // An empty optional does not equal the success code, so a time-out, like a refusal, is logged
    // and ends in false.
    if (code == kSignallingSuccess) co_return true;
    MeetingLog::error(kReceiverTag, MeetingContext::normal,
                      name + " error " + (code ? std::to_string(*code) : std::string("null")));
  } catch (const std::exception& e) {
    MeetingLog::error(kReceiverTag, MeetingContext::normal, name + " error " + e.what());
  }
  co_return false;
}

}  // namespace

// Tells the others that the user is away for a while, then stops the share and mutes. A failed
// report leaves isTempLeave alone, but the share stop and the muting still follow. Live meetings
// take no part.
QCoro::Task<void> ZelkConferenceService::startLeaveTemporary() {
  auto conference = currentConf;
  if (!conference || conference->meetingSource == MeetingSource::live) co_return;
  auto report = reportLeaveTemporary(this, true);
  if (co_await std::move(report)) {
    if (const auto& me = conference->currentMember()) {
      me->isTempLeave = true;
      notifyConferenceMemberChanged(*conference, me);
    }
  }
  stopOwnScreenShare();
  // The microphone goes quiet either way; the camera only when it is on.
  const MemberPtr me = conference->currentMember();
  auto manage = manageService();
  if (!manage || !me) co_return;
  manage->muteAudio(me, false);
  if (me->camState == DeviceState::open) manage->muteVideo(me, false);
}

// Counterpart of startLeaveTemporary: isTempLeave is cleared only when the server confirmed the
// report, while the closing toast appears whether it did or not.
QCoro::Task<void> ZelkConferenceService::stopLeaveTemporary() {
  auto conference = currentConf;
  if (!conference || conference->meetingSource == MeetingSource::live) co_return;
  auto report = reportLeaveTemporary(this, false);
  if (co_await std::move(report)) {
    if (const auto& me = conference->currentMember()) {
      me->isTempLeave = false;
      notifyConferenceMemberChanged(*conference, me);
    }
  }
  co_await engine::delay(1);
  ZelkMeetingToastManager::show(S().call_state_idle_tip());
}

// Sets up a call that the native side received. The conference is filled and marked incoming
// before updateCurrentConference makes it the current one, so code that looks at currentConf does
// not find it half built. The ring and the incoming timer start after that.
void ZelkConferenceService::_nativeIncoming(const Json& params) {
  MeetingLog::info(kReceiverTag, MeetingContext::incoming,
                   "_nativeIncoming begin params = " + bounded_json::dump(params));
  if (!params.is_object()) return;
  // The information map's JSON text ("" when absent, which is no JSON).
  const Json info = parseObjectParams(textOr(params, "conf_info", ""));
  auto conference = std::make_shared<Conference>();
  conference->updateWithInfo(info);
  conference->updateCurrentMember();
  if (conference->isMultiPersonStyle() && conference->currentMember())
    conference->currentMember()->micState = DeviceState::closeBySelf;
  conference->setClientStatus(ConfClientStatus::incoming);
  updateCurrentConference(conference);
  if (auto audio = audioService()) {
    engine::detach(audio->changeAudioScene(ZelkMeetingAudioScene::videoPrepare));
    engine::detach(audio->playVoipRing(ZelkMeetingRingType::calleeCalling));
  }
  startIncomingTimer();
  engine::detach(updateOfflineConference(conference));
  _notifyNativeConferenceIncoming(*conference);
  MeetingLog::info(kReceiverTag, MeetingContext::incoming,
                   "_nativeIncoming end params = " + bounded_json::dump(params));
}

// Builds the share event from the card's fields, with "" for each missing text, and sends it.
// params is a copy owned by the coroutine, which the caller detaches and does not wait for.
QCoro::Task<void> ZelkConferenceService::_startLiveShare(Json params) {
  LiveBroadCastShareEvent event;
  event.liveId = textOr(params, "liveId", "");
  event.liveUrl = textOr(params, "liveUrl", "");
  event.subject = textOr(params, "subject", "");
  event.isAutoShare = textOr(params, "isAutoShare", "");
  // A target that cannot be read fails the share before anything is asked.
  if (const Json* users = model_json::setValue(params, "sharedUser")) {
    for (const Json& user : model_json::asList(*users, "sharedUser"))
      event.sharedUser.push_back(SharedUser::fromJson(user));
  }
  MeetingLog::info(kReceiverTag, MeetingContext::normal,
                   "[LiveShare]:front日程信息卡片分享>直播>发起接口请求");
  auto share = ZelkMeetingBaseService::make<ZelkLiveBroadCastShareService>();
  auto task = share->p_liveBroadCastLinkShareToChat(std::move(event));
  const auto result = co_await std::move(task);
  if (!result) {
    MeetingLog::info(kReceiverTag, MeetingContext::normal, "直播分享失败");
  } else {
    MeetingLog::info(kReceiverTag, MeetingContext::normal,
                     "直播分享成功: " + bounded_json::dump(result->toJson()));
  }
}
