// Smart recording of the current conference: starting and stopping it for
// hosts and co-hosts, applications of other members and the host's answer,
// the live stream the RTC engine records to, the server's record state,
// and the recording notifies.
#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/zelk_meeting_record_response.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_live_broadcast_share_service.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/dynamics_manager.h"
#include "app/services/http.h"
#include "app/services/native_info.h"
#include "app/services/settings_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ZelkMeetingSmartRecordService::kServiceTag;
using Reply = ZelkSmartRecord::ReplyRecordingType;

bool isManager(const MemberPtr& member) { return member && (member->isHost || member->isCohost); }

bool ongoingOrConnecting(const Conference& conference) {
  const auto status = conference.clientStatus();
  return status == ConfClientStatus::onGoing || status == ConfClientStatus::connecting;
}

std::string decimal(int64_t value) { return std::to_string(value); }

}  // namespace

std::string ZelkMeetingSmartRecordService::_authorization(const std::string& ak,
                                                          const std::string& sk, int64_t ts,
                                                          const std::string& bodyText) {
  return ZelkLiveBroadCastShareService::_authorization(ak, sk, ts, bodyText);
}

bool ZelkMeetingSmartRecordService::smartRecordEnable() const {
  auto conference = currentConf();
  if (!conference) return true;
  const auto& self = conference->currentMember();
  if (conference->smartRecord.isRecording && self && !isManager(self)) return false;
  return !conference->smartRecord.isRequesting;
}

QCoro::Task<void> ZelkMeetingSmartRecordService::smartRecordAction(bool autoStart) {
  auto conference = currentConf();
  if (!conference) co_return;
  if (conference->smartRecord.isRequesting) {
    MeetingLog::waring(kTag, MeetingContext::ui, "smartRecordAction isRequesting ");
    co_return;
  }
  if (!smartRecordEnable()) {
    ZelkMeetingToastManager::show(S().smart_record_recording_toast());
    co_return;
  }
  if (conference->encrypt) {
    ZelkMeetingToastManager::show(S().conf_smart_record_for_encrypt());
    co_return;
  }
  if (conference->smartRecord.isRecording) {
    _stopSmartRecordAction();
    SmartRecordReport::smartRecordSwitchReport(2);
  } else {
    co_await _startRecordAction(autoStart);
    SmartRecordReport::smartRecordSwitchReport(1);
  }
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_startRecordAction(bool autoStart) {
  auto conference = currentConf();
  if (!conference) co_return;
  auto& record = conference->smartRecord;
  if (!isManager(conference->currentMember()) &&
      record.autoAIRecord != MultimediaAutoAIRecord::needAutoStart) {
    const MemberPtr& admin = conference->hostMember;
    const std::string version = admin && admin->version ? *admin->version : "0";
    // Against 8.4; a part that is no number fails the click.
    if (SettingsUtil::compareVersion(version) < 0) {
      ZelkMeetingToastManager::show(S().host_version_low());
      co_return;
    }
    const int64_t now = engine::now();
    auto& times = record.applyTimes;
    if (times.size() >= kApplyTimesKept && now - times.front() <= kApplyWindowMs) {
      ZelkMeetingToastManager::show(S().conf_smart_record_request_too_much());
      co_return;
    }
    if (times.size() >= kApplyTimesKept) times.erase(times.begin());
    times.push_back(now);
    notifySmartRecordApplyRecordingFromMyself();
    co_return;
  }
  co_await _changeSmartRecordRecordingState(true, autoStart);
}

void ZelkMeetingSmartRecordService::_stopSmartRecordAction() {
  auto conference = currentConf();
  if (conference && isManager(conference->currentMember())) notifySmartRecordApplyStopRecording();
}

QCoro::Task<void> ZelkMeetingSmartRecordService::stopSmartRecordRecoring() {
  co_await _changeSmartRecordRecordingState(false);
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_changeSmartRecordRecordingState(bool isRecording,
                                                                                  bool autoStart) {
  auto conference = currentConf();
  if (!conference || conference->smartRecord.isRecording == isRecording) co_return;
  ZelkMeetingCommonReport::reportCoAdminOp(isRecording ? 7 : 8);
  if (isRecording) {
    co_await _startTeklSdkSmartRecord(autoStart);
  } else {
    co_await _stopTeklSdkSmartRecord();
  }
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_startTeklSdkSmartRecord(bool autoStart) {
  auto conference = currentConf();
  if (!conference) co_return;
  const int64_t cid = conference->cid;
  // A live stream that cannot be made ends the attempt silently: its
  // SmartRecordException is the engine's uncaught error.
  auto create = _creatMeetingRecordLive(cid);
  const ZelkMeetingRecordResponse live = co_await std::move(create);
  if (live.data.pushUrl.empty()) {
    MeetingLog::error(kTag, MeetingContext::smartRecord, "startServerRecord fail 推流地址失败");
    co_return;
  }
  auto start = ZelkTeklSdkWrapper::instance().sdkStartRecord(
      cid, live.data.pushUrl, VoipServerRecordSettings::aiMinutesNlpConf, autoStart);
  const auto result = co_await std::move(start);
  MeetingLog::info(kTag, MeetingContext::smartRecord,
                   "sdkStartRecord:" + (result ? decimal(*result) : std::string("null")) +
                       ", autoStart:" + (autoStart ? "true" : "false"));
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_stopTeklSdkSmartRecord() {
  auto conference = currentConf();
  if (!conference) co_return;
  co_await ZelkTeklSdkWrapper::instance().sdkStopRecord(conference->cid,
                                                        VoipServerRecordSettings::aiMinutesNlpConf);
}

QCoro::Task<ZelkMeetingRecordResponse> ZelkMeetingSmartRecordService::_creatMeetingRecordLive(
    int64_t cid) {
  try {
    auto ask = NativeInfo::getServerUrl(webDomain, kRecordLivePath, "smart_record");
    const std::string url = co_await std::move(ask);
    auto conference = currentConf();
    const MemberPtr self = conference ? conference->currentMember() : nullptr;
    Json user = Json::object();
    user["corp_id"] = self && self->corpId ? *self->corpId : 0;
    user["email"] = self && self->email ? *self->email : "";
    user["phone"] = self && self->phone ? Json(*self->phone) : Json(0);
    user["name"] = self ? self->_getShowName() : "";
    user["uid"] = self ? decimal(self->uid) : "0";
    Json body = Json::object();
    body["conf_id"] = cid;
    body["is_meeting_record"] = 1;
    body["organizer"] = user;
    body["user"] = user;
    body["user_agent"] = ZelkLiveBroadCastShareService::BaseUA();
    const std::string text = bounded_json::dump(body);
    auto akTask = ZelkLiveBroadCastShareService::LiveAK();
    const std::string ak = co_await std::move(akTask);
    auto skTask = ZelkLiveBroadCastShareService::LiveSK();
    const std::string sk = co_await std::move(skTask);
    HttpRequestOptions options;
    options.setHeader("Authorization", _authorization(ak, sk, engine::now(), text));
    options.setHeader("uid", self ? decimal(self->uid) : "0");
    options.setHeader("Content-Type", "application/json");
    auto call = HttpUtils::post(url, text, options);
    const HttpResponse response = co_await std::move(call);
    const Json reply =
        response.data.is_object() ? response.data : bounded_json::parse<Json>(response.body);
    if (!reply.is_object()) {
      MeetingLog::error(kTag, MeetingContext::smartRecord,
                        "create MeetingRecord Live parse response data fail front: " +
                            response.body);
      throw SmartRecordException("parse response data error.");
    }
    ZelkMeetingRecordResponse live = ZelkMeetingRecordResponse::fromMap(reply);
    if (live.code != 200) throw SmartRecordException(live.enMsg);
    co_return live;
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::smartRecord, std::string("record live error = ") + e.what());
    throw SmartRecordException(e.what());
  }
}

void ZelkMeetingSmartRecordService::teklSDKConfOperationCallBack(int64_t cid,
                                                                 ZelkTeklOperationType type,
                                                                 ZelkTeklOperationState state) {
  auto conference = currentConf();
  if (!conference || conference->cid != cid) return;
  MeetingLog::info(kTag, MeetingContext::smartRecord,
                   "teklSDKConfOperationCallBack, opType:" + toString(type) +
                       ", opState:" + toString(state));
  const bool ok = state == ZelkTeklOperationState::success;
  using T = ZelkTeklOperationType;
  switch (type) {
    case T::startServerRecord:
      if (!ok) {
        ZelkMeetingToastManager::show(S().recordState_change_fail());
        return;
      }
      engine::detach([](std::shared_ptr<ZelkMeetingSmartRecordService> self) -> QCoro::Task<void> {
        co_await self->_setupServerRecordMcuType();
        co_await self->_serverStartSmartRecord(true);
      }(std::static_pointer_cast<ZelkMeetingSmartRecordService>(shared_from_this())));
      return;
    case T::stopServerRecord:
      if (!ok) {
        ZelkMeetingToastManager::show(S().recordState_change_fail());
        return;
      }
      engine::detach(_serverStartSmartRecord(false));
      return;
    case T::asrSubcribe:
    case T::asrUnSubcribe:
      if (!ok) ZelkMeetingToastManager::show(S().operate_subtitle_failed());
      return;
    case T::startAigc:
    case T::stopAigc:
      if (!ok) ZelkMeetingToastManager::show(S().action_failed());
      return;
    default:
      return;
  }
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_setupServerRecordMcuType() {
  auto conference = currentConf();
  if (!conference) co_return;
  if (!VoipServerRecordSettings::meetingEnable)
    MeetingLog::error(kTag, MeetingContext::smartRecord, "enable = false");
  co_await ZelkTeklSdkWrapper::instance().sdkSetServerMcuParams(
      conference->cid, 0, VoipServerRecordSettings::meetingLayout,
      VoipServerRecordSettings::meetingResolution);
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_serverStartSmartRecord(bool start) {
  auto conference = currentConf();
  if (!conference || conference->cid == 0) co_return;
  auto& record = conference->smartRecord;
  MultimediaManageOptions options;
  options.type = conference->callType;
  options.scene = conference->scene == MultimediaScene::normal ? MultimediaScene::screenRecording
                                                               : conference->scene;
  options.aiRecord = record.isRecording;
  if (start) {
    std::string name = conference->confName.value_or("");
    if (name.empty()) {
      MemberPtr admin = conference->hostMember ? conference->hostMember : conference->currentMember();
      std::string who;
      if (admin) {
        if (auto user = MeetingUserDirectory::current().cacheUserWithUid(admin->uid))
          who = user->displayNameSkipComment.value_or("");
        if (who.empty()) who = admin->_getShowName();
      }
      name = S().xxx_initiated_meeting(who);
    }
    options.confName = name;
    if (record.autoAIRecord == MultimediaAutoAIRecord::needAutoStart)
      options.referFrom = MediaReferFrom::auto_ai_record;
  }
  auto request = BaseWrapperCommand::create<MultimediaManageRequest>(
      start ? MultimediaManageAction::start_record : MultimediaManageAction::stop_record,
      conference->cid, conference->sid, std::vector<int64_t>{}, std::move(options));
  std::optional<MultimediaManageResponse> reply;
  try {
    auto send = protocolProcessor().sendManageRequest(request);
    reply = co_await std::move(send);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::smartRecord,
                      std::string("change Server RecordState ") + e.what());
    ZelkMeetingToastManager::show(S().recordState_change_fail());
    co_return;
  }
  if (!reply) {
    MeetingLog::error(kTag, MeetingContext::manage, "change Server RecordState response is null");
    ZelkMeetingToastManager::show(S().recordState_change_fail());
    co_return;
  }
  if (reply->code == 200) co_return;
  ZelkMeetingToastManager::show(S().recordState_change_fail());
  // The recording flag never changed on a start, so the RTC record is
  // stopped directly: the engine would go on recording otherwise.
  if (start) co_await _stopTeklSdkSmartRecord();
  MeetingLog::error(kTag, MeetingContext::smartRecord,
                    "change Server RecordState " + std::to_string(reply->code.value_or(0)) +
                        " failed");
}

void ZelkMeetingSmartRecordService::onManageNotify(const MultimediaManageNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid == 0 || conference->cid != notify.cid || !notify.action)
    return;
  auto& record = conference->smartRecord;
  if (*notify.action == MultimediaManageAction::start_record) {
    record.recordOperatorUid = notify.uid;
    if ((!conference->confName || conference->confName->empty()) && notify.confName)
      conference->confName = notify.confName;
    if (notify.referFrom == MediaReferFrom::reply_ask_rec) {
      // A second acceptance of the same application is no new recording.
      if (record.replyRecordingType == Reply::accept) return;
      // One that follows a refusal this client heard still shows the
      // recording: the meeting records either way.
      if (record.replyRecordingType == Reply::unknown) record.replyRecordingType = Reply::accept;
    }
    if (notify.referFrom == MediaReferFrom::auto_ai_record)
      record.autoAIRecord = MultimediaAutoAIRecord::started;
    if (notify.meeting) conference->isMeeting = *notify.meeting;
    record.isRequesting = false;
    record.isRecording = true;
    record.aiRecordState = true;
    _recordingStateChangeForAsr();
  } else if (*notify.action == MultimediaManageAction::stop_record) {
    record.resetState();
    _recordingStateChangeForAsr();
    record.replyRecordingType = Reply::unknown;
  } else {
    return;
  }
  notifySmartRecordStatusChanged(notify.uid);
}

void ZelkMeetingSmartRecordService::onStatusNotify(const MultimediaStatusNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid == 0 || conference->cid != notify.cid || !notify.selfAction)
    return;
  if (notify.fromUid == MeetingUserDirectory::current().currentUid()) return;
  auto& record = conference->smartRecord;
  switch (*notify.selfAction) {
    case MultimediaStatusSelfAction::ask_record:
      if (ongoingOrConnecting(*conference)) notifySmartRecordApplyRecordingFromOthers(notify.fromUid);
      record.replyRecordingType = Reply::unknown;
      return;
    case MultimediaStatusSelfAction::refuse_record:
      if (!ongoingOrConnecting(*conference)) return;
      if (record.replyRecordingType == Reply::unknown) record.replyRecordingType = Reply::refuse;
      notifySmartRecordRefusedRecord(notify.fromUid);
      return;
    case MultimediaStatusSelfAction::start_ai_record:
      engine::detach(_handleAiRecord(true));
      return;
    case MultimediaStatusSelfAction::stop_ai_record:
      engine::detach(_handleAiRecord(false));
      return;
    default:
      return;
  }
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_handleAiRecord(bool state) {
  auto ask = canShowSmartRecord();
  if (!co_await std::move(ask)) co_return;
  auto conference = currentConf();
  if (!conference) co_return;
  conference->smartRecord.aiRecordState = state;
  notifySmartRecordAiRecordStateChanged();
}

QCoro::Task<bool> ZelkMeetingSmartRecordService::canShowSmartRecord() {
  const auto self = MeetingUserDirectory::current().currentUser();
  const std::string key =
      "voip_show_recording_entry/" + std::to_string(self.corpId.value_or(0));
  auto ask = dynamics_manager::getQecoreDynaConfig(key, "configString");
  const channels::EncodableValue answer = co_await std::move(ask);
  const auto* text = answer.getIf<std::string>();
  co_return text && *text == "true";
}

void ZelkMeetingSmartRecordService::updateSmartRecordStatus(
    std::optional<bool> isRecording, std::optional<bool> aiRecordState,
    std::optional<MultimediaAutoAIRecord> autoAIRecord) {
  auto conference = currentConf();
  if (!conference) return;
  auto& record = conference->smartRecord;
  if (isRecording && *isRecording != record.isRecording) {
    record.isRecording = *isRecording;
    _recordingStateChangeForAsr();
  }
  if (aiRecordState && *aiRecordState != record.aiRecordState) record.aiRecordState = *aiRecordState;
  // Absent means unknown here: the extras no longer ask for it.
  record.autoAIRecord = autoAIRecord.value_or(MultimediaAutoAIRecord::unknown);
  notifySmartRecordStatusChanged(std::nullopt);
}

QCoro::Task<void> ZelkMeetingSmartRecordService::applySmartRecord() {
  auto conference = currentConf();
  if (!conference || conference->cid == 0) co_return;
  MultimediaStatusOptions options;
  options.selfAction = MultimediaStatusSelfAction::ask_record;
  options.askUid = decimal(MeetingUserDirectory::current().currentUid());
  auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
  try {
    auto send = protocolProcessor().sendStatusRequest(request);
    const auto reply = co_await std::move(send);
    const int64_t code = reply ? reply->code.value_or(0) : 0;
    if (code == 200) co_return;
    ZelkMeetingToastManager::show(S().setting_server_exception());
    MeetingLog::error(kTag, MeetingContext::smartRecord, "applyStartRecord " + decimal(code));
  } catch (const std::exception& e) {
    if (auto still = currentConf()) still->smartRecord.isRequesting = false;
    MeetingLog::error(kTag, MeetingContext::smartRecord, std::string("applyStartRecord ") + e.what());
  }
}

QCoro::Task<void> ZelkMeetingSmartRecordService::acceptSmartRecordApply() {
  auto conference = currentConf();
  if (!conference || conference->smartRecord.isRecording) co_return;
  co_await _startTeklSdkSmartRecord();
}

QCoro::Task<void> ZelkMeetingSmartRecordService::refuseSmartRecordApply(std::string applicantUids) {
  ZelkMeetingCommonReport::reportCoAdminOp(15);
  auto conference = currentConf();
  if (!conference || conference->cid == 0) co_return;
  MultimediaStatusOptions options;
  options.selfAction = MultimediaStatusSelfAction::refuse_record;
  options.askUid = std::move(applicantUids);
  auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
  try {
    auto send = protocolProcessor().sendStatusRequest(request);
    const auto reply = co_await std::move(send);
    const int64_t code = reply ? reply->code.value_or(0) : 0;
    if (code == 200) co_return;
    ZelkMeetingToastManager::show(S().setting_server_exception());
    MeetingLog::error(kTag, MeetingContext::smartRecord, "refuse apply " + decimal(code));
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::smartRecord, std::string("refuse apply error = ") + e.what());
  }
}
