// The conference service's reactions to the RTC engine: the call state of
// the current conference, audio-media events and statistics, the network
// quality of the current user, and the layout of the video area with its
// master member.
#include <charconv>
#include <cstdio>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/config/voip_network_config.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/key_value_preferences.h"
#include "app/services/reachability.h"
#include "app/services/settings_util.h"
#include "app/services/tcp_retry_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kMediaTag[] = "ConferenceMedia";
// Names the pending status retry: _networkQualityReport hands it to the retry info and clears by
// the same name, so a new report replaces the retry of the old one.
constexpr char kMediaStatusRetryTag[] = "status_media_status_change_retry";
constexpr int64_t kAutoRecordCorpId = 1;

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

std::string twoDecimals(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Keeps a sliding window of the last ten samples: the eleventh pushes out the first. A key that is
// missing or holds something other than an array starts again as an empty list.
void appendSample(Json& lists, const std::string& key, const Json& value) {
  Json& list = lists[key];
  if (!list.is_array()) list = Json::array();
  if (list.size() >= 10) list.erase(list.begin());
  list.push_back(value);
}

int64_t statusCode(std::optional<MemberNetworkStatus> s) {
  if (!s) return -1;
  switch (*s) {
    case MemberNetworkStatus::good:
      return 0;
    case MemberNetworkStatus::medium:
      return 1;
    case MemberNetworkStatus::bad:
      return 2;
    case MemberNetworkStatus::disconnect:
      return 3;
    default:
      return -1;
  }
}

const char* truth(bool v) { return v ? "true" : "false"; }

std::shared_ptr<ZelkMeetingSmartRecordService> smartRecordService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
}

// The network signal of the conference, traced once its status changed.
QCoro::Task<void> uploadNetTrace(std::shared_ptr<Conference> conference) {
  // Runs detached, so the conference is taken by value as a shared pointer and stays alive across
  // the suspensions.
  auto trace = FeedBackExtensions::confNetTrace(std::move(conference));
  Json info = co_await std::move(trace);
  auto upload = SettingsUtil::logUpload(QELogType::commonEvent, std::move(info), "conf_net_trace",
                                        std::string("网络信号格"));
  co_await std::move(upload);
}

// The shortest decimal that reads back as the same number, without an
// exponent: every digit the engine measured goes out.
std::string plainNumber(double v) {
  char text[400];  // room for any double in fixed form (the smallest needs 326)
  const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  // to_chars writes no terminating zero, so the string is cut at written.ptr. A value of 0.0000001
  // stays in that form where a shorter notation would give 1e-07.
  return std::string(text, written.ptr);
}

}  // namespace

// Turns the engine's call state into conference actions. A disconnect records its cause and then,
// by reason, does nothing more, ends the conference locally or leaves it. A connect schedules the
// step into the ongoing state and at once sets up denoise, AI state and automatic recording.
// Events for a room other than the current conference are ignored.
void ZelkConferenceService::teklSDKCallStateChanged(int64_t roomId, ZelkTeklCallStateType state,
                                                    ZelkTeklCallStateReasonType reason) {
  if (!currentConf || roomId != currentConf->cid) return;
  using R = ZelkTeklCallStateReasonType;
  auto conference = currentConf;
  if (state == ZelkTeklCallStateType::disconnected) {
    MeetingLog::waring(kMediaTag, MeetingContext::normal,
                       "[SDK Callback] disconnected, reason: " + toString(reason));
    // The engine's answer to this client's own hang-up of an ended
    // conference; the conference keeps the cause it ended with.
    if (conference->clientStatus() == ConfClientStatus::ended) return;
    // Runs before the switch so that an audio failure is on the conference before the leave
    // starts.
    proceesWithSDKDisconnectReason(reason);
    setConfCallStateErrorCause(conference.get(), reason);
    const std::string message = "sdk disconnected: sdkCallStateReason = " + toString(reason);
    switch (reason) {
      case R::success:
      case R::reject:
      case R::rejected:
      case R::cancelBySelf:
        return;
      case R::kickByOthers:
        // The manage notify may have announced the removal already; then the flag is set and the
        // local end isn't started twice.
        if (conference->isRemovedMe) return;
        notifySelfRemoveFromConference();
        conference->isRemovedMe = true;
        setConfHangupCause(conference.get(), 15);
        hangupReport(15, -1, message);
        engine::detach(endLocalConference("teklSDKCallStateChanged, kickByOthers"));
        return;
      case R::openAudioDeviceFailed:
        engine::detach(leaveConference(conference, 14, false, message));
        return;
      case R::cancel:
        // A cancel that arrives before the conference is ongoing only leaves its cause behind.
        if (conference->clientStatus() == ConfClientStatus::onGoing) {
          engine::detach(leaveConference(conference, 17, false, message));
        }
        return;
      case R::startAudioEngineFailed:
        // proceesWithSDKDisconnectReason keeps an earlier status from 4 to 6, so this line is what
        // makes 15 stand in that case.
        conference->audioMediaStatus = 15;
        conference->audioMediaStatusTime = engine::now();
        MeetingLog::waring(kMediaTag, MeetingContext::AudioException, message);
        engine::detach(leaveConference(conference, 12, false, message));
        return;
      default:
        engine::detach(leaveConference(conference, 12, false, message));
        return;
    }
  }
  if (state != ZelkTeklCallStateType::connected) return;
  // The step waits for kConnectedSettleMs and then reads currentConf afresh, since the conference
  // may have ended or become ongoing by another path meanwhile.
  engine::Scheduler::current().singleShot(kConnectedSettleMs, [this] {
    auto c = currentConf;
    if (!c) return;
    const auto status = c->clientStatus();
    if (status == ConfClientStatus::onGoing || status == ConfClientStatus::ended) return;
    if (!c->inviter || c->inviter->uid != selfUid()) return;
    auto callee = c->isDoubleCall() ? c->getDoubleCalleeMember() : nullptr;
    // With a PSTN callee in a two-person call, connecting stops the ring but doesn't count as
    // ongoing yet.
    if (callee && callee->isPstnMember()) {
      if (auto audio = ZelkMeetingModuleCenter::shared().audioService())
        engine::detach(audio->stopVoipRing());
      return;
    }
    engine::detach(enterOngoingState());
    engine::detach(refreshMembersOfConference(c, false));
  });
  engine::detach(audioSetEnhaceDenoise());
  checkAudioDeviceType();
  MeetingLog::info(kMediaTag, MeetingContext::normal, "smartRecordForSDKConnect : true");
  // Has to be set before _startSmartRecordForAuto, which tests it, and updateAIState has to run in
  // between, because it can hand over the needAutoStart request that the method looks for.
  smartRecordForSDKConnect = true;
  updateAIState();
  _startSmartRecordForAuto(conference);
}

// Stores 4 or 15 as the audio status for the two audio failures and ignores other reasons. A
// status already from 4 to 6 is kept: with 5 stored, openAudioDeviceFailed doesn't turn it into 4.
void ZelkConferenceService::proceesWithSDKDisconnectReason(ZelkTeklCallStateReasonType reason) {
  if (!currentConf || _isAudioExceptioned()) return;
  if (reason == ZelkTeklCallStateReasonType::openAudioDeviceFailed) {
    currentConf->audioMediaStatus = 4;
  } else if (reason == ZelkTeklCallStateReasonType::startAudioEngineFailed) {
    currentConf->audioMediaStatus = 15;
  } else {
    return;
  }
  currentConf->audioMediaStatusTime = engine::now();
  MeetingLog::waring(kMediaTag, MeetingContext::AudioException,
                     "[SDK Callback] disconnected, reason: " + toString(reason));
}

// Sorts the engine's audio events by type and value; the order of the branches counts. Nothing is
// handled before the conference has started.
void ZelkConferenceService::teklSDKAudioMediaStateChanged(int64_t eventType, int64_t value) {
  if (!currentConf || !currentConf->isStarted()) return;
  MeetingLog::info(kMediaTag, MeetingContext::audio,
                   "[SDK Callback] onAudioMediaState, mediaEventType:" + std::to_string(eventType) +
                       " media value:" + std::to_string(value));
  if (eventType == 2) {
    currentConf->audioNetworkState = value;
    notifySdkAudioMediaStateChanged();
  } else if (value == 0 || value == 2) {
    // Catches 0 and 2 for every type but 2, so a device event with value 0 resets the audio status
    // here and doesn't reach the device branch with its listeners. For types other than 6 the call
    // returns at once.
    refreshAudioMediaStatus(value, eventType);
  } else if (eventType == 0 && value == 1) {
    MeetingLog::waring(kMediaTag, MeetingContext::audio,
                       "[SDK Callback] onAudioMediaState media engine start failed.");
  } else if (eventType == 1 && value == 3) {
    MeetingLog::waring(kMediaTag, MeetingContext::audio,
                       "[SDK Callback] onAudioMediaState media engine stop failed.");
  } else if (eventType == 6) {
    currentConf->audioDeviceInfo = value;
    notifySdkAudioDeviceError();
    MeetingLog::info(kMediaTag, MeetingContext::audio,
                     "[SDK Callback] onAudioMediaState, mediaEventType:deviceInfo, media value:" +
                         std::to_string(value) +
                         ", lastAudioMediaStatus:" + std::to_string(currentConf->audioMediaStatus));
    // The status has to be refreshed before the host is told, because notifyAudioDeviceException
    // reads it. After value 18 the text is normally the one for 18; with 5 stored before, the
    // refresh keeps the 5 and the host gets the text for the input device.
    refreshAudioMediaStatus(value, eventType);
    if (VoipABTestConfig::auto_restart_coreaudio()) {
      if (value == 18)
        notifyAudioDeviceException("ZKRtcAudioMediaCbType.deviceInfo", "CAP_NO_DATA");
      if (value == 19) notifyAudioDeviceRecoverd();
    }
  } else if (eventType == 5) {
    MeetingLog::waring(
        kMediaTag, MeetingContext::audio,
        "[SDK Callback] onAudioMediaState mediastatus." + std::to_string(value) +
            ", lastAudioMediaStatus:" + std::to_string(currentConf->audioMediaStatus));
    currentConf->disconnectCause = 75;
  }
}

// Keeps the last device status with its time. A status from 4 to 6 isn't overwritten by 18, which
// only renews the time, so the device failure stays visible. Any other value replaces it.
void ZelkConferenceService::refreshAudioMediaStatus(int64_t value, int64_t type) {
  if (type != 6 || !currentConf) return;
  if (value == 18 && _isAudioExceptioned()) {
    currentConf->audioMediaStatusTime = engine::now();
    return;
  }
  currentConf->audioMediaStatus = value;
  currentConf->audioMediaStatusTime = engine::now();
  if (value >= 4 && value <= 6) {
    MeetingLog::waring(kMediaTag, MeetingContext::audio,
                       "[SDK Callback] onAudioMediaState, mediaEventType:deviceInfo, media value:" +
                           std::to_string(value));
  }
  // Value 19 means recovered, so the status goes back to 0 and _isAudioExceptioned turns false,
  // while the time of the recovery stays.
  if (value == 19) currentConf->audioMediaStatus = 0;
}

bool ZelkConferenceService::_isAudioExceptioned() const {
  const int64_t s = currentConf ? currentConf->audioMediaStatus : 0;
  return s >= 4 && s <= 6;
}

void ZelkConferenceService::notifyAudioDeviceException(const std::string& scene,
                                                       const std::string& reason,
                                                       const std::string& tipMsg) {
  static const std::map<int64_t, std::string> kTexts = {
      {1, "start media engine failed"},
      {3, "stop media engine stop failed"},
      {4, "failed to open device"},
      {5, "failed to setup audio input device"},
      {6, "failed to setup audio output device"},
      {7, "failed to setup socket"},
      {8, "no output requested from device for a long time"},
      {9, "no audio input from device for a long time"},
      {10, "no incoming packets from socket for a long time"},
      {11, "not sending packets for a long time"},
      {12, "UDP send failure"},
      {13, "received packets can't be interpreted"},
      {14, "received packets are not supported"},
      {18, "TEKL_SDK_AUDIO_MEDIA_CAP_NO_DATA"},
      {100, "general failed status"},
  };
  const int64_t status = currentConf ? currentConf->audioMediaStatus : 0;
  // A status without an entry, such as 0 or 15, isn't an error here: the message goes out with an
  // empty text.
  const auto it = kTexts.find(status);
  const std::string text = it == kTexts.end() ? "" : it->second;
  MeetingLog::info(kMediaTag, MeetingContext::audioDeviceError,
                   "scene = " + scene + ", reason = " + reason + ", errorMsg=" + text);
  sendMessageToHost("audio_device_exception", Json{{"scene", scene},
                                                   {"reason", reason},
                                                   {"audio_media_status", status},
                                                   {"err_msg", text},
                                                   {"cid", currentConf ? currentConf->cid : 0},
                                                   {"restart_audio", true},
                                                   {"tip_msg", tipMsg}});
}

void ZelkConferenceService::notifyAudioDeviceRecoverd(const std::string& reason) {
  sendMessageToHost("audio_device_revovered", Json{{"reason", reason}});
}

void ZelkConferenceService::checkAudioDeviceType() {
  sendMessageToHost("check_audio_device_type", Json::object());
}

void ZelkConferenceService::switchUseMobileDataImproveVoiceQuality(const Json&) {}

QCoro::Task<void> ZelkConferenceService::audioSetEnhaceDenoise() {
  bool enable = false;
  if (VoipABTestConfig::noise_reduction_visible()) {
    // Empty means that no choice was found, which differs from a stored false: that one keeps
    // denoise off even if the default is on.
    std::optional<bool> stored;
    auto exists = ZelkAppConfigStorage::getBoolValueIfKeyExist();
    if (co_await std::move(exists)) {
      auto read = ZelkAppConfigStorage::getBoolValueFromUserSharePref("EnableNoiseReduction_v2");
      stored = co_await std::move(read);
    }
    if (stored) {
      enable = *stored;
      MeetingLog::info(kMediaTag, MeetingContext::audio,
                       std::string("User has previously set the denoise mode: ") + truth(enable));
    } else {
      enable = VoipABTestConfig::advance_reduction_mode();
      MeetingLog::info(
          kMediaTag, MeetingContext::audio,
          std::string("User has not set denoise mode, take the default value: ") + truth(enable));
    }
  }
  // Called with false too, so a connect also switches off what an earlier one may have switched
  // on.
  auto set = ZelkTeklSdkWrapper::instance().audioSetEnhaceDenoiseStatus(enable);
  co_await std::move(set);
}

void ZelkConferenceService::updateAIState() {
  auto conference = currentConf;
  if (conference && conference->businessExtra) {
    const BusinessExtra& extra = *conference->businessExtra;
    if (extra.aiSummary == 1) {
      conference->aigcStatus = ConferenceAigcStatus::neverOpened;
      conference->aigcAutoStart = true;
    }
    // A later connect of the same meeting neither marks a running recording
    // off nor asks for a second automatic start.
    const bool recordedAlready =
        conference->smartRecord.isRecording || conference->smartRecord.autoStarted;
    if (extra.aiRecord == 1 && !recordedAlready) {
      if (auto record = smartRecordService()) {
        // Only marks the recording as wanted; the start itself comes from
        // _startSmartRecordForAuto, which the connect path calls right after.
        record->updateSmartRecordStatus(false, false, MultimediaAutoAIRecord::needAutoStart);
      } else {
        MeetingLog::waring(kMediaTag, MeetingContext::smartRecord,
                           "updateAIState: no smart-record service, no automatic recording");
      }
    }
  }
  // Goes out even without a conference or business extra, so listeners hear it after each connect.
  notifyConfGetMembersComplete();
}

// Starts recording without a user's action once the engine is connected and either
// smartRecordForGetMember is set or aiRecord is 1. A call that comes too early logs and returns,
// so it can be repeated whenever one of these conditions changes. The needAutoStart request is
// handled first and ends the method; the interview rule applies only without it.
void ZelkConferenceService::_startSmartRecordForAuto(
    const std::shared_ptr<Conference>& conference) {
  const bool aiRecord =
      conference && conference->businessExtra && conference->businessExtra->aiRecord == 1;
  if (!smartRecordForSDKConnect || !(smartRecordForGetMember || aiRecord)) {
    MeetingLog::info(kMediaTag, MeetingContext::smartRecord,
                     std::string("_startSmartRecordForAuto : smartRecordForGetMember : ") +
                         truth(smartRecordForGetMember) +
                         " , smartRecordForSDKConnect : " + truth(smartRecordForSDKConnect));
    return;
  }
  if (!conference || conference->encrypt || conference->smartRecord.isRecording) return;
  auto record = smartRecordService();
  if (!record) {
    MeetingLog::waring(kMediaTag, MeetingContext::smartRecord,
                       "_startSmartRecordForAuto: no smart-record service, nothing recorded");
    return;
  }
  if (conference->smartRecord.autoAIRecord == MultimediaAutoAIRecord::needAutoStart) {
    // Once: the start runs until the service answers.
    if (conference->smartRecord.autoStarted) return;
    // updateAIState tests this flag as well, so a reconnect doesn't ask for another start.
    conference->smartRecord.autoStarted = true;
    engine::detach(record->smartRecordAction(true));
    SmartRecordReport::reportAutoStartRecord();
    MeetingLog::info(kMediaTag, MeetingContext::smartRecord,
                     "_startSmartRecordForAuto: MultimediaAutoAIRecord.needAutoStart");
    return;
  }
  const User user = MeetingUserDirectory::current().currentUser();
  const MemberPtr& self = conference->currentMember();
  // All conditions must hold: an interview, the matching corporation id, corpAuthed true, the user
  // as host, and no earlier automatic start. An unset corpAuthed counts as false.
  if (conference->meetingSource == MeetingSource::interview && user.corpId == kAutoRecordCorpId &&
      user.corpAuthed == true && self && self->isHost && !conference->interviewAutoRecord) {
    conference->interviewAutoRecord = true;
    engine::detach(record->smartRecordAction(true));
    MeetingLog::info(kMediaTag, MeetingContext::smartRecord,
                     "_startSmartRecordForAuto: MeetingSource.interview");
  }
}

// Turns one set of engine statistics into trace samples, the member's new quality and, on a change
// of status, a notify, a trace upload and perhaps a status report. Steady statistics only add
// samples and refresh the stored quality.
void ZelkConferenceService::teklSDKMediaStatisticsInfoChanged(const ZKRtcAudioStatistics& stats) {
  if (!currentConf || !currentConf->currentMember()) {
    MeetingLog::waring(kMediaTag, MeetingContext::net,
                       "teklSDKMediaStatisticsInfoChanged  currentConf?.currentMember == null");
    return;
  }
  auto conference = currentConf;
  MemberPtr member = conference->currentMember();
  MemberNetworkQuality quality = MemberNetworkQuality::fromAudioStatis(stats);
  Json& lists = conference->traceReport.mediaNetwork;
  appendSample(lists, "send_lost_rate", twoDecimals(stats.sendLostRate));
  appendSample(lists, "recv_lost_rate", twoDecimals(stats.recvLostRate));
  appendSample(lists, "delay", stats.delay);
  // A lost connection overrides the status derived from the audio figures. This must come before
  // the comparison, or the change to disconnect would be missed.
  if (ZelkNetworkConnection::instance().state() == QEIMSNetworkState::disconnected) {
    quality.status = MemberNetworkStatus::disconnect;
  }
  // A member without quality so far counts as unKnow, so a first real status registers as a
  // change.
  const auto previous = member->networkQuality && member->networkQuality->status
                            ? *member->networkQuality->status
                            : MemberNetworkStatus::unKnow;
  const MemberNetworkStatus now = quality.status.value_or(MemberNetworkStatus::unKnow);
  const bool changed = previous != now;
  if (changed) {
    const std::string key = enumName(now);
    // Counts the changes into a status, not the samples in it: good, bad, bad, good, bad gives two
    // for bad.
    lists[key] = lists.value(key, int64_t{0}) + 1;
  }
  // Reports go out on a status change only and, with onlyForUnmuteUser set, not while the
  // conference's mute level is mute. This is separate from the local notify, which needs just the
  // change.
  const bool reported =
      VoipNetworkConfig::enableBroadcast &&
      !(VoipNetworkConfig::onlyForUnmuteUser && conference->muteLevel == MediaMuteLevel::mute) &&
      changed;
  // Stored after the old status was read and before the notify, so listeners find the new figures
  // on the member.
  member->networkQuality = std::make_shared<MemberNetworkQuality>(quality);
  if (changed) {
    notifyConferenceMemberChanged(*conference, member, std::nullopt, std::nullopt, std::nullopt,
                                  now);
    engine::detach(uploadNetTrace(conference));
  }
  if (reported) engine::detach(_networkQualityReport(member, quality));
}

QCoro::Task<void> ZelkConferenceService::_networkQualityReport(MemberPtr member,
                                                               MemberNetworkQuality quality) {
  // Done before the checks below, so an outdated retry is dropped even when this report isn't
  // sent.
  TCPRetryManager::clear(kMediaStatusRetryTag);
  // Held locally for the whole method: currentConf may change while it is suspended, and the
  // report still goes to the same cid.
  auto conference = currentConf;
  if (!conference || conference->clientStatus() != ConfClientStatus::onGoing) co_return;
  if (member->uid != selfUid()) co_return;
  MultimediaStatusOptions options;
  auto tipsOn = conference->netTipsEntity.enableForCurrentConf(*conference);
  if (co_await std::move(tipsOn)) {
    auto retry = conference->netTipsEntity.statusRetryInfo(kMediaStatusRetryTag);
    options.timeoutRetryInfo = co_await std::move(retry);
  }
  // Four comma-separated fields: status, send loss, receive loss, delay. A bad status with losses
  // 0.05 and 0.1 and delay 120 gives 2,0.05,0.1,120; a missing figure is sent as 0.
  options.mediaStatus = std::to_string(statusCode(quality.status)) + "," +
                        plainNumber(quality.sendLostRate.value_or(0)) + "," +
                        plainNumber(quality.recvLostRate.value_or(0)) + "," +
                        std::to_string(quality.delay.value_or(0));
  auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
  auto send = protocolProcessor().sendStatusRequest(std::move(request));
  const auto reply = co_await std::move(send);
  if (!reply) {
    MeetingLog::error(kMediaTag, MeetingContext::net, "网络信号上报失败");
  } else if (reply->code == 200) {
    MeetingLog::info(kMediaTag, MeetingContext::net, "网络信号上报成功");
  }
}

void ZelkConferenceService::_backgroundStatusReport(BackgroundStatus status) {
  if (!currentConf || currentConf->clientStatus() != ConfClientStatus::onGoing) return;
  engine::detach(sendBackgroundStatus(status));
  // Logged once the send is started, not when it is answered.
  MeetingLog::info(kMediaTag, MeetingContext::Background, "前后台状态上报");
}

void ZelkConferenceService::teklSDKVideoStateReport(const std::string& text,
                                                    ZelkTeklSDKTraceType type) {
  if (!currentConf) return;
  engine::detach(
      FeedBackExtensions::teklSDKVideoStateReport(currentConf, text, static_cast<int64_t>(type)));
}

void ZelkConferenceService::teklSDKUDPProbeFailed() {
  ZelkMeetingToastManager::showUdpProbeFailTipToast();
}

void ZelkConferenceService::teklVideoFrameStart(const RenderViewRef& view) {
  if (!view || view->renderType != ZelkVideoRenderType::share || !currentConf) return;
  MeetingLog::debug(MeetingContext::screenShare, "teklVideoFrame start ");
  auto& cost = currentConf->screenShareCostData;
  cost.firstFrameShown = true;
  FeedBackExtensions::cancelPerformReport(*currentConf);
  // The report clears the start it measured from: a frame after the time-out
  // was reported, or a second first frame, has no start and would report the
  // time since 1970.
  if (cost.screenShareStartTimeStamp == 0) return;
  engine::detach(
      FeedBackExtensions::screenShareTimeCostReport(currentConf, LogShareScreenReasonType::Normal));
}

// videoLayoutMode is what is shown, userLayoutMode what the user or the initial default chose.
// Reason auto changes only the first, which is how autoSwitchToGridMode can find the way back.
// During a share a manual change is refused, while any other reason goes through.
void ZelkConferenceService::changeDisplayMode(ZelkVideoDisplayMode mode,
                                              const std::string& reason) {
  const bool shared = currentConf && currentConf->shareData.shareType != ZelkMeetingShareType::none;
  if (!currentConf || (reason == "manual" && shared)) {
    MeetingLog::info(kMediaTag, MeetingContext::video, "当前处于共享中，不能切换视频显示模式");
    return;
  }
  currentConf->videoLayoutMode = mode;
  if (reason == "manual" || reason == "initialdefault") currentConf->userLayoutMode = mode;
  notifyConferenceVideoDispModeChanged();
}

void ZelkConferenceService::autoSwitchToSpeakerMode() {
  if (!currentConf || currentConf->mediaType != MediaType::video) return;
  if (currentConf->videoLayoutMode != ZelkVideoDisplayMode::gallery) return;
  MeetingLog::info(kMediaTag, MeetingContext::video, "manual gallery switches to auto speaker");
  // Reason auto leaves userLayoutMode at its old value: after a manual gallery it stays gallery
  // while the display shows speaker.
  changeDisplayMode(ZelkVideoDisplayMode::speaker, "auto");
}

void ZelkConferenceService::autoSwitchToGridMode() {
  if (!currentConf || currentConf->mediaType != MediaType::video) return;
  Conference& c = *currentConf;
  // Returns only to a gallery that was chosen and isn't shown now. With gallery chosen and speaker
  // shown it goes on; with speaker chosen by hand it stops.
  if (c.userLayoutMode != ZelkVideoDisplayMode::gallery || c.userLayoutMode == c.videoLayoutMode)
    return;
  // A running share or a forced master member holds the present layout; a later call has to bring
  // the gallery back.
  if (c.shareData.shareType != ZelkMeetingShareType::none || c.forceMasterMember) return;
  MeetingLog::info(kMediaTag, MeetingContext::video, "auto speaker returns to manual gallery");
  changeDisplayMode(c.userLayoutMode, "auto");
}

// A null member lifts the force, which lets autoSwitchToGridMode work again. Listeners are told
// even without a conference.
void ZelkConferenceService::updateForceMember(const MemberPtr& member) {
  if (currentConf) currentConf->forceMasterMember = member;
  notifyMasterMemberChanged(member);
}

// The automatic choice is kept apart from the forced one and doesn't block the return to gallery.
void ZelkConferenceService::updateAutoMember(const MemberPtr& member) {
  if (currentConf) currentConf->autoMasterMember = member;
  notifyMasterMemberChanged(member);
}

void ZelkConferenceService::updateMemberLocalForceMasterType(const MemberPtr& member,
                                                             ZelkMeetingForceMasterType type,
                                                             const std::string& source) {
  MeetingLog::waring(
      kMediaTag, MeetingContext::video,
      "updateMemberLocalForceMasterType uid:" + std::to_string(member ? member->uid : 0) +
          " name:" + (member ? member->account.value_or("") : "") + " type:" + enumText(type) +
          " source:" + source);
  // Changes the record only: no listener is told from here, so a caller that needs a new layout
  // has to trigger it.
  if (member) member->localForceMasterType = type;
}
