// The conference service against the scenario world: joining while the user
// is in a meeting on another client, a natively received call checked
// against the server, the member picker, and the host's events (background
// reports, a phone call during a meeting, a join from a chat card).
#include "app/l10n/s.h"
#include "app/meeting/model/config/tips_config.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

constexpr int64_t kOtherCid = 770002;
constexpr int64_t kOtherNumber = 880002;

class ConfirmationRecorder : public ZelkConferenceServiceDelegate {
 public:
  void confirmSwitchRemoteConferenceToLocal(Conference& c) override {
    lines.push_back("switch " + std::to_string(c.oppositeId));
  }
  void confirmHangUpRemoteAndJoin(Conference& c, const ServerConference& remote) override {
    lines.push_back("hang up " + std::to_string(remote.id) + " join " +
                    std::to_string(c.oppositeId));
  }
  void onJoinSecondConference() override { lines.push_back("second"); }
  std::vector<std::string> lines;
};

class ConferenceEventsTest : public MeetingWorldTest {
 protected:
  ConferenceEventsTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    step();
    service().registerListener(recorder);
    sent.clear();
  }

  void step(int64_t ms = 50) { clock.advance(ms); }
  size_t count(const std::string& key) const {
    const auto keys = sentKeys();
    return std::count(keys.begin(), keys.end(), key);
  }
  void joinMeeting() {
    engine::detach(service().joinConference(meetingRecord()));
    step(3000);
    ASSERT_EQ(service().currentConf->clientStatus(), ConfClientStatus::onGoing);
    sent.clear();
    host.rtcCalls.clear();
  }
  // The user in meeting `kOtherCid + index` on the phone, with nothing heard yet.
  service::WorldConference& meetingOnThePhone(size_t index, int64_t mediaType = 2) {
    const auto n = static_cast<int64_t>(index);
    world.addUser(kSelf, "Me", "android");
    auto& other =
        world.scheduleMeeting(kOtherCid + n, "Other", kBob, kOtherNumber + n, {kSelf}, mediaType);
    world.join(other.cid, kSelf);
    step();
    sent.clear();
    host.clearSent();
    recorder->lines.clear();
    return other;
  }
  // The user's own status reports of one kind.
  std::vector<const Sent*> statusReports(const std::string& selfAction) const {
    std::vector<const Sent*> out;
    for (const auto& s : sent)
      if (s.key == "multimedia:status" && s.head("self_action") == selfAction) out.push_back(&s);
    return out;
  }

  std::shared_ptr<ConfirmationRecorder> recorder = std::make_shared<ConfirmationRecorder>();
};

TEST_F(ConferenceEventsTest, JoiningChecksTheUsersOtherClients) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool joins;
    std::vector<std::string> confirmations;
  };
  const std::vector<Case> cases = {
      {"no other client", [] {}, true, {}},
      {"the same meeting on another computer of this platform",
       [&] { world.join(kMeetingCid, kSelf); },
       true,
       {}},
      {"the same meeting on the phone",
       [&] {
         world.addUser(kSelf, "Me", "android");
         world.join(kMeetingCid, kSelf);
       },
       false,
       {"switch 880001"}},
      {"another meeting on the phone",
       [&] {
         world.addUser(kSelf, "Me", "android");
         world.scheduleMeeting(kOtherCid, "Other", kBob, kOtherNumber, {kSelf});
         world.join(kOtherCid, kSelf);
       },
       false,
       {"hang up 880002 join 880001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    sent.clear();
    recorder->lines.clear();
    auto conference = meetingRecord();
    engine::detach(service().joinConferenceAndHandleConflict(conference));
    step(3000);
    EXPECT_EQ(sentKeys().front(), "multimedia:query_usrconf");
    EXPECT_EQ(count("multimedia:join"), c.joins ? 1u : 0u);
    EXPECT_EQ(recorder->lines, c.confirmations);
    if (c.joins) {
      EXPECT_EQ(conference->entryMediaType(), ConfEntryMediaType::video);
      engine::detach(service().leaveConference(conference));
      step(3000);
    }
    world.leave(kMeetingCid, kSelf);
    world.addUser(kSelf, "Me", "mac");
    step();
  }
}

TEST_F(ConferenceEventsTest, TheServersListingOfTheSameCidGivesTheEntryMediaType) {
  // Each row: the service lists the user's video meeting 770001 (chat 880001)
  // and a voice meeting of its own; the user is in neither on another client.
  enum Chat { itsOwn, none, theVideoMeetings };
  struct Case {
    const char* name;
    bool voiceMeetingsCid;  // otherwise the video meeting's
    Chat chat;
    ConfEntryMediaType entry;
  };
  const std::vector<Case> cases = {
      {"the same cid and chat", true, itsOwn, ConfEntryMediaType::audio},
      {"the same cid, no chat", true, none, ConfEntryMediaType::audio},
      {"the same cid, another chat", true, theVideoMeetings, ConfEntryMediaType::audio},
      {"another cid in the same chat", false, itsOwn, ConfEntryMediaType::video},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto n = static_cast<int64_t>(i);
    auto& voice = world.scheduleMeeting(kOtherCid + n, "Voice", kAlice, kOtherNumber + n, {kSelf}, 0);
    step();
    sent.clear();
    auto conference = meetingRecord(c.voiceMeetingsCid ? voice.cid : kMeetingCid);
    conference->oppositeId =
        c.chat == itsOwn ? voice.id : c.chat == none ? 0 : kMeetingNumber;
    engine::detach(service().joinConferenceAndHandleConflict(conference));
    step(3000);
    EXPECT_EQ(count("multimedia:join"), 1u);
    EXPECT_EQ(conference->entryMediaType(), c.entry);
    engine::detach(service().leaveConference(conference));
    step(3000);
  }
}

TEST_F(ConferenceEventsTest, AMeetingOnAnotherClientIsTheSameOnlyByItsCid) {
  struct Case {
    const char* name;
    bool sameCid;
    bool sameChat;
    bool asksToSwitch;  // otherwise it asks to hang up there and join here
  };
  const std::vector<Case> cases = {
      {"the same cid and chat", true, true, true},
      {"the same cid, another chat", true, false, true},
      {"another cid in the same chat", false, true, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto& other = meetingOnThePhone(i);
    auto conference = meetingRecord(c.sameCid ? other.cid : kMeetingCid);
    conference->oppositeId = c.sameChat ? other.id : kMeetingNumber;
    engine::detach(service().joinConferenceAndHandleConflict(conference));
    step(3000);
    EXPECT_EQ(count("multimedia:join"), 0u);
    const std::string chat = std::to_string(conference->oppositeId);
    EXPECT_EQ(recorder->lines,
              (std::vector<std::string>{c.asksToSwitch
                                            ? "switch " + chat
                                            : "hang up " + std::to_string(other.id) + " join " +
                                                  chat}));
    world.leave(other.cid, kSelf);
    step();
  }
}

TEST_F(ConferenceEventsTest, AJoinWhoseQueryFailsEndsWithTheNetworkToast) {
  world.setReplyCode("multimedia:query_usrconf", 500);
  engine::detach(service().joinConferenceAndHandleConflict(meetingRecord()));
  step(3000);
  EXPECT_EQ(count("multimedia:join"), 0u);
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().conf_network_error()}));
  EXPECT_TRUE(logged("queryUserConf failed， response="));
}

TEST_F(ConferenceEventsTest, ALiveBroadcastOnAnotherClientBlocksTheJoin) {
  struct Case {
    const char* name;
    std::string scene;
    bool sameMeeting;
  };
  const std::vector<Case> cases = {
      {"a live broadcast", "live", false},
      {"a live broadcast in preparation", "prepare_live", false},
      {"the meeting itself broadcast", "live", true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto& other = meetingOnThePhone(i);
    other.scene = c.scene;
    auto conference = meetingRecord(c.sameMeeting ? other.cid : kMeetingCid);
    if (c.sameMeeting) conference->oppositeId = other.id;
    engine::detach(service().joinConferenceAndHandleConflict(conference));
    step(3000);
    EXPECT_EQ(count("multimedia:join"), 0u);
    EXPECT_TRUE(recorder->lines.empty());
    EXPECT_EQ(toasts(), (std::vector<std::string>{S().cant_join_in_live_tip()}));
    world.leave(other.cid, kSelf);
    step();
  }
}

TEST_F(ConferenceEventsTest, TheOtherClientsMediaTypeBecomesTheEntryMediaType) {
  struct Case {
    const char* name;
    int64_t mediaType;  // as the service lists the meeting on the phone
    ConfEntryMediaType entry;
  };
  const std::vector<Case> cases = {
      {"voice", 0, ConfEntryMediaType::audio},
      {"video", 2, ConfEntryMediaType::video},
      {"a type this client does not know", 7, ConfEntryMediaType::unknown},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto& other = meetingOnThePhone(i, c.mediaType);
    auto conference = meetingRecord(other.cid);
    conference->oppositeId = other.id;
    engine::detach(service().joinConferenceAndHandleConflict(conference));
    step(3000);
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"switch " + std::to_string(other.id)}));
    EXPECT_EQ(conference->entryMediaType(), c.entry);
    world.leave(other.cid, kSelf);
    step();
  }
}

TEST_F(ConferenceEventsTest, AScreenshotIsReportedWithTheShareType) {
  struct Case {
    ZelkMeetingShareType type;
    const char* text;
  };
  const std::vector<Case> cases = {
      {ZelkMeetingShareType::none, "0"},
      {ZelkMeetingShareType::screen, "1"},
      {ZelkMeetingShareType::lumShare, "2"},
      {ZelkMeetingShareType::rezizOdivi, "3"},
  };
  auto conference = meetingRecord();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    host.clearSent();
    conference->shareData.shareType = c.type;
    service().reportScreenshot(conference.get());
    const auto reports = host.sentMessages("local_report");
    ASSERT_EQ(reports.size(), 1u);
    const Json report = Json::parse(*reports[0].params);
    EXPECT_EQ(report["rep_id"], "10008.1.44");
    EXPECT_EQ(report["rep_type"], "click");
    EXPECT_EQ(
        report["rep_params"],
        (Json{
            {"screenKey", "Meeting"},
            {"class", "ZelkConferenceService"},
            {"params",
             {{"cid", std::to_string(kMeetingCid)}, {"title", "Weekly"}, {"shareType", c.text}}}}));
  }
  // A conference the service never numbered reports nothing.
  host.clearSent();
  conference->cid = 0;
  service().reportScreenshot(conference.get());
  EXPECT_TRUE(host.sentMessages("local_report").empty());
}

TEST_F(ConferenceEventsTest, DialTonesGoToTheEngine) {
  joinMeeting();
  run(service().sendDTMF("5"));
  EXPECT_TRUE(logged("sendDTMF 5"));
  EXPECT_EQ(
      std::count(host.rtcCalls.begin(), host.rtcCalls.end(), "audioSendDtmf {\"dtmfCode\":53}"), 1);
}

TEST_F(ConferenceEventsTest, ANativelyReceivedCallStaysOnlyWhileTheServerListsItWaiting) {
  struct Case {
    const char* name;
    int64_t cid;
    std::function<void()> arrange;
    bool stays;
    const char* reason;  // the end's context, when it ends for the check
  };
  // The world lists the meeting with the user invited; an unknown cid is not
  // listed at all.
  const std::vector<Case> cases = {
      {"listed, waiting", kMeetingCid, [] {}, true, nullptr},
      {"not listed", 123456, [] {}, false, nullptr},
      {"listed, the user in it on another client", kMeetingCid,
       [&] { world.join(kMeetingCid, kSelf); }, false,
       "context = offline conf is invalid, current member status =  ConfMemberStatus.inCall"},
      {"the query refused", kMeetingCid,
       [&] { world.setReplyCode("multimedia:query_usrconf", 500); }, false,
       "context = android offline conf is invalid, queryUsrConf failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    step();
    host.clearSent();
    sent.clear();
    logs.clear();
    ring->lines.clear();
    Json info = meetingRecord(c.cid)->toJson();
    service().handleHostMessage("native_incoming", Json{{"conf_info", info.dump()}});
    step();
    auto current = service().currentConf;
    EXPECT_EQ(current->cid, c.cid);
    EXPECT_EQ(sentKeys().front(), "multimedia:query_usrconf");
    ASSERT_EQ(hostCommands("on_new_conference_incoming").size(), 1u);
    EXPECT_FALSE(ring->lines.empty());
    EXPECT_EQ(current->clientStatus() == ConfClientStatus::incoming, c.stays);
    if (!c.stays) EXPECT_EQ(current->disconnectCause, 1);
    if (c.reason) EXPECT_TRUE(logged(c.reason)) << c.reason;
    engine::detach(service().handleConferenceEndState(1, "test"));
    step(3000);
    world.setReplyCode("multimedia:query_usrconf", std::nullopt);
    world.leave(kMeetingCid, kSelf);
    step();
  }
}

TEST_F(ConferenceEventsTest, ALockedMeetingOpensThePickerOnlyForItsHosts) {
  joinMeeting();
  auto& conference = *service().currentConf;
  conference.locked = true;
  service().selectMember();
  EXPECT_TRUE(host.sentMessages("add_member_event").empty());
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().video_meeting_locked_cannot_add_member()}));
  conference.currentMember()->isCohost = true;
  service().selectMember();
  step();
  const auto picker = host.sentMessages("add_member_event");
  ASSERT_EQ(picker.size(), 1u);
  EXPECT_EQ(picker[0].msgType, "front_msg_type_normal");
  const Json params = Json::parse(*picker[0].params);
  EXPECT_EQ(params["biz_type"], "meeting");
  EXPECT_EQ(params["id"], kMeetingNumber);
  EXPECT_EQ(params["media_type"], 2);
  // Alice and the user in the call, Bob still rung.
  EXPECT_EQ(params["added_members"].size(), 3u);
}

class BackgroundReportTest : public ConferenceEventsTest {
 protected:
  BackgroundReportTest() {
    joinMeeting();
    // Background notices belong to interviews.
    service().currentConf->meetingSource = MeetingSource::interview;
  }
  void background(int64_t status) {
    service().handleHostMessage("background_change_event", Json{{"status", status}});
  }
};

TEST_F(BackgroundReportTest, BackWithinTheGraceTimeSendsNothing) {
  background(1);
  step(1000);
  background(2);
  step(5000);
  EXPECT_TRUE(statusReports("background_change").empty());
  // Foreground without an earlier report, and status 0, send nothing either.
  background(2);
  step(3000);
  background(0);
  step(3000);
  EXPECT_TRUE(statusReports("background_change").empty());
  EXPECT_TRUE(logged("send background status = 0"));
}

// The interview configuration's grace time replaces the 2 s; one that is no
// integer fails the host's command instead of reading as 2.
TEST_F(BackgroundReportTest, TheConfiguredGraceTimeHoldsTheReport) {
  VoipABTestConfig::interviewMeetingConfig = Json{{"background_times", 5}};
  background(1);
  step(4900);
  EXPECT_TRUE(statusReports("background_change").empty());
  step(1200);
  EXPECT_EQ(statusReports("background_change").size(), 1u);
  background(2);
  step(2000);
  VoipABTestConfig::interviewMeetingConfig = Json{{"background_times", "5"}};
  EXPECT_ANY_THROW(background(1));
  VoipABTestConfig::interviewMeetingConfig.reset();
}

TEST_F(BackgroundReportTest, AfterTheGraceTimeOneReportEachWay) {
  background(1);
  background(1);  // one timer only
  step(1900);
  EXPECT_TRUE(statusReports("background_change").empty());
  // The report waits for the server time, at most a second.
  step(1200);
  ASSERT_EQ(statusReports("background_change").size(), 1u);
  const auto& data = service().currentConf->backgroundData;
  ASSERT_TRUE(data);
  EXPECT_EQ(data->status, BackgroundStatus::background);
  EXPECT_FALSE(data->endTime);
  background(2);
  step(3000);
  ASSERT_EQ(statusReports("background_change").size(), 2u);
  EXPECT_EQ(data->status, BackgroundStatus::foreground);
  EXPECT_TRUE(data->endTime);
  EXPECT_TRUE(logged("send background success"));
}

// The report's resend rule is the conference's network-tips settings: a
// report reads them, loading them first when the conference has none yet.
TEST_F(BackgroundReportTest, AReportTakesItsResendRuleFromTheNetworkTips) {
  auto& tips = service().currentConf->netTipsEntity;
  tips.tipsConfig.reset();
  const auto asked = [&] {
    size_t n = 0;
    for (const auto& m : host.sentMessages("front_call_native_ABTest"))
      n += m.params && m.params->find("meeting_weak_network_toast_config") != std::string::npos;
    return n;
  };
  const size_t before = asked();
  background(1);
  step(3100);
  ASSERT_EQ(statusReports("background_change").size(), 1u);
  EXPECT_EQ(asked(), before + 1);
  EXPECT_TRUE(tips.tipsConfig.has_value());
  background(2);
  step(3000);
  ASSERT_EQ(statusReports("background_change").size(), 2u);
  EXPECT_EQ(asked(), before + 1) << "loaded once";
}

// A conference whose network tips give their own resend rule (2 resends, 7 s apart): the rule
// travels with the report, but its tag is not one the command layer resends under, so an
// unanswered report goes out once and fails at its 5000 ms time-out; nothing follows it, neither
// at the rule's 5 + 7 s nor at the built-in 5 + 5 s.
TEST_F(BackgroundReportTest, AnUnansweredReportIsSentOnceWhateverTheTipsResendRule) {
  auto& tips = service().currentConf->netTipsEntity;
  TipsConfig own;
  own.fromJson(Json{{"enable", 1},
                    {"show_weak_network_toast_only_for_interview", 1},
                    {"retry_send_status_count", 2},
                    {"retry_send_status_interval", 7}});
  tips.tipsConfig = own;
  dropped.insert("multimedia:status");
  background(1);
  // The grace time, then the server time (at most a second) before the report goes.
  int64_t waited = 0;
  while (statusReports("background_change").empty() && waited < 4000) {
    step(1);
    ++waited;
  }
  const auto reports = statusReports("background_change");
  ASSERT_EQ(reports.size(), 1u);
  const int64_t seq = reports.front()->seq;
  step(4999);
  EXPECT_FALSE(logged("send background error"));
  step(1);
  EXPECT_TRUE(logged("send background error"));
  EXPECT_FALSE(logged("send background success"));
  step(60000);
  const auto after = statusReports("background_change");
  ASSERT_EQ(after.size(), 1u) << "resent";
  EXPECT_EQ(after.front()->seq, seq);
}

TEST_F(ConferenceEventsTest, APhoneCallDuringTheMeetingIsATemporaryLeave) {
  // Outside a running meeting the state is only stored.
  service().handleHostMessage("system_pstn_call_state_event", Json{{"pstnCallState", 2}});
  step();
  EXPECT_EQ(service().pstnCallState, SystemPstnCallState::connected);
  EXPECT_TRUE(sent.empty());

  joinMeeting();
  auto& me = *service().currentConf->currentMember();
  // The user shares the screen: the call leaves the desktop share running.
  auto& share = service().currentConf->shareData;
  share.shareType = ZelkMeetingShareType::screen;
  share.shareMember = service().currentConf->currentMember();
  share.screenShareData->shareState = ZelkShareState::sharing;
  service().handleHostMessage("system_pstn_call_state_event", Json{{"pstnCallState", 1}});
  step();
  EXPECT_EQ(toasts().back(), S().call_state_in_call_tip());
  EXPECT_EQ(share.shareType, ZelkMeetingShareType::screen);
  EXPECT_EQ(share.screenShareData->shareState, ZelkShareState::sharing);
  EXPECT_TRUE(statusReports("cancel_share").empty());
  service().handleHostMessage("system_pstn_call_state_event", Json{{"pstnCallState", 2}});
  step();
  EXPECT_EQ(statusReports("start_leave_temporary").size(), 1u);
  EXPECT_TRUE(me.isTempLeave);
  EXPECT_EQ(share.shareType, ZelkMeetingShareType::screen);
  EXPECT_TRUE(statusReports("cancel_share").empty());
  EXPECT_EQ(service().currentConf->traceReport.isSpeakerMute, 1);
  const auto& calls = host.rtcCalls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "audioSetSpeakerMute {\"muteFlag\":1}"),
            calls.end());
  // Microphone and camera muted for the others, not as the user's own act.
  EXPECT_NE(me.micState, DeviceState::open);
  EXPECT_NE(me.camState, DeviceState::open);
  EXPECT_TRUE(toasts().back() == S().call_state_in_call_tip());

  host.rtcCalls.clear();
  service().handleHostMessage("system_pstn_call_state_event", Json{{"pstnCallState", 3}});
  step();
  EXPECT_EQ(statusReports("stop_leave_temporary").size(), 1u);
  EXPECT_FALSE(me.isTempLeave);
  EXPECT_EQ(service().currentConf->traceReport.isSpeakerMute, 0);
  EXPECT_EQ(rtcMethods().size(), 3u);  // input restored, speaker on, output restored
  EXPECT_EQ(toasts().back(), S().call_state_idle_tip());
  EXPECT_NE(me.micState, DeviceState::open);
  EXPECT_NE(me.camState, DeviceState::open);
  // A state that is no number changes nothing.
  service().handleHostMessage("system_pstn_call_state_event", Json{{"pstnCallState", "2"}});
  EXPECT_EQ(service().pstnCallState, SystemPstnCallState::disconnected);
}

// The phone call's states come over the meeting channel as the host sends
// them. Temporary-leave reports the service leaves unanswered fail at their
// time-out with no code to name; the microphone goes quiet all the same and
// the idle tip follows the end of the call.
TEST_F(ConferenceEventsTest, AnUnansweredTemporaryLeaveNamesNoCode) {
  joinMeeting();
  auto& me = *service().currentConf->currentMember();
  auto phone = [this](int64_t state) {
    channels::EncodableList args;
    args.emplace_back("system_pstn_call_state_event");
    args.emplace_back(channels::EncodableMap{{"pstnCallState", state}});
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
  };
  dropped.insert("multimedia:status");
  phone(2);
  step(4999);
  EXPECT_FALSE(logged("startLeaveTemporary error"));
  step(1);
  EXPECT_EQ(statusReports("start_leave_temporary").size(), 1u);
  EXPECT_TRUE(logged("[ConfEventReceiver] [VideoConf][normal]startLeaveTemporary error null"));
  EXPECT_FALSE(me.isTempLeave);
  EXPECT_NE(me.micState, DeviceState::open);
  phone(3);
  step(5000);
  EXPECT_EQ(statusReports("stop_leave_temporary").size(), 1u);
  EXPECT_TRUE(logged("[ConfEventReceiver] [VideoConf][normal]stopLeaveTemporary error null"));
  step(1);
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), S().call_state_idle_tip());
}

TEST_F(ConferenceEventsTest, AJoinFromAChatCardJoinsOnlyAKnownConference) {
  auto incoming = meetingRecord();
  incoming->setClientStatus(ConfClientStatus::incoming);
  service().currentConf = incoming;
  auto joinCommand = [&](int64_t cid) {
    NA2FrontMessage m;
    m.event = "Meeting";
    m.params = Json{{"cmd", "join_conference"}, {"data", {{"cid", cid}}}}.dump();
    service().onReceiveMsg(m);
    step(3000);
  };
  joinCommand(999);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(recorder->lines.empty());
  joinCommand(kMeetingCid);
  EXPECT_EQ(count("multimedia:join"), 1u);
  // Parameters that are no JSON object, a "data" that is no map and a "cid"
  // that is no integer fail the event; a command without "data" names no
  // conference.
  for (const char* params : {"{not json", "[1]", R"({"cmd":"join_conference","data":[]})",
                             R"({"cmd":"join_conference","data":{"cid":"770001"}})"}) {
    SCOPED_TRACE(params);
    NA2FrontMessage broken;
    broken.event = "Meeting";
    broken.params = params;
    EXPECT_ANY_THROW(service().onReceiveMsg(broken));
  }
  NA2FrontMessage none;
  none.event = "Meeting";
  EXPECT_THROW(service().onReceiveMsg(none), std::exception);
  NA2FrontMessage bare;
  bare.event = "Meeting";
  bare.params = R"({"cmd":"join_conference"})";
  service().onReceiveMsg(bare);
  step(3000);
  EXPECT_EQ(count("multimedia:join"), 1u);
}

}  // namespace

namespace {

using namespace meeting_testing;

TEST_F(ConferenceEventsTest, ThePickersMembersAreInvitedTelephoneNumbersWithTemporaryUids) {
  joinMeeting();
  User me = *directory.current_;
  me.corpAuthed = true;
  me.allowPstn = true;
  directory.current_ = me;
  const MemberPtr bob = service().currentConf->getMemberById(kBob);
  ASSERT_TRUE(bob);
  NA2FrontMessage reply;
  reply.event = "add_member_reply";
  reply.params = Json{{"biz_type", "meeting"},
                      {"data",
                       {{{"imid", kBob}, {"name", "Someone else"}},
                        {{"phone", "13800000000"}, {"name", "Desk phone"}},
                        {{"phone", "01000000000"}, {"name", "Front desk"}}}}}
                     .dump();
  service().onReceiveMsg(reply);
  step(500);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].key, "multimedia:id_alloc");
  // The numbers in the order they were picked.
  const auto first = sent[0].body.find("13800000000");
  ASSERT_NE(first, std::string::npos) << sent[0].body;
  EXPECT_LT(first, sent[0].body.find("01000000000")) << sent[0].body;
  EXPECT_EQ(sent[1].key, "multimedia:add_member");
  // Bob's known record, unchanged, and the number under its temporary uid.
  EXPECT_EQ(bob->_getShowName(), "Bob");
  EXPECT_NE(sent[1].body.find(std::to_string(kBob)), std::string::npos) << sent[1].body;
  EXPECT_NE(sent[1].body.find("13800000000"), std::string::npos) << sent[1].body;
  EXPECT_TRUE(uncaught.empty());
}

// A pick that does not read fails the host's reply: the engine's report gets
// it and nobody, not even the picks that read, is invited.
TEST_F(ConferenceEventsTest, APickThatDoesNotReadFailsTheWholeReply) {
  joinMeeting();
  NA2FrontMessage reply;
  reply.event = "add_member_reply";
  reply.params =
      Json{{"biz_type", "meeting"},
           {"data", {{{"phone", "13800000000"}, {"name", "Desk phone"}}, {{"imid", "not a uid"}}}}}
          .dump();
  uncaught.clear();
  sent.clear();
  // The host's road: the desktop's receiver hands the event to the service,
  // as the main window's channel manager does.
  auto& front = AppRuntime::api2FrontImpl();
  const auto saved = front.deskEventReceiver;
  front.deskEventReceiver = [&front](const NA2FrontMessage& m) {
    front.conferenceService->onReceiveMsg(m);
    return channels::EncodableValue();
  };
  host.toFrontMessage(reply);
  step(500);
  front.deskEventReceiver = saved;
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("imid"), std::string::npos) << uncaught[0];
}

// The host's events and commands read their parameters by their kinds: a
// text that is none, no JSON or no object, and a value of another kind, fail
// the event and change nothing; only what the event leaves out takes its
// default.
TEST_F(ConferenceEventsTest, HostEventsWhoseParametersDoNotReadFail) {
  joinMeeting();
  auto conference = service().currentConf;
  struct Message {
    const char* event;
    std::optional<std::string> params;
  };
  const Message messages[] = {
      {"add_member_reply", std::nullopt},
      {"add_member_reply", "no json"},
      {"add_member_reply", "[]"},
      {"add_member_reply", R"({"biz_type":"meeting"})"},
      {"add_member_reply", R"({"biz_type":"meeting","data":{}})"},
      {"add_member_reply", R"({"biz_type":"meeting","data":[5]})"},
      {"system_sleep_state_changed", std::nullopt},
      {"system_sleep_state_changed", "[]"},
      {"system_sleep_state_changed", R"({"is_sleep":"true"})"},
  };
  for (const auto& m : messages) {
    SCOPED_TRACE(std::string(m.event) + " " + m.params.value_or("(none)"));
    sent.clear();
    EXPECT_ANY_THROW(service().onReceiveMsg(NA2FrontMessage{.event = m.event, .params = m.params}));
    step(500);
    EXPECT_TRUE(sent.empty());
  }
  const std::pair<const char*, Json> commands[] = {
      {"background_change_event", Json{{"status", "1"}}},
      {"native_incoming", Json::object()},
      {"native_incoming", Json{{"conf_info", 5}}},
      {"native_incoming", Json{{"conf_info", "[1]"}}},
  };
  for (const auto& [command, params] : commands) {
    SCOPED_TRACE(std::string(command) + " " + params.dump());
    sent.clear();
    EXPECT_ANY_THROW(service().handleHostMessage(command, params));
    step(3000);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(service().currentConf, conference);
  }
  EXPECT_FALSE(service().backgroundReportTimer);
  // A sleep flag that is left out records nothing; one that is given is recorded.
  service().onReceiveMsg(NA2FrontMessage{.event = "system_sleep_state_changed", .params = "{}"});
  EXPECT_FALSE(logged("会议收到休眠唤醒通知"));
  service().onReceiveMsg(
      NA2FrontMessage{.event = "system_sleep_state_changed", .params = R"({"is_sleep":true})"});
  EXPECT_TRUE(logged("*************会议收到休眠唤醒通知 true*************"));
}

TEST_F(ConferenceEventsTest, ATcpReportEventReachesTheFeedbackService) {
  joinMeeting();
  // The report names the latest speaker.
  service().currentConf->speakerCache.push_back(service().currentConf->getMemberById(kAlice));
  NA2FrontMessage event;
  event.event = "event_send_tcp_report";
  event.params = Json{{"type", 1}}.dump();
  service().onReceiveMsg(event);
  step(500);
  EXPECT_EQ(count("multimedia:report"), 1u);
  // No text is the empty text, which is no JSON; a text that is no object,
  // and values of another kind, fail the report too: the engine's report
  // gets each, and nothing is sent.
  uncaught.clear();
  const std::optional<std::string> broken[] = {std::nullopt, "[]", R"({"type":"2"})",
                                               R"({"type":2,"upload":1})",
                                               R"({"type":2,"upload":true,"traceId":7})"};
  for (const auto& params : broken) {
    service().onReceiveMsg(NA2FrontMessage{.event = "event_send_tcp_report", .params = params});
    step(500);
  }
  EXPECT_EQ(count("multimedia:report"), 1u);
  EXPECT_EQ(uncaught.size(), std::size(broken));
}

}  // namespace
