// How a conference ended: the disconnect causes of each event, the trace
// report's end category, code and text, and the end text the window shows.
#include "app/l10n/s.h"
#include "app/meeting/channels/tests/signalling_test_support.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

// Gives a case one conference with cid 99, held here and also installed as the service's current
// one. Some calls under test take the conference as an argument, while others, such as
// setCancelCntReport, take none and work on currentConf. Both pointers must therefore name the
// same object for checks on conf to see the effect; a case that replaces one for such calls has to
// replace the other.
class ReportsTest : public MeetingWorldTest {
 protected:
  ReportsTest() {
    conf = std::make_shared<Conference>();
    conf->cid = 99;
    service().currentConf = conf;
  }
  // Shared ownership keeps the conference alive for checks made after a case clears currentConf.
  std::shared_ptr<Conference> conf;
};

TEST_F(ReportsTest, HangUpRejectAndCancelReasonsMapToTheirCauses) {
  // Pairs of hang-up reason and expected cause. Several reasons can share a cause (12, 17 and 18
  // all give 12), so a reason can't be recovered from the cause.
  const std::vector<std::pair<int64_t, int64_t>> hangup = {
      {2, 2}, {3, 2}, {6, 20}, {7, 101}, {12, 12}, {17, 12}, {18, 12},
      {13, 16}, {19, 54}, {20, 303}, {1, 1}, {14, 1}};
  for (auto [reason, cause] : hangup) {
    service().setConfHangupCause(conf.get(), reason);
    EXPECT_EQ(conf->disconnectCause, cause) << reason;
  }
  // A hang-up that carries no reason ends with cause 1, the same as reason 1.
  service().setConfHangupCause(conf.get(), std::nullopt);
  EXPECT_EQ(conf->disconnectCause, 1);
  // Reasons are numbered per event: 7 gives cause 0 for a reject but 101 for a hang-up, so the
  // tables can't be merged.
  for (auto [reason, cause] : std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {4, 9}, {7, 0}}) {
    service().setConfRejectCause(conf.get(), reason);
    EXPECT_EQ(conf->disconnectCause, cause) << reason;
  }
  // Reason 1 gives cause 5 here, not 1 as for a hang-up or a reject, and 77 gives that same 5.
  const std::vector<std::pair<int64_t, int64_t>> cancel = {
      {1, 5}, {2, 13}, {3, 1401}, {8, 12}, {9, 16}, {14, 19}, {77, 5}};
  for (auto [reason, cause] : cancel) {
    service().setConfCancelCause(*conf, reason);
    EXPECT_EQ(conf->disconnectCause, cause) << reason;
  }
}

TEST_F(ReportsTest, AJoinFailureKeepsItsCodeAsCauseOnlyForTheServicesOwnCodes) {
  // The code 52 is recorded in joinRcode, yet the cause stays at -1, the value a conference starts
  // with. This has to run before the 77 below, which replaces that -1.
  service().setConfJoinFailCause(conf.get(), 52);
  EXPECT_EQ(conf->traceReport.joinRcode, 52);
  EXPECT_EQ(conf->disconnectCause, -1);
  service().setConfJoinFailCause(conf.get(), 77);
  EXPECT_EQ(conf->disconnectCause, 77);
}

// The manage notify's causes, the refused key sync and the cancelled-add
// count; none of them needs more than the conference.
TEST_F(ReportsTest, ManageKeySyncAndCancelCountEntries) {
  service().setConfManageNotifyCancelCallMeCause(conf.get());
  EXPECT_EQ(conf->disconnectCause, 6);
  service().setConfManageNotifyRemoveMeCause(conf.get());
  EXPECT_EQ(conf->disconnectCause, 1);
  // 464 must leave the cause alone, so the 1 is still the one set by the remove-me call. 465 is
  // the code that changes it, to 78.
  service().setSyncKeyDisconnectStateImp(464);
  EXPECT_EQ(conf->disconnectCause, 1);
  service().setSyncKeyDisconnectStateImp(465);
  EXPECT_EQ(conf->disconnectCause, 78);
  service().setCancelCntReport();
  service().setCancelCntReport();
  EXPECT_EQ(conf->traceReport.cancelAddCount, 2);

  // With no current conference, and with null passed in, the calls must return without touching
  // anything. The fixture still holds the old conference, so its cause of 78 and count of 2 show
  // that the second 465 and the third cancel did not reach it.
  service().currentConf = nullptr;
  service().setConfManageNotifyCancelCallMeCause(nullptr);
  service().setConfManageNotifyRemoveMeCause(nullptr);
  service().setSyncKeyDisconnectStateImp(465);
  service().setCancelCntReport();
  EXPECT_EQ(conf->disconnectCause, 78);
  EXPECT_EQ(conf->traceReport.cancelAddCount, 2);
}

TEST_F(ReportsTest, APstnRejectWithATextGivesCause72UpToCode4000) {
  // 4000 is the last reason that gives 72. The same conference goes through the rows in order, so
  // 4001 must actively replace the 72 left by the row before with 0.
  for (auto [reason, cause] : std::vector<std::pair<int64_t, int64_t>>{{3500, 72}, {4000, 72}, {4001, 0}}) {
    MultimediaRejectNotify notify(signal(
        "reject_notify", HeadMap({{"cid", "99"}, {"uid", "5"}, {"plat", "pstn"},
                                  {"reason", std::to_string(reason)}, {"cn_dis", "busy line"}})));
    service().setConfRejectNotifyDoubleCause(*conf, notify);
    EXPECT_EQ(conf->disconnectCause, cause) << reason;
    // The report's message is the notify's cn_dis text, not a text derived from the cause.
    service().setRejectReport(notify);
    if (cause == 72) EXPECT_EQ(conf->traceReport.dcrMsg, "busy line");
  }
}

TEST_F(ReportsTest, RtcEndsAreLocalHangUpsWithTheirCauses) {
  // For the local ends, dcrCode repeats the disconnect cause while dcr is a separate category.
  // Both are 12 for a time-out, but cancelBySelf shows the difference: category 18, code 303.
  service().setConfCallStateErrorCause(conf.get(), ZelkTeklCallStateReasonType::timeOut);
  EXPECT_EQ(conf->disconnectCause, 12);
  EXPECT_EQ(conf->traceReport.dcr, 12);
  EXPECT_EQ(conf->traceReport.dcrCode, 12);
  EXPECT_EQ(conf->traceReport.dcrMsg, "local hangup");
  service().setConfCallStateErrorCause(conf.get(), ZelkTeklCallStateReasonType::openAudioDeviceFailed);
  EXPECT_EQ(conf->disconnectCause, 1);
  EXPECT_EQ(conf->traceReport.dcrCode, 1);
  service().setConfCallStateErrorCause(conf.get(), ZelkTeklCallStateReasonType::kickByOthers);
  EXPECT_EQ(conf->disconnectCause, 1);
  EXPECT_EQ(conf->traceReport.dcrMsg, "local hangup");
  service().setConfCallStateErrorCause(conf.get(), ZelkTeklCallStateReasonType::cancelBySelf);
  EXPECT_EQ(conf->disconnectCause, 303);
  EXPECT_EQ(conf->traceReport.dcr, 18);
  EXPECT_EQ(conf->traceReport.dcrCode, 303);
  // Here dcrCode stops following the cause: the cause is 12, as for a time-out, but the category
  // is 11 and the code is the engine's 6. Only the trace report tells the two ends apart.
  service().setConfCallStateErrorCause(conf.get(), ZelkTeklCallStateReasonType::networkFailed);
  EXPECT_EQ(conf->disconnectCause, 12);
  EXPECT_EQ(conf->traceReport.dcr, 11);
  EXPECT_EQ(conf->traceReport.dcrCode, 6);
  EXPECT_EQ(conf->traceReport.dcrMsg,
            "sdk disconnected: sdkCallStateReason = ZelkTeklCallStateReasonType.networkFailed");
}

TEST_F(ReportsTest, OtherRtcEndsReportTheEnginesOwnReasonCode) {
  // The engine's codes, which leave gaps (18, 19, 22, 26 to 99).
  const std::pair<ZelkTeklCallStateReasonType, int64_t> cases[] = {
      {ZelkTeklCallStateReasonType::networkFailed, 6},
      {ZelkTeklCallStateReasonType::mediaTimeout, 14},
      {ZelkTeklCallStateReasonType::startVideoEngineFailed, 20},
      {ZelkTeklCallStateReasonType::setVideoDeviceFailed, 21},
      {ZelkTeklCallStateReasonType::setVideoRenderFailed, 23},
      {ZelkTeklCallStateReasonType::setVideoChannelFailed, 24},
      {ZelkTeklCallStateReasonType::outOfMemory, 25},
      {ZelkTeklCallStateReasonType::unknow, 100},
  };
  // These reasons share cause 12 and category 11, so the code is what distinguishes them in the
  // numbers checked here.
  for (const auto& [reason, code] : cases) {
    SCOPED_TRACE(code);
    service().setConfCallStateErrorCause(conf.get(), reason);
    EXPECT_EQ(conf->disconnectCause, 12);
    EXPECT_EQ(conf->traceReport.dcr, 11);
    EXPECT_EQ(conf->traceReport.dcrCode, code);
  }
}

TEST_F(ReportsTest, TheEndTextFollowsTheCause) {
  const S s;
  auto inviter = ConferenceMember::create(kAlice, std::nullopt, "Alice");
  conf->inviter = inviter;
  // Each row holds the cause, the client status before the end, and the expected text. The status
  // decides for cause 5: onGoing gives the released-conference text, connecting the
  // cancelled-caller one. Causes 2 and -1 have no text and give an empty string.
  const std::vector<std::tuple<int64_t, std::optional<ConfClientStatus>, std::string>> cases = {
      {1, std::nullopt, s.video_conf_self_leave_conf()},
      {3, std::nullopt, s.video_conf_voice_incoming_call_reject_v2()},
      {5, ConfClientStatus::onGoing, s.video_conf_error_join_conf_fail_conf_release()},
      {5, ConfClientStatus::connecting, s.video_conf_double_cancelled_caller()},
      {6, std::nullopt, s.video_conf_remote_cancel_with_name(inviter->_getShowName())},
      {18, std::nullopt, s.video_conf_remote_cancelall_with_name(inviter->_getShowName())},
      {12, std::nullopt, s.video_conf_media_stop_leave_active()},
      {73, std::nullopt, s.video_conf_voice_pstn_redirect_over()},
      {301, std::nullopt, s.video_conf_local_other_client_reject()},
      {302, std::nullopt, s.video_conf_local_other_client_accept()},
      {303, std::nullopt, s.video_conf_error_join_conf_fail_conf_release()},
      {1401, std::nullopt, s.video_conf_self_end_conf()},
      {2, std::nullopt, ""},
      {-1, std::nullopt, ""},
  };
  for (const auto& [cause, before, text] : cases) {
    EXPECT_EQ(ZelkConferenceService::endText(cause, before, conf.get()), text) << cause;
  }
  // Cause 6 normally names the inviter; without one it must fall back to the text that has no
  // name.
  conf->inviter = nullptr;
  EXPECT_EQ(ZelkConferenceService::endText(6, std::nullopt, conf.get()), s.video_conf_remote_cancel());
}

// A refused create takes the cause of its error code where the table names
// it for the call's kind; a kind that is neither is only logged.
TEST_F(ReportsTest, ARefusedCreateTakesTheCauseOfItsKindsTable) {
  struct Row {
    ConferenceCallType type;
    int64_t errorCode;
    int64_t cause;
    int64_t dcr;
    std::string message;
  };
  // The same code can be known for one kind and not for another: 53 counts for multi only, 57 for
  // double_ only. Rows with cause -1, dcr 0 and an empty message expect the conference to stay as
  // it was created. Code 68 falls in category 5, where 53 and 57 fall in 4.
  const std::vector<Row> rows = {
      {ConferenceCallType::multi, 53, 53, 4,
       "create multi conf response error: RESPONSE_ERROR_EXCEED_MEMBER"},
      {ConferenceCallType::double_, 53, -1, 0, ""},
      {ConferenceCallType::double_, 57, 57, 4,
       "create double conf response error: RESPONSE_NO_PHONE_NUMBER"},
      {ConferenceCallType::multi, 57, -1, 0, ""},
      {ConferenceCallType::double_, 68, 68, 5,
       "create double conf response error: RESPONSE_ERROR_UNKNOWN"},
      {ConferenceCallType::double2multi, 63, -1, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(wireValue(row.type) + " " + std::to_string(row.errorCode));
    // A new conference for each row, because the 53 left by the first row would otherwise still be
    // there when the second expects -1. setCreateFailedReport gets only the reply, so the new
    // conference must also be made current.
    conf = std::make_shared<Conference>();
    service().currentConf = conf;
    CreateConferenceResponse reply{MultiMediaCreateResponse{}};
    reply.confType = row.type;
    reply.errorCode = row.errorCode;
    service().setCreateFailedReport(reply);
    EXPECT_EQ(conf->disconnectCause, row.cause);
    EXPECT_EQ(conf->traceReport.dcr, row.dcr);
    EXPECT_EQ(conf->traceReport.dcrMsg, row.message);
  }
  EXPECT_TRUE(logged("e [JoinReportService] [VideoConf][normal]invalid ConfType: "
                     "ConferenceCallType.double2multi"));
}

TEST_F(ReportsTest, ACallThatNeverGotAReplyIsNotUploadedAndALaterEndGoesOutAgain) {
  run(service().uploadCallReport(conf));
  EXPECT_TRUE(host.sentMessages("event_log_upload").empty());
  // A recorded join code is what lets the upload through. The case sets no cid on the trace
  // report, so the 99 checked below is filled in from the conference along the way.
  conf->traceReport.joinRcode = 200;
  run(service().uploadCallReport(conf));
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("event_log_upload").size(), 1u);
  EXPECT_EQ(conf->traceReport.cid, 99);
  EXPECT_EQ(conf->traceReport.isCaller, 2);
  // Reported again by a later end: it goes out again, with that end.
  conf->traceReport.setDcrInfo(6, 4, "remote reject");
  run(service().uploadCallReport(conf));
  clock.runUntilIdle();
  const auto uploads = host.sentMessages("event_log_upload");
  ASSERT_EQ(uploads.size(), 2u);
  // The message's params are JSON text with the report under "info". The second upload must carry
  // the reject set after the first one.
  EXPECT_EQ(Json::parse(*uploads[1].params).at("info").at("dcr_msg"), "remote reject");
}

TEST_F(ReportsTest, ACreateNotifyOfTheUsersOwnOtherClientWhileWaitingForTheHostGives79) {
  auto inviter = [](std::optional<std::string> plat) {
    auto m = ConferenceMember::create(kAlice, std::nullopt, "Alice");
    m->plat = std::move(plat);
    return m;
  };
  struct Row {
    std::string name;
    IncomingNotify notify;
    ConfClientStatus status;
    int64_t cause;
  };
  // Cause 79 needs four things at once: an inviter, the user as creator, a platform other than
  // this client's, and the waitingMasterJoin status. A missing platform counts as another one.
  // Each row expecting -1 breaks exactly one of these conditions.
  const std::vector<Row> rows = {
      {"created by the user elsewhere", {inviter("android"), kSelf}, ConfClientStatus::waitingMasterJoin,
       79},
      {"an inviter without a platform", {inviter(std::nullopt), kSelf},
       ConfClientStatus::waitingMasterJoin, 79},
      {"created on this kind of client", {inviter("mac"), kSelf},
       ConfClientStatus::waitingMasterJoin, -1},
      {"not waiting for the host", {inviter("android"), kSelf}, ConfClientStatus::incoming, -1},
      {"created by someone else", {inviter("android"), kAlice},
       ConfClientStatus::waitingMasterJoin, -1},
      // Rebuilt from the service's record: no creator, never the user's own.
      {"rebuilt from a server record", {inviter("android"), 0}, ConfClientStatus::waitingMasterJoin,
       -1},
      {"no inviter", {nullptr, kSelf}, ConfClientStatus::waitingMasterJoin, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The conference is handed to the call directly, so it need not be the current one. Being new,
    // it starts at -1, which is what the rows without a match must keep.
    auto c = std::make_shared<Conference>();
    c->setClientStatus(row.status);
    service().setConfCreateNotifyCause(c.get(), row.notify);
    EXPECT_EQ(c->disconnectCause, row.cause);
  }
  // Ties the hand-built row with creator 0 to the real conversion: a notify made from a server
  // record keeps the inviter but does not count as created by the user.
  ServerConference server;
  server.inviter = inviter("android");
  const IncomingNotify rebuilt = CreateConferenceNotify::createConferenceNotify(server);
  EXPECT_EQ(rebuilt.inviter, server.inviter);
  EXPECT_FALSE(rebuilt.isSelfCreateNotify());
}

}  // namespace
