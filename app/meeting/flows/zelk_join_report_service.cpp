// The trace report of a conference, filled at each event of its life and
// uploaded once at its end. The later write wins: the last event before the
// end decides the end category, its code and its text.

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "platform/engine/uncaught_errors.h"

namespace {

int64_t nowMs() { return engine::now(); }

}  // namespace

// Chooses the end category from the hang-up reason: 11 for an engine hang-up, 13 for a telephone
// interruption, 18 for another platform taking over, 12 for the rest. It works on currentConf, so
// it has to run while the conference is still current.
void ZelkConferenceService::hangupReport(int64_t reason, int64_t sdkReason,
                                         std::optional<std::string> text) {
  if (!currentConf) return;
  Conference& c = *currentConf;
  VoipTraceReport& r = c.traceReport;
  // An sdkReason of -1 means that the engine gave none. Reason 17 with sdkReason 5 reports 5;
  // reason 13 with -1 reports 13.
  const int64_t code = sdkReason == -1 ? reason : sdkReason;
  // Used for the engine and local hang-ups. The other two branches leave the audio fields as they
  // were.
  auto copyAudio = [&] {
    r.audioMediaStatus = c.audioMediaStatus;
    r.audioMediaTimestamp = c.audioMediaStatusTime;
  };
  // Without a text, or with an empty one, reason 12 is reported as "sdk hangup,reason is 12".
  if (reason == 12 || reason == 17 || reason == 18) {
    copyAudio();
    r.setDcrInfo(11, code,
                 text && !text->empty() ? *text
                                        : "sdk hangup,reason is " + std::to_string(reason));
  } else if (reason == 6 || reason == 13) {
    r.interruptType = reason == 6 ? ConferenceInterruptType::system
                                  : ConferenceInterruptType::noSystem;
    r.setDcrInfo(13, code, sdkReason == -1 ? "pstn hangup" : text.value_or(""));
  } else if (reason == 20) {
    // Code and text are fixed for this reason; the sdkReason and text passed in are not used.
    r.setDcrInfo(18, 303, "Other platform kick out");
  } else {
    copyAudio();
    // Reports the cause stored on the conference, not the reason passed in, so the caller must
    // have set the cause first. After setConfHangupCause with reason 7, the reported code is 101.
    r.setDcrInfo(12, c.disconnectCause,
                 reason == 7 ? "local hangup multi only one" : "local hangup");
  }
}

// Sets the cause and the trace entry together for a call the user's side turns down. Type 3 and
// the default share cause 3 but differ in category, 19 for a call already going on and 6 for a
// plain rejection.
void ZelkConferenceService::rejectReport(int64_t type) {
  if (!currentConf) return;
  Conference& c = *currentConf;
  switch (type) {
    case 2:
      c.disconnectCause = 15;
      c.traceReport.interruptType = ConferenceInterruptType::system;
      c.traceReport.setDcrInfo(13, 15, "pstn reject");
      break;
    case 3:
      c.disconnectCause = 3;
      c.traceReport.setDcrInfo(19, 3, "another voip is going,reject this call");
      break;
    case 4:
      // Type 4, used by the incoming time-out, changes the cause and leaves the trace entry as
      // last written.
      c.disconnectCause = 9;
      break;
    case 14:
      c.disconnectCause = 78;
      c.traceReport.setDcrInfo(6, 3, "sync confkey fail");
      break;
    default:
      c.disconnectCause = 3;
      c.traceReport.setDcrInfo(6, 3, "local reject");
      break;
  }
}

// Besides the engine's code, a fixed joinRcode is stored. It counts as a join answer, so
// uploadCallReport does not hold the report back.
void ZelkConferenceService::setCallSdkErrorReport(std::optional<int64_t> code) {
  if (!currentConf) return;
  currentConf->disconnectCause = 76;
  currentConf->traceReport.setDcrInfo(15, code.value_or(0), "sdk accept/join error");
  currentConf->traceReport.joinRcode = 10001;
}

// A reply without a code is recorded as 0.
void ZelkConferenceService::setJoinCodeReport(const BaseWrapperResponse& reply) {
  if (!currentConf) return;
  currentConf->traceReport.joinTime = nowMs();
  currentConf->traceReport.joinRcode = reply.code.value_or(0);
}

// For a join, startTime is taken before the answer is known and joinTime when the reply arrives.
// For a create, startTime comes from setCreateSuccessReport.
void ZelkConferenceService::setBeforeJoinReport(Conference& conference) {
  conference.traceReport.joinType = 2;
  conference.traceReport.startTime = nowMs();
}

void ZelkConferenceService::setLeaveNotifyReport() {
  if (currentConf) currentConf->traceReport.setDcrInfo(18, 1, "trans_current_client");
}

// Other states leave the cause alone. The value 78 is the same one that rejectReport sets for a
// failed key sync.
void ZelkConferenceService::setSyncKeyDisconnectStateImp(int64_t state) {
  if (currentConf && state == 465) currentConf->disconnectCause = 78;
}

void ZelkConferenceService::setCancelCntReport() {
  if (currentConf) ++currentConf->traceReport.cancelAddCount;
}

// The telephone error is tested first, so its own code and text win even if the cause is already
// 301. Next comes a rejection by the user's other client, and what remains counts as remote.
void ZelkConferenceService::setRejectReport(const MultimediaRejectNotify& notify) {
  if (!currentConf) return;
  Conference& c = *currentConf;
  if (isPstnError(notify.plat, notify.reason)) {
    c.traceReport.setDcrInfo(6, notify.reason, notify.cnDis.value_or(""));
  } else if (c.disconnectCause == 301) {
    c.traceReport.setDcrInfo(17, 301, "other client reject.");
  } else {
    c.traceReport.setDcrInfo(6, 4, "remote reject");
  }
}

// Takes the conference as a parameter, so the report can be filled and sent even when that
// conference is not current. The entry is written before the upload starts, and the shared pointer
// keeps the conference alive while the upload runs.
void ZelkConferenceService::setOtherClientJoinNotify(
    const std::shared_ptr<Conference>& conference) {
  if (!conference) return;
  conference->traceReport.setDcrInfo(17, 302, "other client accept.");
  engine::detach(uploadCallReport(conference));
}

void ZelkConferenceService::setLeaveAllMemberReport(const std::shared_ptr<Conference>& conference) {
  if (!conference) return;
  conference->traceReport.setDcrInfo(12, 73, "All member leave");
  conference->disconnectCause = 73;
  engine::detach(uploadCallReport(conference));
}

// Sets the cause itself, so it does not depend on setConfRejectCauseFromMyOtherClient having run.
void ZelkConferenceService::setRejectSelfOthterReport(
    const std::shared_ptr<Conference>& conference) {
  if (!conference) return;
  conference->disconnectCause = 301;
  conference->traceReport.setDcrInfo(17, 301, "other client reject.");
  engine::detach(uploadCallReport(conference));
}

// Changes the trace entry alone; a cause set earlier stays on the conference.
void ZelkConferenceService::setLeaveDoubleReport(const std::shared_ptr<Conference>& conference) {
  if (!conference) return;
  conference->traceReport.setDcrInfo(12, 2, "leave_notify remote hungup");
  engine::detach(uploadCallReport(conference));
}

void ZelkConferenceService::setKickOutSelfReport(Conference& conference) {
  conference.traceReport.setDcrInfo(18, 303, "Other platform kickout");
}

// Types other than 1, 3 and 6 leave the entry as it was.
void ZelkConferenceService::setCancelNotify(Conference& conference, int64_t type) {
  if (type == 3) {
    conference.traceReport.setDcrInfo(12, 14, "huangUp all");
  } else if (type == 1 || type == 6) {
    conference.traceReport.setDcrInfo(7, 6, "remote cancel");
  }
}

void ZelkConferenceService::setCancelNotifyReport(Conference& conference) {
  conference.traceReport.setDcrInfo(7, 5, "local canceled");
}

// Unlike setRejectReport, this works on the conference passed in and also settles the cause, 4 for
// a remote rejection.
void ZelkConferenceService::setRejectDoubleNotifyReport(Conference& conference) {
  // A rejection by the user's other client, recorded before, keeps its cause.
  if (conference.disconnectCause == 301) {
    conference.traceReport.setDcrInfo(17, 301, "other client reject.");
  } else {
    conference.disconnectCause = 4;
    conference.traceReport.setDcrInfo(6, 4, "remote reject");
  }
}

// Completes the report from the conference's final state and sends it. The pointer is taken by
// value because the coroutine may outlive its caller, and the references c and r stay valid only
// as long as the conference does.
QCoro::Task<void> ZelkConferenceService::uploadCallReport(std::shared_ptr<Conference> conference) {
  if (!conference) co_return;
  Conference& c = *conference;
  VoipTraceReport& r = c.traceReport;
  r.cid = c.cid;
  r.entrance = wireInt(c.entry);
  // The duration is cut to whole thousands, so 59999 gives 59.
  r.callDuration = c.getCallDuration() / 1000;
  r.encrypt = c.encrypt ? 1 : 0;
  r.isCaller = c.selfIsCaller() ? 1 : 2;
  // Written on each call that has a conference, even one that then stops for lack of an answer, so
  // a later call replaces it with a newer time.
  r.exitTime = nowMs();
  r.addStatusFixInfo2Report(c.statusSeqCache);
  r.addProtectedSceneCount2Report(c.statusSeqCache);
  const auto net = c.networkStatus();
  // An unknown network status leaves the field empty and is not reported as a grade.
  r.netGrade = net ? std::optional<int64_t>(wireInt(*net)) : std::nullopt;
  r.setMeetingSource(c.meetingSource.value_or(MeetingSource::instant));
  r.entryMediaType = wireValue(c.entryMediaType());
  // A report that cannot go out yet (no join or create answer) stays open.
  if (!r.joinRcode && !r.createRcode) co_return;
  co_await r.report();
}
