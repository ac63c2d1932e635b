// The two common transitions of every conference: it becomes onGoing when
// the call is connected, and it ends. The end waits up to the 2 s of the
// end ring between the pre-end and the end notifications; a new conference
// may become current meanwhile, which is why the end checks again before it
// puts the placeholder in place.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kOngoingTag[] = "onGoingService";
constexpr char kEndTag[] = "EndConfService";

std::string cidList(const std::vector<int64_t>& cids) {
  std::string out = "[";
  for (size_t i = 0; i < cids.size(); ++i) out += (i ? ", " : "") + std::to_string(cids[i]);
  return out + "]";
}

std::string causeText(std::optional<int64_t> cause) {
  return cause ? std::to_string(*cause) : "null";
}

// Removes only the first match and tells whether there was one. From [5, 8, 5], removing 5 leaves
// [8, 5].
bool removeCid(std::vector<int64_t>& list, int64_t cid) {
  auto it = std::find(list.begin(), list.end(), cid);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

std::shared_ptr<ZelkMeetingAudioService> audioService() {
  return ZelkMeetingModuleCenter::shared().audioService();
}

// The module is looked up on each use instead of being kept, and the callers test the result for
// null.
std::shared_ptr<ZelkMeetingContentService> contentService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>();
}

// An id of 0 means that no timer runs. Resetting it makes a second cancel harmless.
void cancelTimer(engine::TimerId& id) {
  if (id != 0) engine::Scheduler::current().cancel(id);
  id = 0;
}

// Takes the cid and a copy of the context, not the conference, so the delayed hang-up does not
// depend on which conference is current by then. A delay of 0 hangs up without waiting.
QCoro::Task<void> hangUpLater(int64_t cid, std::string context, int64_t delayMs) {
  if (delayMs > 0) co_await engine::delay(delayMs);
  co_await ZelkTeklSdkWrapper::instance().sdkHangupCall(cid, context);
}

}  // namespace

// Sets the status and start time first, then stops the waiting timers and notifies, so that
// listeners find the conference already onGoing. The coroutine finishes only after the 2000 ms
// pause before the mute tip, and a caller that awaits it waits that long too.
QCoro::Task<void> ZelkConferenceService::enterOngoingState() {
  auto conference = currentConf;
  // The connected event can arrive after the user has hung up; an ended or placeholder conference
  // must not be brought back to onGoing.
  if (!conference || conference->clientStatus() == ConfClientStatus::ended ||
      conference->isPlaceholderConf) {
    MeetingLog::info(kOngoingTag, MeetingContext::normal,
                     "enterOngoingState 会议已结束 clientStatus:" +
                         enumText(conference ? conference->clientStatus() : std::nullopt) +
                         " isPlaceholderConf:" +
                         (conference && conference->isPlaceholderConf ? "true" : "false"));
    co_return;
  }
  MeetingLog::info(kOngoingTag, MeetingContext::normal, "enterOngoingState begin");
  conference->setClientStatus(ConfClientStatus::onGoing);
  if (conference->currentMember()) conference->currentMember()->setStatus(ConfMemberStatus::inCall);
  // Counts from the moment of connection, unlike beginTime, which is taken when the create reply
  // arrives.
  conference->startTime = engine::now();
  if (auto audio = audioService()) engine::detach(audio->playVoipRing(ZelkMeetingRingType::connect, 0.1));
  cancelTimeoutTimer();
  notifyConferenceStateChanged();
  engine::detach(ZelkMeetingHostApi::notifyNativeConferenceStateChanged(conference.get(), "会议已开始"));
  // The others learn the user's microphone and camera as they are now.
  if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
    manage->reportCurrentMemberStatus();
  if (auto content = contentService()) content->registerExtension();
  VoipConfig::updateAllConfig();
  ZelkMeetingToastManager::showAudioRouteToast(true);
  co_await engine::delay(2000);
  ZelkMeetingToastManager::showMuteActionTip();
  MeetingLog::info(kOngoingTag, MeetingContext::normal, "enterOngoingState end");
}

// Clears all three waits at once. Both the start and the end of a conference call it, which works
// in either order because cancelled ids are 0.
void ZelkConferenceService::cancelTimeoutTimer() {
  cancelTimer(incomingTimer);
  cancelTimer(createTimer);
  cancelTimer(offlineJoinWaitTimer);
}

// Marks the conference ended and sends the pre-end notification, releases what belongs to it,
// waits for the end ring, then sends the final notification and puts in the placeholder. The slow
// or independent work is detached, so the ring wait alone sets the time between the two
// notifications. A later call for the same conference stops at the first check, so this clean-up
// runs once.
QCoro::Task<void> ZelkConferenceService::handleConferenceEndState(std::optional<int64_t> cause,
                                                                  std::string context,
                                                                  bool fromOtherClient,
                                                                  std::optional<int64_t> keepAlive) {
  // This pointer keeps the ending conference alive through the waits, even if currentConf is
  // replaced meanwhile.
  auto ending = currentConf;
  const std::string cid = std::to_string(ending ? ending->cid : 0);
  MeetingLog::info(kEndTag, MeetingContext::end,
                   "conference ended-1 cid = " + cid + " disconnectCause = " + causeText(cause) +
                       ", context = " + context);
  if (!ending || ending->clientStatus() == ConfClientStatus::ended || ending->isPlaceholderConf) {
    MeetingLog::info(kEndTag, MeetingContext::end,
                     "conference already ended cid = " + cid + " isPlaceholderConf = " +
                         (ending && ending->isPlaceholderConf ? "true" : "false") +
                         " contex = " + context);
    // The cid can still be listed although the conference has ended, for instance when it was
    // added after the end. With [5, 8], removing 5 leaves 8 and no ring is played; with [5] the
    // list becomes empty and the end ring runs.
    if (ending && removeCid(cidNeedStopRing, ending->cid)) {
      if (cidNeedStopRing.empty()) co_await _processEndRing(fromOtherClient);
      MeetingLog::info(kEndTag, MeetingContext::ring,
                       "conference already ended, removed cid:" + cid +
                           ", cidNeedStopRing = " + cidList(cidNeedStopRing));
    }
    co_return;
  }
  MeetingLog::info(kEndTag, MeetingContext::end,
                   "conference ended-2 cid = " + cid + " disconnectCause = " + causeText(cause) +
                       ", context = " + context);
  Conference& e = *ending;
  // Stays true until the last notification is out. The create reply handler also reads it and
  // cancels the call instead of filling in a conference that is on its way out.
  e.ending = true;
  if (e.currentMember()) e.currentMember()->setStatus(ConfMemberStatus::leave);
  // Has to be read before the status is overwritten, because it selects the ring branch further
  // down.
  const auto statusBefore = e.clientStatus();
  // Set ahead of the first co_await on this path, so a second end request arriving during the wait
  // already finds the conference ended.
  e.setClientStatus(ConfClientStatus::ended);
  if (auto content = contentService()) content->clearLocalShareState();
  // A missing cause leaves the stored one in place, such as the error code put there by a refused
  // create.
  if (cause) e.disconnectCause = *cause;
  engine::detach(ZelkMeetingHostApi::notifyNativeConferenceStateChanged(&e, "会议已结束"));
  notifyConferenceStateChanged();
  notifyConferencePreEnded(e);
  InterviewerCameraGuideService::stopOnlineDurationCheck(e);
  InterviewerCameraGuideService::stopInterviewBeginTimer(e);
  engine::detach(
      FeedBackExtensions::screenShareTimeCostReport(ending, LogShareScreenReasonType::ViewerCancel));
  if (auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>())
    receipts->handleEndConfState();
  // A share of the user's own ends with the conference.
  if (auto content = contentService()) {
    content->registerExtension();
    content->stopAllShare();
  }
  cancelTimeoutTimer();
  if (auto feedback = ZelkMeetingModuleCenter::shared().feedbackService()) {
    engine::detach(feedback->_conferenceEndEvent(ending));
  }
  engine::detach(uploadCallReport(ending));
  ZelkMeetingCommonReport::reportNetworkStatusStatistic();
  endAudioRecorder();
  // The SDK call is hung up at most once per conference, guarded by sdkReleased. A conference that
  // never received a cid has no call to release, and a callee in the waiting room is left out too.
  if (e.cid > 0 && !e.sdkReleased &&
      e.waitingRoomStatus != ZelkMeetingWaitingRoomStatus::calleeWaiting) {
    MeetingLog::info(kEndTag, MeetingContext::end, "release sdk context: " + context);
    e.sdkReleased = true;
    // Only a keepAlive of exactly 1 delays the hang-up; null or another value hangs up at once.
    // Being detached, the delay does not hold up the end itself.
    engine::detach(hangUpLater(e.cid, msgContext(e), keepAlive == 1 ? kRtcDelayMs : 0));
  }
  // A conference that was running rings out regardless of the list. One that never got that far
  // first takes its cid off the list, and the ring waits until no other cid is left.
  if (statusBefore == ConfClientStatus::onGoing) {
    co_await _processEndRing(fromOtherClient);
  } else {
    const bool found = removeCid(cidNeedStopRing, e.cid);
    MeetingLog::info(kEndTag, MeetingContext::ring,
                     "removed cid:" + cid + ", cidNeedStopRing = " + cidList(cidNeedStopRing));
    if (cidNeedStopRing.empty()) {
      co_await _processEndRing(fromOtherClient);
    } else {
      if (!found) {
        MeetingLog::info(kEndTag, MeetingContext::ring, "cidNeedStopRing, not found cid = " + cid);
      }
      // Another call still needs its ring, so no end sound is played. The wait is the same length
      // as the end ring, which keeps the final notification equally late in both cases.
      co_await engine::delay(kEndRingMs);
    }
  }
  MeetingLog::info(kEndTag, MeetingContext::end, "notifyConferenceEnded");
  notifyConferenceEnded(e);
  if (currentConf && currentConf->clientStatus() == ConfClientStatus::ended) {
    // The placeholder keeps currentConf non-null for code that reads it without a test, while its
    // flag makes enterOngoingState and this method refuse it. It is put in after the final
    // notification, so listeners still find the old conference there.
    currentConf = std::make_shared<Conference>();
    currentConf->isPlaceholderConf = true;
  } else {
    MeetingLog::waring(kEndTag, MeetingContext::end,
                       "currentConf cid = " + std::to_string(currentConf ? currentConf->cid : 0) +
                           " endingConf cid = " + cid);
  }
  // Cleared on the ending object, not on currentConf, which may be a different conference by now.
  e.ending = false;
}

// Starts or stops the sound without awaiting it and then waits a fixed kEndRingMs, so a slow or
// failing player cannot stretch the end. If another client took over, the ring is silenced instead
// of playing the disconnect tone. The wait takes place even without an audio service.
QCoro::Task<void> ZelkConferenceService::_processEndRing(bool fromOtherClient) {
  MeetingLog::info(kEndTag, MeetingContext::ring, "before await playVoipRing disconnect");
  auto audio = audioService();
  if (audio) {
    if (fromOtherClient) {
      engine::detach(audio->stopVoipRing());
    } else {
      engine::detach(audio->playVoipRing(ZelkMeetingRingType::disconnect, 0.1));
    }
  }
  co_await engine::delay(kEndRingMs);
  MeetingLog::info(kEndTag, MeetingContext::ring, "after await playVoipRing disconnect");
  // Comes after the wait, so that the ring has had its time before the audio scene changes.
  if (audio) co_await audio->changeAudioScene(ZelkMeetingAudioScene::end);
}

void ZelkConferenceService::endAudioRecorder() {
  engine::detach(ZelkTeklSdkWrapper::instance().endAudioRecorder());
}

// Without an inviter, or with an empty name, the general text is returned and the all flag makes
// no difference.
std::string ZelkConferenceService::stringsRemoteCancel(bool all) const {
  const Conference* c = currentConf.get();
  if (c && c->inviter && !c->inviter->_getShowName().empty()) {
    const std::string name = c->inviter->_getShowName();
    return all ? S().video_conf_remote_cancelall_with_name(name)
               : S().video_conf_remote_cancel_with_name(name);
  }
  return S().video_conf_remote_cancel();
}

// Passes the previous status, because the current one is already ended when this text is needed
// and endText must know whether the call had been running.
std::string ZelkConferenceService::renderMultiDisconnectedText() const {
  if (!currentConf) return "";
  return endText(currentConf->disconnectCause, currentConf->previousClientStatus(),
                 currentConf.get());
}

// Maps a cause to its localized message using only the arguments, so it works for a conference
// that is no longer current. The conference may be null; it serves only to name the inviter for
// causes 6 and 18.
std::string ZelkConferenceService::endText(std::optional<int64_t> cause,
                                           std::optional<ConfClientStatus> statusBeforeEnd,
                                           const Conference* conference) {
  if (!cause) return "";
  const S s;
  switch (*cause) {
    case 1: return s.video_conf_self_leave_conf();
    case 3:
    case 15: return s.video_conf_voice_incoming_call_reject_v2();
    case 4: return s.video_conf_voice_outgoing_call_rejected_manually();
    // The same cause reads differently by stage: after onGoing the conference was released, before
    // that the caller cancelled.
    case 5:
      return statusBeforeEnd == ConfClientStatus::onGoing
                 ? s.video_conf_error_join_conf_fail_conf_release()
                 : s.video_conf_double_cancelled_caller();
    case 6:
    // Cause 6 gives the named cancel text and 18 the named cancel-all text. If the inviter has no
    // name, both fall back to the same general text.
    case 18: {
      const bool all = *cause == 18;
      if (conference && conference->inviter && !conference->inviter->_getShowName().empty()) {
        const std::string name = conference->inviter->_getShowName();
        return all ? s.video_conf_remote_cancelall_with_name(name)
                   : s.video_conf_remote_cancel_with_name(name);
      }
      return s.video_conf_remote_cancel();
    }
    case 7: return s.video_conf_voice_outgoing_call_connecting_timeout();
    case 8:
    case 19: return s.video_conf_multi_call_not_response();
    case 9:
    case 10:
    case 13:
    case 101: return s.video_conf_cancel_timeout();
    case 11:
    case 12:
    case 75: return s.video_conf_media_stop_leave_active();
    case 14: return s.video_meeting_ended();
    case 16: return s.video_conf_local_leave();
    case 21:
    // A create refused with 52 does not arrive here from the reply handler, which joins the
    // running meeting instead.
    case 52:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68: return s.error_create_voice_conf_fail_video();
    case 53: return s.video_meeting_full();
    case 54:
    case 303: return s.video_conf_error_join_conf_fail_conf_release();
    case 56: return s.video_conf_error_create_voice_conf_fail_all_no_ability();
    // After a refused create this text applies only if no other live conference was there;
    // otherwise the reply handler returns without ending anything.
    case 61: return s.video_conf_error_create_voice_conf_forbidden();
    case 62:
    case 69: return s.video_conf_error_join_voice_conf_forbidden();
    case 73: return s.video_conf_voice_pstn_redirect_over();
    case 77: return s.video_meeting_locked();
    case 78: return s.video_conf_voip_sync_key_failed();
    case 79: return s.video_conf_conf_waiting_room_kickout();
    case 80: return s.video_conf_conf_waiting_room_check_fail();
    case 301: return s.video_conf_local_other_client_reject();
    case 302: return s.video_conf_local_other_client_accept();
    case 1401: return s.video_conf_self_end_conf();
    // An unlisted cause gives the same empty text as a missing one, so a caller cannot tell the
    // two apart.
    default: return "";
  }
}
