// Starting a call against the scenario world and the RTC stand-in: the
// create request and its reply, the RTC call, the callee joining, and the
// refusals of the create (the meeting already on, another conference, a
// reply after the user hung up), checked by the traffic the engine sends
// and the state it reaches. Time moves in small steps, since the call's
// time-outs would fire if the clock ran until idle.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"

namespace {

using namespace meeting_testing;

QCoro::Task<bool> granted() { co_return true; }

class StartConferenceTest : public MeetingWorldTest {
 protected:
  StartConferenceTest() {
    service().microphonePermission = granted;
    service().cameraPermission = granted;
    VoipConfig::dualVoipOutcomingTimeout = 30;
    VoipConfig::multiVoipOutcomingTimeout = 60;
  }

  void start(std::shared_ptr<Conference> c) {
    engine::detach(service().startConference(std::move(c)));
    step();
  }
  void step(int64_t ms = 50) { clock.advance(ms); }
  // The user's organisation is authenticated and the user may call phones.
  void allowPhoneCalls() {
    User me = *directory.current_;
    me.corpAuthed = true;
    me.allowPstn = true;
    directory.current_ = me;
  }  // A call to Alice with Bob, who has a phone, also rung; the host answers
  // every online-status question with `online` and counts them in `asked`.
  std::shared_ptr<Conference> callWithBobOnline(Json online, int& asked) {
    world.addUser(kBob, "Bob").phone = "13900000003";
    host.answer(kMeetingToHostWithResponse,
                [&asked, online](const Value& message) -> std::optional<Value> {
                  const auto& args = message.as<EncodableList>();
                  if (args[0] != EncodableValue("query_mobile_client_online_status"))
                    return EncodableValue(EncodableList{EncodableValue()});
                  ++asked;
                  return EncodableValue(EncodableList{toEncodable(Json{{"info", online}})});
                });
    auto call = callToAlice();
    auto bob = ConferenceMember::create(kBob, std::nullopt, "Bob");
    call->allMembersMap.put(kBob, bob);
    call->notJoinedMembers.push_back(bob);
    return call;
  }

  // The meeting of the world, joined and running.
  std::shared_ptr<Conference> joinRunningMeeting() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    step();
    engine::detach(service().joinConference(meetingRecord()));
    step(3000);
    return service().currentConf;
  }

  // A create reply as the signalling layer reads it.
  static CreateConferenceResponse reply(int64_t code, int64_t cid) {
    MultiMediaCreateResponse raw;
    raw.code = code;
    raw.cid = cid;
    raw.sid = "sid-x";
    raw.ring = 1;
    raw.mediaType = 2;
    raw.memberList.push_back(ConferenceMember::create(kAlice, std::nullopt, "Alice"));
    return CreateConferenceResponse(raw);
  }
};

TEST_F(StartConferenceTest, AnOutgoingCallConnectsWhenTheCalleeJoins) {
  auto call = callToAlice();
  start(call);
  ASSERT_EQ(sentKeys(),
            (std::vector<std::string>{"multimedia:query_usrconf", "multimedia:create"}));
  const Sent& create = sent[1];
  EXPECT_EQ(create.head("media_type"), "2");
  EXPECT_EQ(create.head("meeting"), "0");
  EXPECT_EQ(create.head("ring"), "1");
  EXPECT_EQ(create.head("codec_type"), "92");
  EXPECT_NE(create.body.find("10002"), std::string::npos) << create.body;

  auto& current = *service().currentConf;
  ASSERT_EQ(&current, call.get());
  EXPECT_GT(current.cid, 0);
  EXPECT_EQ(current.clientStatus(), ConfClientStatus::connected);
  EXPECT_EQ(current.sid, world.conference(current.cid)->sid);
  EXPECT_EQ(current.ringType, ConferenceRingType::local);
  EXPECT_EQ(service().cidNeedStopRing, (std::vector<int64_t>{current.cid}));
  EXPECT_EQ(current.inviter->uid, kSelf);
  EXPECT_TRUE(current.currentMember()->isHost);
  EXPECT_EQ(current.traceReport.joinType, 1);
  EXPECT_EQ(current.traceReport.createRcode, 200);
  EXPECT_EQ(current.getMemberById(kAlice)->status(), ConfMemberStatus::waiting);
  // The caller hears the calling ring; the RTC engine calls Alice.
  ASSERT_FALSE(ring->lines.empty());
  EXPECT_NE(ring->lines[0].find("play "), std::string::npos) << ring->lines[0];
  ASSERT_EQ(rtcCount("makeCall"), 1);
  std::string makeCall;
  for (const auto& c : host.rtcCalls)
    if (c.rfind("makeCall", 0) == 0) makeCall = c;
  EXPECT_NE(makeCall.find("\"userName\":\"10002\""), std::string::npos) << makeCall;
  EXPECT_NE(makeCall.find("uid:10001\\r\\nid:0\\r\\ntype:0\\r\\n"), std::string::npos) << makeCall;
  EXPECT_TRUE(logged("sdkMakeCall success :"));

  world.join(current.cid, kAlice);
  step();
  EXPECT_EQ(current.clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(current.getMemberById(kAlice)->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().sdkCallState(current.cid),
            ZelkTeklCallStateType::connected);
  // Neither the caller time-out nor Alice's ringing timer touches the call.
  const size_t before = sent.size();
  step(90'000);
  EXPECT_EQ(current.clientStatus(), ConfClientStatus::onGoing);
  for (size_t i = before; i < sent.size(); ++i) EXPECT_NE(sent[i].key, "multimedia:cancel");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(StartConferenceTest, TheCallerTimeOutCancelsWithReason2) {
  for (const int64_t configured : {int64_t{30}, int64_t{0}}) {
    SCOPED_TRACE(configured);
    VoipConfig::dualVoipOutcomingTimeout = configured;
    // The configured time, 0 included: a 0 gives up at once.
    const int64_t expected = configured * 1000;
    sent.clear();
    auto call = callToAlice();
    const int64_t begin = clock.now();
    start(call);
    if (expected > 0) {
      ASSERT_EQ(call->clientStatus(), ConfClientStatus::connected);
      step(expected - 100);
      EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
    }
    step(200);
    // The time-out's cancel, with reason 2. With 0 it comes before the
    // conference has its cid, so nothing goes out for it; the create reply
    // that follows is cancelled as one the user hung up, with reason 1.
    std::vector<std::string> reasons;
    for (const auto& s : sent)
      if (s.key == "multimedia:cancel") reasons.push_back(s.head("reason"));
    EXPECT_EQ(reasons, std::vector<std::string>{expected > 0 ? "2" : "1"});
    EXPECT_EQ(call->disconnectCause, 8);
    EXPECT_EQ(call->traceReport.dcr, 8);
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::ended);
    EXPECT_LE(clock.now() - begin, expected + 250);
    step(5000);
  }
}

// Both waits of an unanswered call, the caller's own and the phone wait
// after a forward to the callee's phone, end it with the no-join record in
// the call report that goes out with the end.
TEST_F(StartConferenceTest, AnUnansweredCallsUploadedReportNamesTheNoJoinEnd) {
  allowPhoneCalls();
  world.addUser(kAlice, "Alice").phone = "13900000002";
  VoipConfig::pstnOutcomingTimeout = 40;
  const auto uploaded = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("event_log_upload")) {
      const Json params = Json::parse(*m.params);
      if (params.value("body_event", "") != "voip_trace_front") continue;
      const Json& info = params.at("info");
      out.push_back(info.at("dcr").get<std::string>() + "/" +
                    info.at("dcr_code").get<std::string>() + "/" +
                    info.at("dcr_msg").get<std::string>());
    }
    return out;
  };
  for (const bool forwarded : {false, true}) {
    SCOPED_TRACE(forwarded ? "forwarded to the phone" : "the caller's wait");
    const size_t before = uploaded().size();
    sent.clear();
    auto call = callToAlice();
    start(call);
    ASSERT_EQ(call->clientStatus(), ConfClientStatus::connected);
    // Alice's client rings, so nobody is forwarded on his own account.
    world.reportStatus(call->cid, kAlice, {{"status", "5"}});
    step(500);
    int64_t wait = 30'000;
    if (forwarded) {
      world.manage(call->cid, kSelf, "trans_pstn", {kAlice});
      step(500);
      wait = 40'000;
    }
    step(wait - 1'000);
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
    step(1'000);
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::ended);
    std::vector<std::string> reasons;
    for (const auto& s : sent)
      if (s.key == "multimedia:cancel") reasons.push_back(s.head("reason"));
    EXPECT_EQ(reasons, std::vector<std::string>{"2"});
    const auto reports = uploaded();
    ASSERT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back(), "8/8/voip no join");
    step(3000);
    EXPECT_EQ(call->disconnectCause, 8);
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(StartConferenceTest, AReplyAfterTheUserHungUpOnlyCancelsWithReason1AndId0) {
  auto call = callToAlice();
  call->setClientStatus(ConfClientStatus::connecting);
  service().currentConf = call;
  engine::detach(service().handleConferenceEndState(1, "hang up"));
  step(3000);
  sent.clear();
  host.rtcCalls.clear();
  service().currentConf = call;  // the ended conference, as during the end ring
  engine::detach(service()._onCreateConferenceResponse(reply(200, 4242)));
  step();
  ASSERT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:cancel"}));
  EXPECT_EQ(sent[0].head("cid"), "4242");
  EXPECT_EQ(sent[0].head("id"), "0");
  EXPECT_EQ(sent[0].head("reason"), "1");
  EXPECT_EQ(sent[0].head("sid"), "sid-x");
  EXPECT_EQ(rtcCount("makeCall"), 0);
  EXPECT_EQ(call->cid, 0);
  EXPECT_TRUE(logged("user ended the call before create response cid:4242"));
}

TEST_F(StartConferenceTest, AUserConferencesAnswerAfterTheHangUpCreatesNothing) {
  // The answer comes during the end ring (the ended call is still current)
  // or after it (the placeholder is).
  for (const int64_t answerAfter : {int64_t{100}, int64_t{4000}}) {
    SCOPED_TRACE(answerAfter);
    dropped.insert("multimedia:query_usrconf");
    sent.clear();
    host.rtcCalls.clear();
    auto call = callToAlice();
    start(call);
    ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:query_usrconf"});
    const int64_t seq = sent[0].seq;
    // The user hangs up the call that is still connecting, as the tool bar does.
    engine::detach(service().cancelConference(call));
    step(answerAfter);
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::ended);
    service::TcpPacket p;
    p.superCommand = "multimedia";
    p.command = "query_usrconf";
    p.version = "9.8";
    p.seq = seq;
    p.heads = {{"uid", std::to_string(kSelf)}};
    p.body = "<conf_set></conf_set>";
    p.code = 200;
    host.onTCPResponse(toBaseResponse(p));
    step(5000);
    EXPECT_TRUE(logged("check remote ongoing conferences: resopnese = "));
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:query_usrconf"});
    EXPECT_EQ(rtcCount("makeCall"), 0);
    EXPECT_TRUE(service().currentConf->isPlaceholderConf);
    logs.clear();
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(StartConferenceTest, TheUsersOtherConferencesDecideBetweenCreateJoinAndAsking) {
  // A meeting with Alice and Bob, as the user starts it here.
  const auto meetingWithAliceAndBob = [] {
    auto c = callToAlice();
    c->isMeeting = true;
    auto bob = ConferenceMember::create(kBob, std::nullopt, "Bob");
    c->allMembersMap.put(kBob, bob);
    c->notJoinedMembers.push_back(bob);
    return c;
  };
  // The same people already meet in the world's meeting; the user is in it
  // on the client `plat` ("" when not at all).
  int64_t meetingCid = kMeetingCid;
  const auto sameMeetingRuns = [&](const std::string& plat) {
    world.scheduleMeeting(meetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(meetingCid, kAlice);
    if (!plat.empty()) world.join(meetingCid, kSelf, plat);
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool meeting;
    std::vector<std::string> keys;
    const char* line;
    bool ended;
  };
  const std::vector<Case> cases = {
      {"no answer", [this] { dropped.insert("multimedia:query_usrconf"); }, false,
       {"multimedia:query_usrconf"}, "queryUserConf faild", true},
      {"query refused", [this] { world.setReplyCode("multimedia:query_usrconf", 500); }, false,
       {"multimedia:query_usrconf"}, "查询远程失败释放会议", true},
      {"another meeting on another client",
       [&] {
         world.scheduleMeeting(meetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
         world.join(meetingCid, kAlice);
         world.join(meetingCid, kSelf, "win");
       },
       false, {"multimedia:query_usrconf"}, "不是同一个会议", false},
      {"the same people meet", [&] { sameMeetingRuns(""); }, true,
       {"multimedia:query_usrconf", "multimedia:join"}, " keepAlive: true",
       false},
      {"the same people meet, the user on another client", [&] { sameMeetingRuns("win"); }, true,
       {"multimedia:query_usrconf"}, "弹窗提示会议切端:同一个会议", false},
      {"the same people meet, the user on this kind of client", [&] { sameMeetingRuns("mac"); },
       true, {"multimedia:query_usrconf", "multimedia:join"},
       " keepAlive: true", false},
      {"no answer to the create", [this] { dropped.insert("multimedia:create"); }, false,
       {"multimedia:query_usrconf", "multimedia:create"}, "create conference timeout", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ++meetingCid;
    k.arrange();
    sent.clear();
    logs.clear();
    auto call = k.meeting ? meetingWithAliceAndBob() : callToAlice();
    start(call);
    step(6000);
    std::vector<std::string> keys = sentKeys();
    keys.resize(std::min(keys.size(), k.keys.size()));
    EXPECT_EQ(keys, k.keys);
    EXPECT_TRUE(logged(k.line));
    EXPECT_EQ(call->clientStatus() == ConfClientStatus::ended, k.ended);
    // A join takes the running meeting's number; an end without an answer
    // names what was not answered.
    if (k.keys.back() == "multimedia:join") EXPECT_EQ(call->cid, meetingCid);
    if (std::string(k.name) == "no answer") EXPECT_EQ(call->disconnectCause, 5);
    if (std::string(k.name) == "no answer to the create") EXPECT_EQ(call->disconnectCause, 7);
    // Back to a world without conferences for the next case.
    dropped.clear();
    world.setReplyCode("multimedia:query_usrconf", std::nullopt);
    if (!k.ended) engine::detach(service().handleConferenceEndState(1, "test"));
    if (world.conference(meetingCid)) world.cancel(meetingCid, kAlice);
    step(5000);
    service().currentConf = std::make_shared<Conference>();
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(StartConferenceTest, Code281IsASuccessLike200) {
  for (const int64_t code : {int64_t{200}, int64_t{281}}) {
    SCOPED_TRACE(code);
    auto call = callToAlice();
    call->setClientStatus(ConfClientStatus::connecting);
    service().currentConf = call;
    host.rtcCalls.clear();
    engine::detach(service()._onCreateConferenceResponse(reply(code, 5151)));
    step();
    EXPECT_EQ(call->cid, 5151);
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
    EXPECT_EQ(rtcCount("makeCall"), 1);
    EXPECT_EQ(call->traceReport.createRcode, code);
    service().currentConf = std::make_shared<Conference>();
  }
}

TEST_F(StartConferenceTest, AlreadyConnectedKeepsItsStatusAndRingValuesMapToTypes) {
  const std::vector<std::pair<int64_t, ConferenceRingType>> rings = {
      {0, ConferenceRingType::none},
      {1, ConferenceRingType::local},
      {2, ConferenceRingType::remote},
      {3, ConferenceRingType::none}};
  for (const auto& [ring, type] : rings) {
    SCOPED_TRACE(ring);
    auto call = callToAlice();
    call->setClientStatus(ConfClientStatus::connected);
    service().currentConf = call;
    auto r = reply(200, 6000 + ring);
    r.ring = ring;
    engine::detach(service()._onCreateConferenceResponse(r));
    step();
    EXPECT_EQ(call->ringType, type);
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
    EXPECT_EQ(call->previousClientStatus(), std::nullopt);
  }
}

// The host hears of the created conference without the call waiting for its
// answer: a host that fails the message keeps neither the members' rings nor
// the RTC call from going on, and its error reaches the engine's report.
TEST_F(StartConferenceTest, TheCallGoesOnWhateverTheHostAnswersToTheCreatedConference) {
  host.failHostEvent("conference_status_changed", "channel-error", "no host");
  auto call = callToAlice();
  start(call);
  EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
  EXPECT_NE(call->getMemberById(kAlice)->ringingTimer, 0);
  EXPECT_EQ(rtcCount("makeCall"), 1);
  EXPECT_TRUE(logged("sdkMakeCall success :"));
  ASSERT_FALSE(uncaught.empty());
  EXPECT_NE(uncaught.front().find("no host"), std::string::npos) << uncaught.front();
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);
}

TEST_F(StartConferenceTest, Code52TurnsTheCreateIntoAJoin) {
  world.setReplyCode("multimedia:create", 463);  // the meeting is on
  auto call = callToAlice();
  start(call);
  EXPECT_TRUE(logged("create conf response error: RESPONSE_ERROR_MEETING_ON"));
  const auto keys = sentKeys();
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[1], "multimedia:create");
  EXPECT_EQ(keys[2], "multimedia:join");
  EXPECT_EQ(rtcCount("makeCall"), 0);
  step(10'000);
}

TEST_F(StartConferenceTest, Code61ForAnotherConferenceChangesNothing) {
  auto running = joinRunningMeeting();
  ASSERT_EQ(running->clientStatus(), ConfClientStatus::onGoing);
  sent.clear();
  host.rtcCalls.clear();
  engine::detach(service()._onCreateConferenceResponse(reply(475, 999)));
  step(5000);
  EXPECT_EQ(service().currentConf, running);
  EXPECT_EQ(running->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(host.rtcCalls.empty());
  EXPECT_TRUE(logged("create conf while has a currentConf"));
  // The same code without a running conference ends the attempt with it.
  auto call = callToAlice();
  call->setClientStatus(ConfClientStatus::connecting);
  service().currentConf = call;
  engine::detach(service()._onCreateConferenceResponse(reply(475, 999)));
  step(3000);
  EXPECT_EQ(call->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(call->disconnectCause, 61);
}

TEST_F(StartConferenceTest, StartingWhileAnotherConferenceRunsAsksTheWindowAndSendsNothing) {
  auto running = joinRunningMeeting();
  sent.clear();
  start(callToAlice());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(service().currentConf, running);
  EXPECT_TRUE(logged("本地会议冲突，提示用户切会议"));
  // A live broadcast stops the start the same way, after its toast.
  running->meetingSource = MeetingSource::live;
  start(callToAlice());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(service().currentConf, running);
  EXPECT_EQ(running->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(toasts().back(), S().cant_create_in_live_tip());
}

TEST_F(StartConferenceTest, TelephoneNumbersFollowTheLandlineRights) {
  auto withNumber = [&](bool appUserToo) {
    auto c = appUserToo ? callToAlice() : callToAlice();
    if (!appUserToo) {
      c->notJoinedMembers.clear();
      c->allMembersMap.erase(kAlice);
    }
    auto phone = ConferenceMember::create(0, std::nullopt, "Desk", std::string("01012345"));
    c->notJoinedMembers.push_back(phone);
    return c;
  };
  // No landline rights: the app user is called alone, after the toast.
  auto mixed = withNumber(true);
  start(mixed);
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().filtered_users_who_cannot_be_recalled()}));
  ASSERT_EQ(sentKeys(),
            (std::vector<std::string>{"multimedia:query_usrconf", "multimedia:create"}));
  EXPECT_EQ(sent[1].body.find("01012345"), std::string::npos) << sent[1].body;
  EXPECT_EQ(mixed->notJoinedMembers.size(), 1u);
  step(3000);
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);

  // Only a number and no authentication: nothing is sent.
  host.clearSent();
  sent.clear();
  auto only = withNumber(false);
  start(only);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().no_enterprise_authorization_call_failed()}));

  // With the rights the number gets a temporary uid first.
  allowPhoneCalls();
  host.clearSent();
  sent.clear();
  auto allowed = withNumber(false);
  start(allowed);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].key, "multimedia:id_alloc");
  EXPECT_NE(sent[0].body.find("01012345"), std::string::npos) << sent[0].body;
  const auto& phone = allowed->notJoinedMembers.back();
  EXPECT_TRUE(isPhoneParticipantUid(phone->uid)) << phone->uid;
  EXPECT_EQ(phone->plat, "pstn");
  EXPECT_EQ(allowed->allMembersMap.get(phone->uid), phone);
  step(3000);
}

TEST_F(StartConferenceTest, ARingingReceiptEndsTheCalleesWait) {
  allowPhoneCalls();
  auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>();
  ASSERT_TRUE(receipts);
  // Alice's client confirms the ring: her wait ends before it fires.
  auto call = callToAlice();
  start(call);
  ASSERT_EQ(receipts->waitingReceipts.size(), 1u);
  EXPECT_EQ(receipts->waitingReceipts[0]->uids, (std::vector<int64_t>{kAlice}));
  world.reportStatus(call->cid, kAlice, {{"status", "5"}});
  step();
  EXPECT_TRUE(receipts->waitingReceipts[0]->uids.empty());
  step(25'000);
  EXPECT_TRUE(host.sentOn(kMeetingToHostWithResponse).empty());
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);
  EXPECT_TRUE(receipts->waitingReceipts.empty());
}

TEST_F(StartConferenceTest, ARingingReceiptIsLoggedAsSentOnlyWhenTheServiceTookIt) {
  joinRunningMeeting();
  auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>();
  ASSERT_TRUE(receipts);
  world.setReplyCode("multimedia:status", 500);
  logs.clear();
  engine::detach(receipts->reportRingingReceipt(MultimediaStatusStatus::ringing));
  step(100);
  EXPECT_TRUE(logged("report ringing receipt falied code: '500'"));
  EXPECT_FALSE(logged("report ringing receipt success"));
  world.setReplyCode("multimedia:status", std::nullopt);
  logs.clear();
  engine::detach(receipts->reportRingingReceipt(MultimediaStatusStatus::ringing));
  step(100);
  EXPECT_TRUE(logged("report ringing receipt success"));
  EXPECT_FALSE(logged("report ringing receipt falied"));
}

// The host's answer names members by uid text: one that is no number fails the
// look-up, which the engine's report gets, and nobody is forwarded.
TEST_F(StartConferenceTest, AnOnlineAnswerWithAnImidThatIsNoNumberForwardsNobody) {
  allowPhoneCalls();
  VoipConfig::voipForwardPstnWaitTimeout = 20;
  int asked = 0;
  auto call = callWithBobOnline(Json::array({{{"imid", "10003"}, {"onlineStatus", "1"}},
                                             {{"imid", "10O02"}, {"onlineStatus", "1"}}}),
                                asked);
  start(call);
  uncaught.clear();
  sent.clear();
  for (int i = 0; i < 2100 && asked == 0; ++i) step(10);
  step(100);
  ASSERT_EQ(asked, 1);
  EXPECT_EQ(uncaught, std::vector<std::string>{"not an integer: \"10O02\""});
  for (const auto& command : sent) EXPECT_NE(command.head("action"), "trans_pstn");
}

TEST_F(StartConferenceTest, ACalleeWithoutReceiptIsForwardedToHisPhone) {
  allowPhoneCalls();
  // The configured waits: 20 s for the receipts, 40 s on the phone.
  VoipConfig::voipForwardPstnWaitTimeout = 20;
  VoipConfig::pstnOutcomingTimeout = 40;
  world.addUser(kBob, "Bob").phone = "13900000003";
  std::vector<Json> asked;
  Json online = Json::array();
  host.answer(kMeetingToHostWithResponse, [&](const Value& message) -> std::optional<Value> {
    const auto& args = message.as<EncodableList>();
    if (args[0] != EncodableValue("query_mobile_client_online_status"))
      return EncodableValue(EncodableList{EncodableValue()});
    asked.push_back(fromEncodable(args[1]));
    return EncodableValue(EncodableList{toEncodable(Json{{"info", online}})});
  });
  auto call = callToAlice();
  auto bob = ConferenceMember::create(kBob, std::nullopt, "Bob");
  call->allMembersMap.put(kBob, bob);
  call->notJoinedMembers.push_back(bob);
  start(call);
  auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>();
  ASSERT_EQ(receipts->waitingReceipts.size(), 1u);
  EXPECT_EQ(receipts->waitingReceipts[0]->uids, (std::vector<int64_t>{kAlice, kBob}));
  // Alice's client rings; Bob's never says so.
  world.reportStatus(call->cid, kAlice, {{"status", "5"}});
  step(19'000);
  EXPECT_TRUE(asked.empty());
  // Alice's entry is not a text, an unknown uid is no member: only Bob counts.
  online = Json::array({{{"imid", 10002}, {"onlineStatus", "1"}},
                        {{"imid", "99"}, {"onlineStatus", "1"}},
                        {{"imid", "10003"}, {"onlineStatus", "1"}}});
  sent.clear();
  host.rtcCalls.clear();
  for (int i = 0; i < 100 && rtcCount("kickParty") == 0; ++i) step(10);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (Json{{"imids", {"10003"}}}));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:manage");
  EXPECT_EQ(sent[0].head("action"), "trans_pstn");
  EXPECT_NE(sent[0].body.find("10003"), std::string::npos) << sent[0].body;
  EXPECT_EQ(sent[0].body.find("10002"), std::string::npos) << sent[0].body;
  // The service's notify of the forward moves Bob's call onto his phone:
  // out of the RTC call, and after the pause back in as a phone party.
  EXPECT_EQ(bob->calledPhone, "13900000003");
  ASSERT_EQ(rtcCount("kickParty"), 1);
  EXPECT_EQ(rtcCount("addParty"), 0);
  step(50);
  EXPECT_EQ(rtcCount("addParty"), 0);
  step(100);
  ASSERT_EQ(rtcCount("addParty"), 1);
  const auto methods = rtcMethods();
  const auto add = std::find(methods.begin(), methods.end(), "addParty") - methods.begin();
  EXPECT_NE(host.rtcCalls[add].find("13900000003"), std::string::npos) << host.rtcCalls[add];
  EXPECT_TRUE(receipts->waitingReceipts.empty());
  // After the forward the call waits the phone time-out and is then cancelled.
  sent.clear();
  step(39'000);
  EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
  EXPECT_TRUE(sent.empty());
  step(1'000);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:cancel");
  EXPECT_EQ(sent[0].head("reason"), "2");
  EXPECT_EQ(call->disconnectCause, 8);
  VoipConfig::voipForwardPstnWaitTimeout = 20;
  VoipConfig::pstnOutcomingTimeout = 40;
  step(3000);
}

// Configured waits of 0 are taken as they are: the receipts are not waited
// for, and the forwarded call is given up at once.
TEST_F(StartConferenceTest, ConfiguredWaitsOf0ForwardAndGiveUpAtOnce) {
  allowPhoneCalls();
  VoipConfig::voipForwardPstnWaitTimeout = 0;
  VoipConfig::pstnOutcomingTimeout = 0;
  int asked = 0;
  auto call = callWithBobOnline(Json::array({{{"imid", "10003"}, {"onlineStatus", "1"}}}), asked);
  start(call);
  for (int i = 0; i < 100 && asked == 0; ++i) step(10);
  EXPECT_EQ(asked, 1);
  auto cancelled = [&] {
    for (const auto& s : sent)
      if (s.key == "multimedia:cancel" && s.head("reason") == "2") return true;
    return false;
  };
  for (int i = 0; i < 100 && !cancelled(); ++i) step(10);
  EXPECT_TRUE(cancelled());
  EXPECT_EQ(call->disconnectCause, 8);
  VoipConfig::voipForwardPstnWaitTimeout = 20;
  VoipConfig::pstnOutcomingTimeout = 40;
  step(3000);
}

TEST_F(StartConferenceTest, AForwardAskedByAnotherMemberOrForAnEndedCallStaysOffTheRtcCall) {
  allowPhoneCalls();
  world.addUser(kAlice, "Alice").phone = "13900000002";
  auto call = callToAlice();
  start(call);
  step(500);
  host.rtcCalls.clear();
  // Alice herself asks for the forward: not the user's, so no RTC change.
  world.manage(call->cid, kAlice, "trans_pstn", {kAlice});
  step(500);
  EXPECT_EQ(rtcCount("kickParty"), 0);
  // The user's own forward, but the call ends within the pause.
  world.manage(call->cid, kSelf, "trans_pstn", {kAlice});
  step(50);
  EXPECT_EQ(rtcCount("kickParty"), 1);
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);
  EXPECT_EQ(rtcCount("addParty"), 0);
}

TEST_F(StartConferenceTest, TheWindowsCommandsReachTheConferenceService) {
  ConfEngineVoipMain main;
  const Json start = {{"conf_info", {{"media_type", "2"}, {"is_meeting", false}}},
                      {"members", {{{"uid", kAlice}, {"name", "Alice"}}}}};
  main.toFrontCommand("main_engine_start_conference", toEncodable(start));
  step();
  ASSERT_EQ(sentKeys(),
            (std::vector<std::string>{"multimedia:query_usrconf", "multimedia:create"}));
  EXPECT_NE(sent[1].body.find("10002"), std::string::npos) << sent[1].body;
  auto call = service().currentConf;
  EXPECT_EQ(call->clientStatus(), ConfClientStatus::connected);
  sent.clear();
  main.toFrontCommand("main_engine_reject_conference",
                      toEncodable(Json{{"conf_info", {{"cid", call->cid}}}, {"reason", 3}}));
  step();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:reject");
  EXPECT_EQ(sent[0].head("reason"), "3");
  step(5000);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(StartConferenceTest, ARingStartedBySeveralWindowsStopsWithTheLastOfThem) {
  ConfEngineVoipMain main;
  const Json callee = {{"type", 1}};
  main.toFrontCommand("start_ring", toEncodable(callee));
  main.toFrontCommand("start_ring", toEncodable(callee));
  step();
  EXPECT_EQ(main.ringCount, 2);
  ring->lines.clear();
  main.toFrontCommand("stop_ring", toEncodable(callee));
  step();
  EXPECT_TRUE(ring->lines.empty());
  main.toFrontCommand("stop_ring", toEncodable(callee));
  step();
  ASSERT_EQ(ring->lines.size(), 1u);
  EXPECT_EQ(ring->lines[0].rfind("stop", 0), 0u) << ring->lines[0];
  main.toFrontCommand("stop_ring", toEncodable(callee));
  main.toFrontCommand("stop_ring", EncodableValue());
  step();
  EXPECT_EQ(ring->lines.size(), 1u);
  EXPECT_EQ(main.ringCount, 0);
  // A type outside the rings is the sender's error.
  main.toFrontCommand("start_ring", toEncodable(Json{{"type", 99}}));
  EXPECT_EQ(main.ringCount, 0);
  EXPECT_EQ(uncaught.size(), 1u);

  // The incoming-call window's own stop: outside the main engine a relay,
  // in it the callee ring stops once no window counts on it.
  host.answer(kMeetingToHostCommand,
              [](const Value&) { return std::optional<Value>(EncodableList{Value()}); });
  main.stopRingForCalledWnd();
  step();
  const auto relays = hostCommands("engine_state_sync");
  ASSERT_EQ(relays.size(), 1u);
  EXPECT_EQ(relays[0]["callMethod"], "stop_ring");
  EXPECT_EQ(relays[0]["callParams"], (Json{{"type", 1}}));
  host.answerHostEvent("engine_state_sync_register", Value());
  ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
  main.toFrontCommand("start_ring", toEncodable(callee));
  step();
  ring->lines.clear();
  main.stopRingForCalledWnd();
  step();
  EXPECT_EQ(main.ringCount, 0);
  EXPECT_TRUE(ring->lines.empty());
  main.stopRingForCalledWnd();
  step();
  ASSERT_EQ(ring->lines.size(), 1u);
  EXPECT_EQ(ring->lines[0].rfind("stop", 0), 0u) << ring->lines[0];
  ConfEngineStateUtil::resetForTest();
}

TEST_F(StartConferenceTest, TheDesktopBarsAudioShareAndEmojiReachTheMeeting) {
  auto meeting = joinRunningMeeting();
  ASSERT_EQ(meeting->clientStatus(), ConfClientStatus::onGoing);
  // This engine is the main meeting engine; the identity goes with the test.
  host.answerHostEvent("engine_state_sync_register", Value());
  host.answer(kMeetingToHostCommand,
              [](const Value&) { return std::optional<Value>(EncodableList{Value()}); });
  ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
  step();
  ConfEngineVoipMain& main = *ConfEngineStateUtil::instance().voipMain;
  host.clearSent();
  sent.clear();
  main.toFrontCommand("check_share_audio", EncodableValue());
  step();
  EXPECT_TRUE(meeting->shareAudioSelected);
  ASSERT_EQ(hostCommands("update_conference_info").size(), 1u);
  EXPECT_EQ(hostCommands("update_conference_info")[0]["conf_info"]["share_audio_selected"], true);
  main.toFrontCommand("share_audio_now", toEncodable(Json{{"on", false}}));
  step();
  EXPECT_FALSE(meeting->shareAudio);
  EXPECT_EQ(hostCommands("update_conference_info").size(), 2u);
  main.toFrontCommand("select_emoji", toEncodable(Json{{"itemName", "[Smile]"}}));
  step(1500);
  const auto keys = sentKeys();
  EXPECT_NE(std::find_if(keys.begin(), keys.end(),
                         [](const std::string& k) { return k.rfind("lightim:", 0) == 0; }),
            keys.end());
  sent.clear();
  main.toFrontCommand("set_share_water_mark", toEncodable(Json{{"on", true}}));
  step();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:manage");
  EXPECT_EQ(sent[0].head("action"), "start_watermark");
  for (const auto& e : uncaught) ADD_FAILURE() << e;
  ConfEngineStateUtil::resetForTest();
}

TEST_F(StartConferenceTest, TheWindowsBookedJoinsReachTheBookingService) {
  ConfEngineVoipMain main;
  const Json meeting = {{"conf_info", {{"cid", kMeetingCid}, {"is_meeting", true}}}};
  main.toFrontCommand("main_engine_join_meeting_with_query_usr_conf", toEncodable(meeting));
  step();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:query_usrconf");
  step(5000);
  sent.clear();
  main.toFrontCommand("main_engine_join_meeting_by_pin", toEncodable(meeting));
  step();
  EXPECT_TRUE(logged("joinMeetingByPin:"));
  step(5000);
  // Without a booking service the commands do nothing.
  ZelkMeetingModuleCenter::shared().registerService<ZelkBookMeetingService>(nullptr);
  logs.clear();
  sent.clear();
  main.toFrontCommand("main_engine_join_meeting_by_pin", toEncodable(meeting));
  main.toFrontCommand("main_engine_join_meeting_with_query_usr_conf", toEncodable(meeting));
  step(5000);
  EXPECT_FALSE(logged("joinMeetingByPin:"));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
