// How a conference ended, as the small integer of its disconnect cause. The
// operations only set the cause; their callers decide when the event
// happened.
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/zelk_conference_service.h"

namespace {

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

}  // namespace

// Turns a hang-up reason into a disconnect cause, with 1 for reasons that are not listed: 3 gives
// 2, 19 gives 54, 20 gives 303, while 15 falls through to 1. Without a conference or a reason the
// earlier cause stays.
void ZelkConferenceService::setConfHangupCause(Conference* conference,
                                               std::optional<int64_t> reason) {
  if (!conference || !reason) return;
  int64_t cause = 1;
  switch (*reason) {
    case 2:
    case 3: cause = 2; break;
    case 6: cause = 20; break;
    case 7: cause = 101; break;
    case 12:
    case 17:
    case 18: cause = 12; break;
    case 13: cause = 16; break;
    case 19: cause = 54; break;
    case 20: cause = 303; break;
    default: break;
  }
  conference->disconnectCause = cause;
}

// Reason 4, which the incoming time-out passes to rejectConference, gives 9. Reason 1 stays 1 and
// other reasons give 0. A missing reason changes nothing, which differs from writing 0.
void ZelkConferenceService::setConfRejectCause(Conference* conference,
                                               std::optional<int64_t> reason) {
  if (!conference || !reason) return;
  conference->disconnectCause = *reason == 1 ? 1 : *reason == 4 ? 9 : 0;
}

// Unlisted cancel reasons give 5: reason 1 gives 5, while 9 gives 16.
void ZelkConferenceService::setConfCancelCause(Conference& conference, int64_t reason) {
  int64_t cause = 5;
  switch (reason) {
    case 2: cause = 13; break;
    case 3: cause = 1401; break;
    case 8: cause = 12; break;
    case 9: cause = 16; break;
    case 14: cause = 19; break;
    default: break;
  }
  conference.disconnectCause = cause;
}

// The raw code goes into the trace report in all cases, but becomes the disconnect cause only if
// it is in kOwnCauses. Code 54 is kept as 54; code 52 is reported as joinRcode 52 while the cause
// becomes kDisconnectCauseNotValid.
void ZelkConferenceService::setConfJoinFailCause(Conference* conference, int64_t code) {
  if (!conference) return;
  conference->traceReport.joinRcode = code;
  static constexpr int64_t kOwnCauses[] = {51, 54, 55, 62, 63, 64, 65, 68, 69, 70, 77};
  const bool own = std::find(std::begin(kOwnCauses), std::end(kOwnCauses), code) !=
                   std::end(kOwnCauses);
  conference->disconnectCause = own ? code : Conference::kDisconnectCauseNotValid;
}

// The same reason gives a different cause depending on who cancelled. Reason 1 is 5 when the
// notify carries the user's own uid and 6 when it carries another; reason 2 is 14 or 9 in the same
// way.
void ZelkConferenceService::setConfCancelNotifyCause(Conference* conference,
                                                     const MultimediaCancelNotify& notify) {
  if (!conference) return;
  if (notify.uid == selfUid()) {
    conference->disconnectCause = notify.reason == 1 ? 5 : 14;
  } else {
    conference->disconnectCause = notify.reason == 1 ? 6 : notify.reason == 2 ? 9 : 14;
  }
}

// Reasons are read by the style of the conference: reason 4 gives 13 in the multi-person style,
// but 8 through the two-person mapping.
void ZelkConferenceService::setConfRejectNotifyMultiCause(Conference* conference,
                                                          const MultimediaRejectNotify& notify) {
  if (!conference) return;
  if (conference->isMultiPersonStyle()) {
    conference->disconnectCause = notify.reason == 4 ? 13 : 19;
  } else {
    setConfRejectNotifyDoubleCause(*conference, notify);
  }
}

// The telephone check comes first, since its codes mean nothing to the mapping below. A "pstn"
// rejection with 3001 and a cnDis text gives 72; the same code without the text ends as 0.
void ZelkConferenceService::setConfRejectNotifyDoubleCause(Conference& conference,
                                                           const MultimediaRejectNotify& notify) {
  if (isPstnError(notify.plat, notify.reason) && notify.cnDis) {
    conference.disconnectCause = 72;
    return;
  }
  conference.disconnectCause = notify.reason == 1 ? 4 : notify.reason == 4 ? 8 : 0;
}

// The value 301 also serves as a mark: setRejectReport and setRejectDoubleNotifyReport read it to
// tell a rejection by the user's other client from a remote one. It has to be set before they run.
void ZelkConferenceService::setConfRejectCauseFromMyOtherClient(Conference* conference) {
  if (conference) conference->disconnectCause = 301;
}

void ZelkConferenceService::setConfManageNotifyCancelCallMeCause(Conference* conference) {
  if (conference) conference->disconnectCause = 6;
}

void ZelkConferenceService::setConfManageNotifyRemoveMeCause(Conference* conference) {
  if (conference) conference->disconnectCause = 1;
}

// Applies to a create notify of the user's own, and only while the conference waits for its host
// to join. A notify without an inviter, or with an inviter on "mac", leaves the cause alone.
void ZelkConferenceService::setConfCreateNotifyCause(Conference* conference,
                                                     const IncomingNotify& notify) {
  if (!conference || !notify.isSelfCreateNotify() || !notify.inviter) return;
  if (notify.inviter->plat == "mac") return;
  if (conference->clientStatus() == ConfClientStatus::waitingMasterJoin)
    conference->disconnectCause = 79;
}

// Both ends of the range count, so 3000 and 4000 pass and 2999 does not. A missing code is taken
// as 0 and fails, as does a missing platform.
bool ZelkConferenceService::isPstnError(const std::optional<std::string>& plat,
                                        std::optional<int64_t> code) {
  const int64_t c = code.value_or(0);
  return plat && *plat == "pstn" && c >= 3000 && c <= 4000;
}

// Translates the engine's reason into a hang-up reason, sets the cause from it and then writes the
// trace report. That order matters, because hangupReport copies disconnectCause into the report
// for several reasons.
void ZelkConferenceService::setConfCallStateErrorCause(Conference* conference,
                                                       ZelkTeklCallStateReasonType reason) {
  if (!conference) return;
  using R = ZelkTeklCallStateReasonType;
  const std::string message = "sdk disconnected: sdkCallStateReason = " + toString(reason);
  switch (reason) {
    case R::success:
    case R::busy:
    case R::reject:
    case R::cancel:
    case R::rejected: {
      // A two-person call uses reason 3, which becomes cause 2; other calls use reason 1, which
      // becomes cause 1.
      const int64_t value = conference->isDoubleCall() ? 3 : 1;
      setConfHangupCause(conference, value);
      hangupReport(value, -1, std::nullopt);
      return;
    }
    case R::openAudioDeviceFailed:
    case R::startAudioEngineFailed:
    case R::deviceCaptureError:
      setConfHangupCause(conference, 14);
      hangupReport(14, -1, message);
      return;
    case R::timeOut:
      setConfHangupCause(conference, 12);
      hangupReport(14, 3, message);
      return;
    case R::audioCapDeviceNoPermit:
      // Reason 19 becomes cause 54, and hangupReport then reports 54 when this conference is the
      // current one.
      setConfHangupCause(conference, 19);
      hangupReport(19, -1, std::nullopt);
      return;
    case R::kickByOthers:
      setConfHangupCause(conference, 15);
      hangupReport(15, 15, "hangup kick out by admin");
      return;
    case R::cancelBySelf:
      setConfHangupCause(conference, 20);
      hangupReport(20, 16, "Other devices kick out");
      return;
    default:
      // Reasons without a case of their own end as cause 12. The report gets category 11 with the
      // engine's own number as the code and the message as its text.
      setConfHangupCause(conference, 17);
      hangupReport(17, reasonValue(reason), message);
      return;
  }
}
