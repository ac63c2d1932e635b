// The trace report's entries for starting a conference and for being called:
// the create time, the create reply's code and the causes of a refused or
// timed-out create.
#include <utility>

#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"

namespace {

// One known create error. The code is compared with the reply's errorCode and then serves as both
// the disconnect cause and the reported code; dcr is the end category passed to setDcrInfo.
struct CreateError {
  int64_t code;
  const char* name;
  int64_t dcr;
  // The two flags say for which kind of conference the row is valid. A code that matches but lacks
  // the flag for the reply's kind is skipped.
  bool multi;
  bool twoParty;
};

constexpr CreateError kCreateErrors[] = {
    {51, "RESPONSE_PROTOCOL_ERROR", 4, true, true},
    {53, "RESPONSE_ERROR_EXCEED_MEMBER", 4, true, false},
    {55, "RESPONSE_ERROR_LOGIC_PRO_FAIL", 4, true, true},
    {56, "RESPONSE_ERROR_ALL_FAIL", 4, true, true},
    {57, "RESPONSE_NO_PHONE_NUMBER", 4, false, true},
    {58, "RESPONSE_NUMBER_ERROR", 4, false, true},
    {59, "RESPONSE_NUMBER_FORBIDDEN_DAIL", 4, false, true},
    {60, "RESPONSE_NUMBER_FORBIDDEN_INTERNATIONAL", 4, false, true},
    {61, "RESPONSE_FORBIDDEN_CREATE", 4, true, true},
    {63, "RESPONSE_SERVER_TIMEOUT", 5, true, true},
    {64, "RESPONSE_VOICE_SERVER_ERROR", 5, true, true},
    {65, "RESPONSE_SERVER_ERROR", 5, true, true},
    {66, "RESPONSE_CONNECT_VOICE_SERVER_ERROR", 5, true, true},
    {67, "RESPONSE_ACCESS_REDIS_ERROR", 5, true, true},
    {68, "RESPONSE_ERROR_UNKNOWN", 5, true, true},
    {70, "RESPONSE_LOW_VERSION", 4, true, true},
};

constexpr char kReportTag[] = "JoinReportService";

}  // namespace

// joinType records how the user came to the conference: 1 here for creating, 2 for being called, 4
// for being added by a member.
void ZelkConferenceService::setBeforeCreateReport(Conference* conference) {
  if (!conference) return;
  conference->traceReport.createTime = engine::now();
  conference->traceReport.joinType = 1;
}

// createRcode is one of the two answers that uploadCallReport looks for before it sends the
// report.
void ZelkConferenceService::setCreateSuccessReport(const CreateConferenceResponse& reply) {
  if (!currentConf) return;
  currentConf->traceReport.joinType = 1;
  currentConf->traceReport.startTime = engine::now();
  currentConf->traceReport.createRcode = reply.code;
}

// Looks up the reply's error code in kCreateErrors for the reply's kind of conference. A kind that
// is neither two-party nor multi is logged and leaves the report unchanged.
void ZelkConferenceService::setCreateFailedReport(const CreateConferenceResponse& reply) {
  if (!currentConf) return;
  const bool twoParty = reply.confType == ConferenceCallType::double_;
  if (!twoParty && reply.confType != ConferenceCallType::multi) {
    MeetingLog::error(kReportTag, MeetingContext::normal,
                      "invalid ConfType: " + enumText(reply.confType));
    return;
  }
  MeetingLog::info(kReportTag, MeetingContext::create,
                   twoParty ? std::string("onCreateConferenceResponseDouble")
                            : "onCreateConferenceResponseMulti " +
                                  std::to_string(reply.memberList ? reply.memberList->size() : 0));
  // Code 57 in a two-party reply sets cause 57 and category 4 with the text "create double conf
  // response error: RESPONSE_NO_PHONE_NUMBER". The same code in a multi reply matches no row, so
  // cause and report stay as they were.
  for (const auto& e : kCreateErrors) {
    if (e.code != reply.errorCode || !(twoParty ? e.twoParty : e.multi)) continue;
    currentConf->disconnectCause = e.code;
    currentConf->traceReport.setDcrInfo(
        e.dcr, e.code,
        std::string(twoParty ? "create double conf response error: "
                             : "create multi conf response error: ") +
            e.name);
    return;
  }
}

// The cause is 74 whatever the engine returned; the engine's code goes into the report, with 0
// when there is none.
void ZelkConferenceService::setSdkMakeCallFailedReport(std::optional<int64_t> code) {
  if (!currentConf) return;
  currentConf->disconnectCause = 74;
  currentConf->traceReport.setDcrInfo(15, code.value_or(0), "sdk makeCall error");
}

void ZelkConferenceService::setCreateNotifyCalleeReport(Conference& conference) {
  conference.traceReport.joinType = 2;
  conference.traceReport.createTime = engine::now();
}

// If the user is added to the conference that is already current, this overwrites the joinType
// recorded earlier.
void ZelkConferenceService::setAddMemberNotifyReport(Conference& conference) {
  conference.traceReport.joinType = 4;
}

// Writes the trace entry and leaves disconnectCause alone.
void ZelkConferenceService::createTimeOut() {
  if (!currentConf) return;
  currentConf->traceReport.setDcrInfo(1, 7, "create timeout");
}

// The category depends on the client status at the time of the call, 9 while redirecting to PSTN
// and 8 otherwise. It must therefore run before that status is changed.
void ZelkConferenceService::remoteNoJoinTimeout() {
  if (!currentConf) return;
  const bool pstn = currentConf->clientStatus() == ConfClientStatus::redirectingPstn;
  currentConf->traceReport.setDcrInfo(pstn ? 9 : 8, 8, pstn ? "pstn no join" : "voip no join");
}
