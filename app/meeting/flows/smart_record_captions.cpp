// The live-captions switch of the smart-record service: the user's own ASR
// subscription and the one a running recording keeps share one display.
#include "app/l10n/s.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"

namespace {

constexpr char kServiceTag[] = "SmartRecordService";

// The ASR subscription switched on the RTC engine; 0 is success.
QCoro::Task<bool> subscribeAsr(int64_t cid, bool enable) {
  auto call = ZelkTeklSdkWrapper::instance().sdkAsrSubscribe(
      cid, enable, VoipServerRecordSettings::aiMinutesNlpConf);
  const std::optional<int64_t> result = co_await std::move(call);
  // An empty optional is not equal to 0, so a call that brings back no code counts as a failure,
  // just like a nonzero code.
  co_return result == 0;
}

}  // namespace

bool ZelkMeetingSmartRecordService::ASROpendByManual() const {
  auto conference = currentConf();
  return conference &&
         (conference->smartRecord.captionFlags & ZelkSmartRecord::kCaptionsByRequest) != 0;
}

// The optional from feeds the click report alone; without it the switch works the same and reports
// nothing. Asking for the state already shown ends before the report.
QCoro::Task<void> ZelkMeetingSmartRecordService::updateASRCaptionsStatus(
    bool captions, std::optional<int64_t> from) {
  auto conference = currentConf();
  if (!conference || captions == conference->smartRecord.showCaptions) co_return;
  ZelkSmartRecord& record = conference->smartRecord;
  // The click counts even when the meeting then refuses captions.
  if (from) SmartRecordReport::captionsClickDesktopReport(*from, record.showCaptions ? 2 : 1);
  if (conference->encrypt) {
    ZelkMeetingToastManager::show(S().conf_caption_encrypt_reject());
    co_return;
  }
  if (record.showCaptions) {
    if (record.isRecording) {
      // The recording needs the subscription; only the display goes off.
      record.showCaptions = false;
      // Left set, this flag would keep ASROpendByManual true, and a switch-on after the recording
      // would skip _teklSdkOpenASR.
      record.captionFlags &= ~ZelkSmartRecord::kCaptionsByRequest;
      notifySmartRecordAsrCaptionsChanged();
    } else {
      co_await _teklSdkCloseASR();
    }
    co_return;
  }
  // During a recording the subscription is already there, so only the display and the recording
  // flag are set. Captions switched off and on again while recording thus lose kCaptionsByRequest,
  // and _recordingStateChangeForAsr hides them when the recording ends.
  if ((record.captionFlags & ZelkSmartRecord::kCaptionsByRequest) == 0 && !record.isRecording) {
    co_await _teklSdkOpenASR();
  } else {
    record.showCaptions = true;
    record.captionFlags |= ZelkSmartRecord::kCaptionsForRecording;
    notifySmartRecordAsrCaptionsChanged();
  }
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_teklSdkOpenASR() {
  auto conference = currentConf();
  if (!conference) co_return;
  // Flags and display change only after the engine agrees; on failure both keep their values and
  // no listener is told.
  if (!co_await subscribeAsr(conference->cid, true)) {
    MeetingLog::error(kServiceTag, MeetingContext::smartRecord, "ASR SDK 开启失败");
    co_return;
  }
  conference->smartRecord.captionFlags |= ZelkSmartRecord::kCaptionsByRequest;
  conference->smartRecord.showCaptions = true;
  notifySmartRecordAsrCaptionsChanged();
}

QCoro::Task<void> ZelkMeetingSmartRecordService::_teklSdkCloseASR() {
  auto conference = currentConf();
  if (!conference) co_return;
  // A refused unsubscribe leaves the captions showing and the request flag set, so the next
  // switch-off tries again.
  if (!co_await subscribeAsr(conference->cid, false)) {
    MeetingLog::error(kServiceTag, MeetingContext::smartRecord, "ASR SDK 关闭失败");
    co_return;
  }
  conference->smartRecord.showCaptions = false;
  conference->smartRecord.captionFlags &= ~ZelkSmartRecord::kCaptionsByRequest;
  notifySmartRecordAsrCaptionsChanged();
}

// Adjusts flags and display without notifying listeners or calling the engine. Example: captions
// requested by the user, then a recording starts and stops; kCaptionsByRequest is still set, so
// showCaptions stays true. Without that request the stop hides them.
void ZelkMeetingSmartRecordService::_recordingStateChangeForAsr() {
  auto conference = currentConf();
  if (!conference) return;
  ZelkSmartRecord& record = conference->smartRecord;
  if (record.isRecording) {
    record.showCaptions = true;
    record.captionFlags |= ZelkSmartRecord::kCaptionsForRecording;
  } else {
    record.captionFlags &= ~ZelkSmartRecord::kCaptionsForRecording;
    if ((record.captionFlags & ZelkSmartRecord::kCaptionsByRequest) == 0)
      record.showCaptions = false;
  }
}
