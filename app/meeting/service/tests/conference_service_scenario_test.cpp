// The conference service against the scenario world and the RTC stand-in:
// joining a meeting by number, the refusals and failures of a join, leaving,
// and the notifies that end a conference, checked by the traffic the engine
// sends (keys, heads, bodies), the host commands, the RTC calls and the
// state, disconnect cause and end text it ends in.
#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

// The service's answer to a member query: these heads after the cid and the
// uid, and one member of that status.
template <typename Seq>
service::TcpPacket memberReply(Seq seq, const std::vector<std::pair<std::string, std::string>>& heads,
                               int64_t member, const std::string& status) {
  service::TcpPacket p;
  p.superCommand = "multimedia";
  p.command = "get_member";
  p.version = "9.8";
  p.seq = seq;
  p.heads = {{"cid", std::to_string(kMeetingCid)}, {"uid", std::to_string(kAlice)}};
  p.heads.insert(p.heads.end(), heads.begin(), heads.end());
  p.body = "<member_set><member imid=\"" + std::to_string(member) + "\" plat=\"mac\" status=\"" +
           status + "\"/></member_set>";
  p.code = 200;
  return p;
}

class ConferenceScenarioTest : public MeetingWorldTest {
 protected:
  ConferenceScenarioTest() {
    meeting = &world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
    sent.clear();
  }

  std::shared_ptr<Conference> joinMeeting() {
    auto conference = meetingRecord();
    run(service().joinConference(conference));
    clock.runUntilIdle();
    return conference;
  }

  service::WorldConference* meeting = nullptr;  // in the world's map, which keeps its place
};

TEST_F(ConferenceScenarioTest, JoiningByNumberGoesOnGoingWithTheMembersOfTheWorld) {
  auto conference = joinMeeting();
  ASSERT_FALSE(sent.empty());
  const Sent& join = sent[0];
  EXPECT_EQ(join.key, "multimedia:join");
  EXPECT_EQ(join.heads,
            (std::vector<std::pair<std::string, std::string>>{
                {"plat", "mac"}, {"type", "0"}, {"cid", std::to_string(kMeetingCid)},
                {"sid", ""}, {"id", std::to_string(kMeetingNumber)}, {"uid", "10001"},
                {"keepalive", "0"}, {"media_type", "2"}, {"media_dire", "15"},
                {"codec_type", "92"}, {"refer_from", "0"}, {"lid", "me@corp"}, {"name", "Me"},
                {"anonymous", "0"}, {"meeting", "1"}, {"person_type", "1"}}));
  EXPECT_EQ(join.body, "");
  // The members; once on going, the user's own microphone and camera; the
  // meeting timer, then the booked attendees of a video meeting.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:join", "multimedia:get_member",
                                                  "multimedia:status", "multimedia:status",
                                                  "multimedia:timer", "multimedia:get_member"}));
  EXPECT_EQ(sent[1].head("member_type"), "0");  // normal
  EXPECT_EQ(sent[2].head("ability"), "8");      // microphone open
  EXPECT_EQ(sent[3].head("ability"), "32");     // camera closed
  EXPECT_EQ(sent[4].head("action"), "query");
  EXPECT_EQ(sent[5].head("member_type"), "1");  // waiting to join
  EXPECT_EQ(sent[1].head("cid"), std::to_string(kMeetingCid));

  EXPECT_EQ(rtcMethods()[0], "joinConf");
  EXPECT_NE(host.rtcCalls[0].find("{uid: 10001, id: 880001, type: 0}"), std::string::npos)
      << host.rtcCalls[0];
  EXPECT_NE(host.rtcCalls[0].find("\"mediaFlag\":3"), std::string::npos) << host.rtcCalls[0];

  auto& current = *service().currentConf;
  EXPECT_EQ(current.cid, kMeetingCid);
  EXPECT_EQ(current.clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(current.currentMember()->status(), ConfMemberStatus::inCall);
  std::vector<int64_t> joined;
  for (const auto& m : current.joinedMembers) joined.push_back(m->uid);
  EXPECT_EQ(joined, (std::vector<int64_t>{kAlice, kSelf}));
  EXPECT_EQ(current.getMemberById(kAlice)->displayName, "Alice");
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().sdkCallState(kMeetingCid),
            ZelkTeklCallStateType::connected);
  // The host follows the state, and the connect sound plays quietly.
  EXPECT_FALSE(host.sentMessages("conference_status_changed").empty() &&
               hostCommands("conference_status_changed").empty());
  // The user's own join notify stops the ring; the connect sound plays quietly.
  ASSERT_GE(ring->lines.size(), 3u);
  EXPECT_EQ(ring->lines[0], "stop @0");
  EXPECT_EQ(ring->lines[1], "vibrate");
  EXPECT_EQ(ring->lines[2], "play connect_normal.mp3 10% @0");
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ConferenceScenarioTest, AJoinIntoAMeetingThatMutesNewMembersReportsTheMicrophoneOff) {
  meeting->muteOnJoin = true;
  host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  joinMeeting();
  const auto& me = service().currentConf->currentMember();
  EXPECT_EQ(me->micState, DeviceState::closeBySelf);
  // The user's own status report tells the others; the last one says muted.
  std::vector<std::string> abilities;
  for (const auto& s : sent)
    if (s.key == "multimedia:status" && !s.head("ability").empty())
      abilities.push_back(s.head("ability"));
  ASSERT_FALSE(abilities.empty());
  EXPECT_EQ(abilities.back(), "4");
  const auto shown = toasts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), S().host_open_member_join_mute()), shown.end());
}

TEST_F(ConferenceScenarioTest, ASecondJoinOfTheSameMeetingIsRefused) {
  joinMeeting();
  const size_t before = sent.size();
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  EXPECT_EQ(sent.size(), before);
  EXPECT_TRUE(logged("The same conference is joining/onGoing/ended, reject join operation: "));
  EXPECT_EQ(rtcCount("joinConf"), 1);
  EXPECT_EQ(service().currentConf->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(service().currentConf->cid, kMeetingCid);
  // Without the check the join goes out again.
  run(service().joinConference(meetingRecord(), false));
  clock.runUntilIdle();
  EXPECT_EQ(sent[before].key, "multimedia:join");
}

struct RefusedJoin {
  int64_t code;
  std::string toast;
  bool confRelease;
};

TEST_F(ConferenceScenarioTest, ARefusedJoinEndsWithTheToastOfItsCode) {
  const std::vector<RefusedJoin> cases = {
      {476, S().voip_prohibit_to_join(), false},
      {477, S().voip_prohibit_remove_join(), false},
      {478, S().video_meeting_locked(), false},
      {465, S().error_join_conf_fail(), true},
      {500, S().error_join_conf_fail(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    world.setReplyCode("multimedia:join", c.code);
    host.clearSent();
    sent.clear();
    host.rtcCalls.clear();
    auto conference = joinMeeting();
    ASSERT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:join"}));
    EXPECT_EQ(sent[0].head("id"), std::to_string(kMeetingNumber));
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(toasts(), (std::vector<std::string>{c.toast}));
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
    EXPECT_EQ(conference->disconnectCause, Conference::kDisconnectCauseNotValid);
    EXPECT_EQ(conference->traceReport.joinRcode, c.code);
    EXPECT_TRUE(service().currentConf->isPlaceholderConf);
    EXPECT_EQ(ZelkConferenceService::endText(conference->disconnectCause,
                                             conference->previousClientStatus(), conference.get()),
              "");
    // Nothing was joined, so nothing is hung up.
    EXPECT_EQ(rtcCount("joinConf"), 0);
    const auto bars = hostCommands("update_conf_bluebar_status");
    const bool released =
        std::any_of(bars.begin(), bars.end(), [](const Json& b) { return b["action"] == "confRelease"; });
    EXPECT_EQ(released, c.confRelease);
    if (c.confRelease) {
      const Json& bar = bars.back();
      EXPECT_EQ(bar["cid"], kMeetingCid);
      EXPECT_EQ(bar["media_type"], 2);
      EXPECT_EQ(bar["conf_name"], "Weekly");
      EXPECT_EQ(bar["is_meeting"], true);
    }
  }
}

TEST_F(ConferenceScenarioTest, AJoinWithoutReplyEndsAfterTheCommandTimeOut) {
  dropped.insert("multimedia:join");
  auto conference = meetingRecord();
  const int64_t start = clock.now();
  run(service().joinConference(conference));
  // The command's 5000 ms time-out, then the 2 s end ring.
  EXPECT_EQ(clock.now() - start, 7000);
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conference->disconnectCause, 10);
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().conf_network_error()}));
  EXPECT_EQ(ZelkConferenceService::endText(10, std::nullopt, conference.get()),
            S().video_conf_cancel_timeout());
  EXPECT_TRUE(logged("joinConference response is null"));
}

// A reply that does not read is handled as one that never came, once, under
// its own context; the failure is logged only as that context.
TEST_F(ConferenceScenarioTest, AJoinReplyThatDoesNotReadEndsAsATimeOut) {
  tamper = [](BaseResponse& r) {
    if (r.command.value_or("") == "join" && r.responseHead) r.responseHead->set("type", "x");
  };
  auto conference = meetingRecord();
  run(service().joinConference(conference));
  tamper = nullptr;
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conference->disconnectCause, 10);
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().conf_network_error()}));
  EXPECT_TRUE(logged("joinConference timeout"));
  EXPECT_FALSE(logged("joinConference response is null"));
  EXPECT_FALSE(logged("joinConference: "));
}

// A member reply whose value does not read ends the refresh with a log line;
// the conference stays on going and no error reaches the guarded zone.
TEST_F(ConferenceScenarioTest, AMemberReplyThatDoesNotReadEndsTheRefreshWithALogLine) {
  tamper = [](BaseResponse& r) {
    if (r.command.value_or("") == "get_member" && r.responseHead)
      r.responseHead->set("status_seq", "x");
  };
  auto conference = joinMeeting();
  tamper = nullptr;
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  EXPECT_TRUE(logged("sendGetMemberRequest2 ")) << "the error is logged";
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
  // Only the normal fetch went out: the booked one would follow its handling.
  const auto keys = sentKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:get_member"), 1);
}

TEST_F(ConferenceScenarioTest, AFailedMediaJoinLeavesWithReason18) {
  // A negative number, no answer at all and an answer that is not a number.
  for (const auto& answer :
       {EncodableValue(int64_t{-1}), EncodableValue(), EncodableValue("no number")}) {
    SCOPED_TRACE(answer.isNull() ? "null" : fromEncodable(answer).dump());
    host.rtcOverrides["joinConf"] = answer;
    sent.clear();
    host.rtcCalls.clear();
    auto conference = joinMeeting();
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:join", "multimedia:leave"}));
    EXPECT_EQ(sent[1].head("reason"), "18");
    EXPECT_EQ(sent[1].head("scene"), wireValue(MultimediaScene::normal));
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
    EXPECT_EQ(conference->disconnectCause, 12);
    EXPECT_EQ(conference->traceReport.dcr, 11);
    EXPECT_EQ(conference->traceReport.dcrCode, 18);
    EXPECT_EQ(rtcCount("hangupCall"), 1);
    EXPECT_EQ(rtcMethods()[0], "joinConf");
    EXPECT_TRUE(service().currentConf->isPlaceholderConf);
    EXPECT_EQ(ZelkConferenceService::endText(conference->disconnectCause,
                                             conference->previousClientStatus(), conference.get()),
              S().video_conf_media_stop_leave_active());
  }
}

// The engine answers a join with -6 when its UDP probe failed; the user is
// told the network may block the media, once, but only while the client is
// registered: unregistered, -6 is the engine's not-registered answer.
TEST_F(ConferenceScenarioTest, AJoinWhoseUdpProbeFailedShowsTheNetworkTipOnce) {
  struct Case {
    int64_t answer;
    int64_t registerState;
    int tips;
  };
  for (const Case& c : {Case{-6, 1, 1}, Case{-3, 1, 0}, Case{-6, 3, 0}}) {
    SCOPED_TRACE(std::to_string(c.answer) + " in state " + std::to_string(c.registerState));
    host.rtcOverrides["joinConf"] = Value(c.answer);
    // The engine stays as it is: a registration asked for changes nothing.
    host.rtcOverrides["regist"] = Value(int64_t{0});
    ZelkTeklSdkWrapper::instance().sdkRegisterState = c.registerState;
    host.clearSent();
    auto conference = joinMeeting();
    EXPECT_EQ(rtcCount("joinConf"), 1);
    host.rtcCalls.clear();
    const auto shown = toasts();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), S().conf_udp_probe_fail_tip()), c.tips);
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  }
}

TEST_F(ConferenceScenarioTest, EndingTwiceOnlyTouchesTheRingBookkeepingTheSecondTime) {
  auto conference = joinMeeting();
  const int64_t start = clock.now();
  run(service().handleConferenceEndState(1, "first"));
  EXPECT_EQ(clock.now() - start, 2000);  // the end ring
  EXPECT_TRUE(service().currentConf->isPlaceholderConf);
  const auto hangups = [&] { return rtcCount("hangupCall"); };
  EXPECT_EQ(hangups(), 1);
  logs.clear();
  service().currentConf = conference;
  service().cidNeedStopRing = {kMeetingCid};
  run(service().handleConferenceEndState(5, "second"));
  EXPECT_TRUE(logged("conference already ended cid = 770001"));
  EXPECT_TRUE(service().cidNeedStopRing.empty());
  EXPECT_EQ(conference->disconnectCause, 1);
  EXPECT_EQ(hangups(), 1);
  EXPECT_EQ(ZelkConferenceService::endText(1, ConfClientStatus::onGoing, conference.get()),
            S().video_conf_self_leave_conf());
}

TEST_F(ConferenceScenarioTest, ANewConferenceThatBecomesCurrentDuringTheEndRingStays) {
  auto conference = joinMeeting();
  host.rtcCalls.clear();
  auto ending = engine::toFuture(service().handleConferenceEndState(1, "hang up"));
  clock.advance(1000);
  ASSERT_FALSE(ending.isCompleted());  // still in the 2 s end ring
  auto next = meetingRecord(kMeetingCid + 1);
  next->setClientStatus(ConfClientStatus::joining);
  service().currentConf = next;
  clock.runUntilIdle();
  ASSERT_TRUE(ending.isCompleted());
  // The ended one is done with; the new one is neither replaced nor ended.
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conference->disconnectCause, 1);
  EXPECT_EQ(rtcCount("hangupCall"), 1);
  EXPECT_EQ(service().currentConf, next);
  EXPECT_FALSE(next->isPlaceholderConf);
  EXPECT_EQ(next->clientStatus(), ConfClientStatus::joining);
  EXPECT_TRUE(logged("currentConf cid = 770002 endingConf cid = 770001"));
}

struct OtherClientCase {
  std::string command;
  std::vector<std::pair<std::string, std::string>> heads;
  std::string body;
  int64_t cause;
  std::string text;
};

TEST_F(ConferenceScenarioTest, TheUsersOtherClientEndsTheMeetingHere) {
  const std::string cid = std::to_string(kMeetingCid);
  const std::string self = std::to_string(kSelf);
  const std::vector<OtherClientCase> cases = {
      {"join_notify",
       {{"cid", cid}, {"uid", self}, {"plat", "iphone"}, {"type", "0"}, {"media_type", "2"},
        {"meeting", "1"}, {"alive_num", "2"}},
       "<join_notify><member imid=\"10001\" status=\"4\"/></join_notify>",
       302,
       S().video_conf_local_other_client_accept()},
      {"leave_notify",
       {{"cid", cid}, {"uid", self}, {"plat", "iphone"}, {"type", "0"}, {"media_type", "2"},
        {"alive_num", "2"}, {"reason", "1"}},
       "",
       303,
       S().video_conf_error_join_conf_fail_conf_release()},
      {"reject_notify",
       {{"cid", cid}, {"uid", self}, {"plat", "iphone"}, {"type", "0"}, {"reason", "1"}},
       "",
       301,
       S().video_conf_local_other_client_reject()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ring->lines.clear();
    auto conference = joinMeeting();
    ring->lines.clear();
    pushNotify(c.command, c.heads, c.body);
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
    EXPECT_EQ(conference->disconnectCause, c.cause);
    EXPECT_EQ(ZelkConferenceService::endText(conference->disconnectCause,
                                             conference->previousClientStatus(), conference.get()),
              c.text);
    // The ring stops instead of the disconnect sound.
    for (const auto& line : ring->lines) EXPECT_EQ(line.find("disconnect_normal"), std::string::npos);
    EXPECT_TRUE(service().currentConf->isPlaceholderConf);
    world.leave(kMeetingCid, kSelf);
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
  }
}

TEST_F(ConferenceScenarioTest, LeaveReasonsGoOutAsTheyAreAndGiveTheirCauses) {
  struct Case {
    int64_t reason;
    bool leaveSent;
    std::string scene;
    int64_t cause;
  };
  const std::string normal = wireValue(MultimediaScene::normal);
  const std::vector<Case> cases = {
      {1, true, normal, 1},   {12, true, normal, 12}, {14, true, normal, 1},
      {17, true, normal, 12}, {18, true, normal, 12}, {20, false, "", 303},
      {501, true, wireValue(MultimediaScene::transfer), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    auto conference = joinMeeting();
    sent.clear();
    host.rtcCalls.clear();
    auto leaving = engine::toFuture(service().leaveConference(conference, c.reason));
    clock.advance(499);
    EXPECT_EQ(rtcCount("hangupCall"), 0);
    clock.runUntilIdle();
    ASSERT_TRUE(leaving.isCompleted());
    if (c.leaveSent) {
      ASSERT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:leave"}));
      EXPECT_EQ(sent[0].head("reason"), std::to_string(c.reason));
      EXPECT_EQ(sent[0].head("scene"), c.scene);
    } else {
      EXPECT_TRUE(sentKeys().empty());
      EXPECT_TRUE(logged("leave conference when current account is kicked out"));
    }
    // The hang-up comes once, after the command had 500 ms to leave first.
    EXPECT_EQ(rtcCount("hangupCall"), 1);
    EXPECT_EQ(conference->disconnectCause, c.cause);
    EXPECT_TRUE(conference->sdkReleased);
    if (!c.leaveSent) world.leave(kMeetingCid, kSelf);
    clock.runUntilIdle();
  }
}

TEST_F(ConferenceScenarioTest, TheOtherPartyLeavingWithNobodyLeftGivesCause73) {
  auto conference = joinMeeting();
  pushNotify("leave_notify", {{"cid", std::to_string(kMeetingCid)},
                              {"uid", std::to_string(kAlice)},
                              {"plat", "mac"},
                              {"type", "0"},
                              {"media_type", "2"},
                              {"alive_num", "0"},
                              {"reason", "1"}});
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conference->disconnectCause, 73);
  EXPECT_EQ(ZelkConferenceService::endText(73, std::nullopt, conference.get()),
            S().video_conf_voice_pstn_redirect_over());
}

TEST_F(ConferenceScenarioTest, StaleNotifiesOfAMeetingAreDroppedAndEqualOnesFollowTheirKind) {
  auto conference = joinMeeting();
  world.join(kMeetingCid, kBob);
  clock.runUntilIdle();
  const int64_t bobSeq = world.conference(kMeetingCid)->member(kBob)->statusSeq;
  ASSERT_GT(bobSeq, 1);
  const std::string cid = std::to_string(kMeetingCid);
  const auto leaveOfBob = [&](int64_t seq) {
    pushNotify("leave_notify", {{"cid", cid},
                                {"type", "0"},
                                {"uid", std::to_string(kBob)},
                                {"plat", "mac"},
                                {"reason", "1"},
                                {"media_type", "2"},
                                {"status_seq", std::to_string(seq)},
                                {"alive_num", "2"},
                                {"all_user_num", "3"}});
  };
  sent.clear();
  host.rtcCalls.clear();

  // A leave older than Bob's join is dropped: he stays in the call.
  leaveOfBob(bobSeq - 1);
  EXPECT_EQ(conference->getMemberById(kBob)->status(), ConfMemberStatus::inCall);
  // A join or leave with the same number as the last one still counts.
  leaveOfBob(bobSeq);
  EXPECT_EQ(conference->getMemberById(kBob)->status(), ConfMemberStatus::leave);
  EXPECT_EQ(conference->notJoinedMembers.back()->uid, kBob);

  // A name change of the same number as the last one is stale; a newer one applies.
  const auto base64 = [](const std::string& t) {
    return QByteArray::fromStdString(t).toBase64().toStdString();
  };
  world.reportStatus(kMeetingCid, kAlice,
                     {{"self_action", "customize_name"}, {"customized_name", base64("Ally")}});
  clock.runUntilIdle();
  ASSERT_EQ(conference->getMemberById(kAlice)->customName, "Ally");
  const int64_t aliceSeq = world.conference(kMeetingCid)->member(kAlice)->statusSeq;
  const auto renameAlice = [&](int64_t seq, const std::string& name) {
    pushNotify("status_notify", {{"cid", cid},
                                 {"from", std::to_string(kAlice)},
                                 {"uid", std::to_string(kAlice)},
                                 {"plat", "mac"},
                                 {"status_seq", std::to_string(seq)},
                                 {"self_action", "customize_name"},
                                 {"customized_name", base64(name)}});
  };
  renameAlice(aliceSeq, "Al");
  EXPECT_EQ(conference->getMemberById(kAlice)->customName, "Ally");
  renameAlice(aliceSeq - 1, "Al");
  EXPECT_EQ(conference->getMemberById(kAlice)->customName, "Ally");
  renameAlice(aliceSeq + 1, "Al");
  EXPECT_EQ(conference->getMemberById(kAlice)->customName, "Al");

  // None of it ends the meeting, hangs up or sends a command.
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(service().currentConf, conference);
  EXPECT_EQ(rtcCount("hangupCall"), 0);
  const auto keys = sentKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:leave"), 0);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// The refused notifies are counted in the conference record's own cache, so
// the ended record keeps them: its trace report carries them, also when a
// later end handling reports it again after the record was replaced.
TEST_F(ConferenceScenarioTest, AnEndedConferenceKeepsTheCountsOfItsRefusedNotifies) {
  auto conference = joinMeeting();
  const std::string cid = std::to_string(kMeetingCid);
  const std::string alice = std::to_string(kAlice);
  const auto closeAudioOfAlice = [&] {
    pushNotify("status_notify", {{"cid", cid},
                                 {"from", alice},
                                 {"uid", alice},
                                 {"plat", "mac"},
                                 {"status_seq", "1000"},
                                 {"ability", "4"}});
  };
  closeAudioOfAlice();
  ASSERT_EQ(conference->getMemberById(kAlice)->micState, DeviceState::closeBySelf);
  closeAudioOfAlice();  // the same number again: stale
  const std::string counts = R"({"ReportType.MIC":1})";

  auto leaving = engine::toFuture(service().leaveConference(conference, 1));
  clock.runUntilIdle();
  ASSERT_TRUE(leaving.isCompleted());
  ASSERT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  ASSERT_NE(service().currentConf, conference);
  EXPECT_EQ(conference->traceReport.statusFixInfo, counts);
  EXPECT_EQ(conference->traceReport.statusFixTotalCount, 1);
  run(service().uploadCallReport(conference));
  EXPECT_EQ(conference->traceReport.statusFixInfo, counts);
  EXPECT_EQ(conference->traceReport.statusFixTotalCount, 1);
  // The record that replaced it starts with no counts.
  EXPECT_EQ(service().currentConf->statusSeqCache.allProtectedSceneCount(), 0);
}

TEST_F(ConferenceScenarioTest, AMemberJoinsAndLeavesWithTipsAndStatusBar) {
  auto conference = joinMeeting();
  std::vector<std::string> tips;
  struct Tips : ZelkConferenceServiceDelegate {
    std::vector<std::string>* out;
    void onConferenceCustomTip(const std::string& t) override { out->push_back(t); }
  };
  auto listener = std::make_shared<Tips>();
  listener->out = &tips;
  service().registerListener(listener);
  host.clearSent();
  world.join(kMeetingCid, kBob);
  clock.runUntilIdle();
  ASSERT_TRUE(conference->getMemberById(kBob));
  EXPECT_EQ(conference->getMemberById(kBob)->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(conference->joinedMembers.back()->uid, kBob);
  world.leave(kMeetingCid, kBob);
  clock.runUntilIdle();
  EXPECT_EQ(conference->getMemberById(kBob)->status(), ConfMemberStatus::leave);
  EXPECT_EQ(conference->notJoinedMembers.back()->uid, kBob);
  const S s;
  std::string kind = s.video_conference();
  std::transform(kind.begin(), kind.end(), kind.begin(), ::tolower);
  EXPECT_EQ(tips, (std::vector<std::string>{"Bob " + s.conf_joined() + kind,
                                            "Bob " + s.conf_leaved() + kind}));
  std::vector<std::string> actions;
  for (const auto& bar : hostCommands("update_conf_bluebar_status"))
    actions.push_back(bar["action"]);
  EXPECT_EQ(actions, (std::vector<std::string>{"join", "leave"}));
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
}

TEST_F(ConferenceScenarioTest, RejectingSendsTheRejectAndCancellingNeedsTheHost) {
  world.startCall(kMeetingCid + 5, kAlice, kSelf);
  clock.runUntilIdle();
  sent.clear();
  host.clearSent();
  auto call = meetingRecord(kMeetingCid + 5);
  call->isMeeting = false;
  call->callType = ConferenceCallType::double_;
  call->setClientStatus(ConfClientStatus::incoming);
  service().currentConf = call;
  run(service().rejectConference(call, 1));
  ASSERT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:reject"}));
  EXPECT_EQ(sent[0].head("reason"), "1");
  EXPECT_EQ(call->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(call->disconnectCause, 3);  // the local reject of the report wins
  EXPECT_EQ(call->traceReport.dcrMsg, "local reject");
  const auto bars = hostCommands("update_conf_bluebar_status");
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars[0]["action"], "reject");
  EXPECT_EQ(bars[0]["senderUid"], kSelf);

  // A plain member of a meeting cannot cancel it for everyone.
  auto meeting = joinMeeting();
  sent.clear();
  run(service().cancelConference(meeting, 1));
  EXPECT_TRUE(sentKeys().empty());
  EXPECT_EQ(meeting->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(meeting->disconnectCause, 5);
}

// A member refresh hands the reply's recording heads to smart recording and,
// when the meeting has a chat session, fetches the chat.
TEST_F(ConferenceScenarioTest, AMemberTheRefreshFindsRingingLeavesTheGalleryAMomentAfterNoAnswer) {
  joinMeeting();
  auto& current = *service().currentConf;
  for (const bool gallery : {true, false}) {
    SCOPED_TRACE(gallery ? "gallery" : "speaker");
    current.videoLayoutMode =
        gallery ? ZelkVideoDisplayMode::gallery : ZelkVideoDisplayMode::speaker;
    auto refresh = service().refreshMembersOfConference(service().currentConf, false);
    clock.advance(100);
    const MemberPtr bob = current.getMemberById(kBob);
    ASSERT_TRUE(bob);
    ASSERT_EQ(bob->status(), ConfMemberStatus::waiting);
    clock.advance(60'000);
    EXPECT_EQ(bob->status(), ConfMemberStatus::noResponse);
    // The gallery shows the unanswered member a moment longer.
    EXPECT_EQ(current.galleryCache.pendingRemoval->size(), gallery ? 1u : 0u);
    clock.advance(2'000);
    EXPECT_TRUE(current.galleryCache.pendingRemoval->empty());
    run(std::move(refresh));
  }
}

TEST_F(ConferenceScenarioTest, AMemberRefreshTellsSmartRecordingAndFetchesTheChat) {
  using Auto = MultimediaAutoAIRecord;
  auto conference = joinMeeting();
  auto& record = conference->smartRecord;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> heads;
    bool recording;
    bool aiRecording;
    Auto autoRecord;
    bool fetchesChat;
  };
  const std::vector<Case> cases = {
      {"recording with AI, automatic start asked",
       {{"recording", "1"}, {"ai_record", "1"}, {"auto_ai_record", "2"}}, true, true,
       Auto::needAutoStart, false},
      {"automatic recording started, a chat session", {{"auto_ai_record", "1"}, {"im_session", "1"}},
       true, true, Auto::started, true},
      // Absent flags leave the state; an absent mode is unknown.
      {"nothing said", {}, true, true, Auto::unknown, false},
      {"recording off, no chat session", {{"recording", "0"}, {"ai_record", "0"}, {"im_session", "0"}},
       false, false, Auto::unknown, false},
  };
  dropped.insert("multimedia:get_member");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    engine::detach(service().refreshMembersOfConference(conference, false));
    clock.flush();  // answered before the command's time-out would retry it
    ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:get_member"});
    const auto p = memberReply(sent.back().seq, c.heads, kSelf, "1");
    sent.clear();
    host.onTCPResponse(toBaseResponse(p));
    clock.runUntilIdle();
    EXPECT_EQ(record.isRecording, c.recording);
    EXPECT_EQ(record.aiRecordState, c.aiRecording);
    EXPECT_EQ(record.autoAIRecord, c.autoRecord);
    bool fetched = false;
    for (const auto& k : sentKeys()) fetched = fetched || k == "lightim:get_diff_msgs";
    EXPECT_EQ(fetched, c.fetchesChat);
  }
}

// The booked attendees' answer hands the meeting's location on to the
// meeting-room suggestion, which asks where to search.
TEST_F(ConferenceScenarioTest, TheBookedAttendeesHandTheLocationToTheRoomSuggestion) {
  auto conference = joinMeeting();
  directory.current_->corpId = 1;
  conference->meetingRoomRefreshed = false;
  dropped.insert("multimedia:get_member");
  sent.clear();
  host.clearSent();
  engine::detach(service()._refreshBookingMembersOfConference(conference));
  clock.flush();
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:get_member"});
  host.onTCPResponse(
      toBaseResponse(memberReply(sent.back().seq, {{"conf_location", "Annex Hall"}}, kBob, "1001")));
  clock.runUntilIdle();
  EXPECT_FALSE(host.sentMessages("event_get_server_url").empty());
}

}  // namespace
