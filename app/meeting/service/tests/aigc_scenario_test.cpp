// AI minutes and smart recording against the scenario world, the RTC
// stand-in and the minutes' web endpoints on loopback: what the engine
// sends, in order, and the states it reaches.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/services/convert_utils.h"
#include "platform/service/live_show_web_routes.h"
#include "platform/service/meeting_web_routes.h"
#include "platform/service/minutes_web_routes.h"

namespace {

using namespace meeting_testing;

struct Heard : ZelkMeetingAigcServiceDelegate, ZelkMeetingSmartRecordServiceDelegate {
  std::vector<std::string> lines;
  void onAigcStatusChanged(bool self, int64_t uid) override {
    lines.push_back("status " + std::to_string(self) + " " + std::to_string(uid));
  }
  void onShowAskAigcDialog(const std::string& name) override { lines.push_back("ask " + name); }
  void onAdminRefuseAigc(const MemberPtr& m) override {
    lines.push_back("refused " + std::to_string(m ? m->uid : 0));
  }
  void onAdminAgreeAigc(const MemberPtr& m) override {
    lines.push_back("agreed " + std::to_string(m ? m->uid : 0));
  }
  void onSmartRecordApplyRecordingFromMyself() override { lines.push_back("apply"); }
  void onSmartRecordApplyRecordingFromOthers(int64_t uid, bool) override {
    lines.push_back("applied by " + std::to_string(uid));
  }
  void onSmartRecordRefusedRecord(bool, int64_t uid) override {
    lines.push_back("record refused by " + std::to_string(uid));
  }
  void onJoinMidWayStatusChanged(const Json& map, bool finish) override {
    lines.push_back("midway " + map["status"].dump() + (finish ? " finish" : ""));
    lastMidway = map;
  }
  Json lastMidway;
  void onIdleShouldCancel(const std::string& wait, const std::string& idle) override {
    lines.push_back("idle " + wait + " " + idle);
  }
  void onScreenShotListChanged(bool full, const std::vector<Json>& list, bool, bool shot) override {
    lines.push_back("shots " + std::to_string(full) + " " + std::to_string(list.size()) +
                    (shot ? " own" : ""));
  }
  void onSmartRecordApplyStopRecording() override { lines.push_back("confirm stop"); }
  void onSmartRecordStatusChanged(std::optional<int64_t>) override { lines.push_back("record"); }
};

class AigcScenarioTest : public WithMeetingWeb<MeetingWorldTest> {
 protected:
  AigcScenarioTest() : minutesWeb(server), shotsWeb(server), liveShow(server) {
    VoipAiMinutesConfig::ak = "ak-1";
    VoipAiMinutesConfig::sk = "sk-1";
    minutesWeb.setKeys("ak-1", "sk-1");
    // The live stream's keys, as the configuration gives them, on the
    // engine's clock.
    liveShow.setKeys("live-ak", "live-sk");
    liveShow.setClock([this] { return clock.now(); });
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [](const Front2NAMessage& m) {
      const std::string key = Json::parse(*m.params).value("qecoreKey", "");
      if (key == "live_lss_api_auth_code/ak") return Value(std::string("live-ak"));
      if (key == "live_lss_api_auth_code/sk") return Value(std::string("live-sk"));
      return Value();
    });
    heard = std::make_shared<Heard>();
  }
  ~AigcScenarioTest() override {
    VoipAiMinutesConfig::ak.clear();
    VoipAiMinutesConfig::sk.clear();
  }
  // The user in the world's meeting, run by `creator`.
  void enter(int64_t creator) {
    world.scheduleMeeting(kMeetingCid, "Weekly", creator, kMeetingNumber, {kSelf, kAlice, kBob});
    for (int64_t uid : {kSelf, kAlice, kBob})
      if (uid != kSelf && uid != creator) world.join(kMeetingCid, uid);
    if (creator != kSelf) world.join(kMeetingCid, creator);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    until([&] { return conf().clientStatus() == ConfClientStatus::onGoing; });
    conf().currentMember()->isHost = creator == kSelf;
    aigc().registerListener(heard);
    record().registerListener(heard);
    sent.clear();
    host.clearSent();
    host.rtcCalls.clear();
  }
  Conference& conf() { return *service().currentConf; }
  ZelkMeetingAigcService& aigc() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  }
  ZelkMeetingSmartRecordService& record() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
  }
  std::vector<std::string> manageLines() const {
    std::vector<std::string> out;
    for (const auto& s : sent)
      if (s.key == "multimedia:manage" || s.key == "multimedia:status")
        out.push_back(s.key + " " + s.head("action") + " " + s.head("self_action") + " " +
                      s.head("refer_from"));
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : minutesWeb.requests()) {
      EXPECT_TRUE(r.signedRight) << r.path;
      const size_t at = r.path.rfind("/ai-minutes/");
      out.push_back(at == std::string::npos ? r.path : r.path.substr(at + 11));
    }
    return out;
  }
  // The requests for a recording's live stream.
  std::vector<service::HttpRequestRecord> liveRequests() const {
    std::vector<service::HttpRequestRecord> out;
    for (const auto& r : server.requests())
      if (r.path == service::LiveShowWebRoutes::kShowsPath &&
          r.queryValue("op") == "meeting_record")
        out.push_back(r);
    return out;
  }
  std::vector<std::string> content() {
    std::vector<std::string> out;
    for (const auto& item : aigc().aigcContentList)
      out.push_back(item->type.value_or("-") + (item->deleted ? "(deleted)" : ""));
    return out;
  }

  service::MinutesWebRoutes minutesWeb;
  service::MeetingWebRoutes shotsWeb;
  service::LiveShowWebRoutes liveShow;
  std::shared_ptr<Heard> heard;
};

TEST_F(AigcScenarioTest, TheHostSwitchesTheMinutesOnAndOff) {
  const S s;
  enter(kSelf);
  // A meeting whose minutes were never on: the host's first start is marked.
  conf().aigcStatus = ConferenceAigcStatus::neverOpened;
  aigc().startAigc();
  settle();
  EXPECT_EQ(rtcCount("aigcToggle"), 1);
  EXPECT_EQ(conf().aigcStatus, ConferenceAigcStatus::opened);
  EXPECT_TRUE(world.conference(kMeetingCid)->aigc);
  aigc().stopAigc();
  settle();
  EXPECT_EQ(conf().aigcStatus, ConferenceAigcStatus::closed);
  // Reopened: no longer the first opening, so no automatic mark.
  aigc().startAigc();
  settle();
  EXPECT_EQ(manageLines(), (std::vector<std::string>{
                               "multimedia:manage start_aigc <none> auto_aigc",
                               "multimedia:manage stop_aigc <none> <none>",
                               "multimedia:manage start_aigc <none> <none>"}));
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"status 1 10001", "status 1 10001",
                                                    "status 1 10001"}));
  // The engine refuses: a toast, nothing sent, the state kept.
  sent.clear();
  standin.setOperationState("aigcToggle", 2);
  aigc().stopAigc();
  settle();
  EXPECT_TRUE(manageLines().empty());
  const auto shown = toasts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), s.conf_aigc_exit_failed()), shown.end());
  EXPECT_EQ(conf().aigcStatus, ConferenceAigcStatus::opened);
  // A plain member, and any member of an encrypted meeting, sends nothing.
  conf().currentMember()->isHost = false;
  aigc().startAigc();
  conf().currentMember()->isHost = true;
  conf().encrypt = true;
  aigc().startAigc();
  settle();
  EXPECT_EQ(rtcCount("aigcToggle"), 4);
  EXPECT_TRUE(logged("_aigcToggle 不是管理员不能开启AIGC"));
  EXPECT_TRUE(logged("_aigcToggle 加密会议不能开启AIGC"));
}

TEST_F(AigcScenarioTest, AnAttendeeAsksAndAnOldHostCannotAnswer) {
  const S s;
  world.run("user 10002 Alice version=8.3.9");
  enter(kAlice);
  run(aigc().askAigc());
  settle();
  EXPECT_EQ(toasts().back(), s.conf_aigc_admin_low_version());
  EXPECT_EQ(conf().aigcAskUid, kSelf);
  world.run("user 10002 Alice version=9.8");
  run(aigc().askAigc());
  settle();
  EXPECT_EQ(toasts().back(), s.conf_aigc_sent());
  bool aliceHeard = false;
  for (const auto& p : world.outbox(kAlice))
    for (const auto& [k, v] : p.heads) aliceHeard |= k == "self_action" && v == "ask_aigc";
  EXPECT_TRUE(aliceHeard);
  // The host refuses; then switches on, and asking again only says so.
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "refuse_aigc"}});
  world.manage(kMeetingCid, kAlice, "start_aigc");
  settle();
  const size_t before = sent.size();
  run(aigc().askAigc());
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(toasts().back(), s.conf_aigc_enabled());
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"refused 10002", "status 0 10002"}));
  EXPECT_EQ(manageLines(), (std::vector<std::string>{"multimedia:status broadcast ask_aigc <none>",
                                                     "multimedia:status broadcast ask_aigc <none>"}));
}

// No answer, whether the time-out passed or the host sent nothing (no
// sequence number), is an action that failed.
TEST_F(AigcScenarioTest, AnAskOrRefusalWithoutAnAnswerSaysTheActionFailed) {
  const S s;
  world.run("user 10002 Alice version=9.8");
  enter(kAlice);
  dropped.insert("multimedia:status");
  run(aigc().askAigc());
  settle();
  EXPECT_EQ(toasts(), std::vector<std::string>{s.action_failed()});
  host.clearSent();
  run(aigc().replyAigc(false));
  settle();
  EXPECT_EQ(toasts(), std::vector<std::string>{s.action_failed()});

  dropped.clear();
  host.answerHostEvent("event_get_command_seq", Value());
  host.clearSent();
  run(aigc().askAigc());
  run(aigc().replyAigc(false));
  settle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{s.action_failed(), s.action_failed()}));
}

// The host answers an attendee's ask: agreeing starts the minutes for the
// asker, refusing tells the service whose ask it was; what the answer says
// decides the toast.
TEST_F(AigcScenarioTest, TheHostAnswersAnAskForTheMinutes) {
  const S s;
  enter(kSelf);
  conf().aigcStatus = ConferenceAigcStatus::closed;
  conf().aigcAskUid = kBob;
  run(aigc().replyAigc(true));
  settle();
  ASSERT_EQ(manageLines(),
            std::vector<std::string>{"multimedia:manage start_aigc <none> reply_ask_aigc"});
  EXPECT_EQ(sent.front().head("cid"), std::to_string(kMeetingCid));
  EXPECT_TRUE(toasts().empty());

  struct Answer {
    std::optional<int64_t> code;
    std::vector<std::string> toasts;
  };
  const std::vector<Answer> answers{
      {200, {s.conf_aigc_host_reject_tip()}}, {412, {}}, {500, {s.action_failed()}}};
  for (const Answer& answer : answers) {
    conf().aigcStatus = ConferenceAigcStatus::closed;
    world.setReplyCode("multimedia:status", answer.code);
    sent.clear();
    host.clearSent();
    run(aigc().replyAigc(false));
    settle();
    ASSERT_EQ(manageLines(),
              std::vector<std::string>{"multimedia:status broadcast refuse_aigc <none>"})
        << *answer.code;
    EXPECT_EQ(sent.front().head("ask_uid"), std::to_string(kBob)) << *answer.code;
    EXPECT_EQ(toasts(), answer.toasts) << *answer.code;
  }
  world.setReplyCode("multimedia:status", std::nullopt);

  // Already on: nothing goes out, whichever way the host answers.
  conf().aigcStatus = ConferenceAigcStatus::opened;
  for (bool agree : {true, false}) {
    sent.clear();
    host.clearSent();
    run(aigc().replyAigc(agree));
    settle();
    EXPECT_TRUE(manageLines().empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{s.conf_aigc_enabled()});
  }
  EXPECT_TRUE(logged("replyAigc isAgree:false AIGC已经开启"));
}

// An attendee applies for smart recording in the user's own name; a refused
// application says so, and one never answered lets the user apply again.
TEST_F(AigcScenarioTest, AnAttendeeAppliesForSmartRecording) {
  const S s;
  enter(kAlice);
  conf().smartRecord.isRequesting = true;
  run(record().applySmartRecord());
  settle();
  ASSERT_EQ(manageLines(),
            std::vector<std::string>{"multimedia:status broadcast ask_record <none>"});
  EXPECT_EQ(sent.front().head("ask_uid"), std::to_string(kSelf));
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(conf().smartRecord.isRequesting);

  world.setReplyCode("multimedia:status", 500);
  run(record().applySmartRecord());
  settle();
  EXPECT_EQ(toasts(), std::vector<std::string>{s.setting_server_exception()});
  EXPECT_TRUE(logged("applyStartRecord 500"));
  EXPECT_TRUE(conf().smartRecord.isRequesting);
  world.setReplyCode("multimedia:status", std::nullopt);

  // No answer at all is the same service exception.
  host.clearSent();
  logs.clear();
  dropped.insert("multimedia:status");
  run(record().applySmartRecord());
  settle();
  EXPECT_EQ(toasts(), std::vector<std::string>{s.setting_server_exception()});
  EXPECT_TRUE(logged("applyStartRecord 0"));
}

// The host refuses the applications: the applicants go as one text; a co-host
// who is not the host reports the refusal first.
TEST_F(AigcScenarioTest, TheHostRefusesTheRecordingApplications) {
  const S s;
  enter(kAlice);
  conf().hostMember = conf().getMemberById(kAlice);
  ASSERT_TRUE(conf().hostMember);
  ASSERT_TRUE(conf().getMemberById(kSelf));
  conf().getMemberById(kSelf)->isCohost = true;
  run(record().refuseSmartRecordApply("10002,10003"));
  settle();
  ASSERT_EQ(manageLines(),
            std::vector<std::string>{"multimedia:status broadcast refuse_record <none>"});
  EXPECT_EQ(sent.front().head("ask_uid"), "10002,10003");
  const auto reported = reports();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].rfind("20003.9.43 ", 0), 0u) << reported[0];
  EXPECT_NE(reported[0].find(R"("button":"15")"), std::string::npos) << reported[0];
  EXPECT_TRUE(toasts().empty());

  // The real host sends no report; a refusal the service does not take says so.
  conf().getMemberById(kSelf)->isCohost = false;
  conf().hostMember = conf().getMemberById(kSelf);
  world.setReplyCode("multimedia:status", 403);
  host.clearSent();
  sent.clear();
  run(record().refuseSmartRecordApply("10002"));
  settle();
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(toasts(), std::vector<std::string>{s.setting_server_exception()});
  EXPECT_TRUE(logged("refuse apply 403"));
}

// A co-host switches the minutes on unmarked; the host's start is marked
// while the automatic opening is set; an agreement is told only to others
// than its operator, and an ask names the asker even when unknown here.
TEST_F(AigcScenarioTest, WhoStartsTheMinutesAndWhoAsksForThem) {
  enter(kAlice);
  conf().currentMember()->isCohost = true;
  conf().aigcStatus = ConferenceAigcStatus::neverOpened;
  aigc().startAigc();
  settle();
  conf().currentMember()->isCohost = false;
  conf().currentMember()->isHost = true;
  conf().aigcStatus = ConferenceAigcStatus::closed;
  VoipAigcConfig::videoAutoOpen = true;
  aigc().startAigc();
  settle();
  VoipAigcConfig::videoAutoOpen = false;
  EXPECT_EQ(manageLines(), (std::vector<std::string>{
                               "multimedia:manage start_aigc <none> <none>",
                               "multimedia:manage start_aigc <none> auto_aigc"}));

  heard->lines.clear();
  for (int64_t by : {kAlice, kSelf})
    pushNotify("manage_notify", {{"action", "start_aigc"},
                                 {"cid", std::to_string(kMeetingCid)},
                                 {"uid", std::to_string(by)},
                                 {"refer_from", "reply_ask_aigc"}});
  EXPECT_EQ(heard->lines,
            (std::vector<std::string>{"agreed 10002", "status 0 10002", "status 1 10001"}));
  EXPECT_EQ(conf().aigcStatus, ConferenceAigcStatus::opened);

  heard->lines.clear();
  constexpr int64_t kStranger = 10099;
  ASSERT_FALSE(conf().getMemberById(kStranger));
  pushNotify("status_notify", {{"cid", std::to_string(kMeetingCid)},
                               {"from", std::to_string(kStranger)},
                               {"uid", std::to_string(kStranger)},
                               {"status_seq", "90"},
                               {"self_action", "ask_aigc"}});
  EXPECT_EQ(heard->lines, std::vector<std::string>{"ask "});
  EXPECT_EQ(conf().aigcAskUid, kStranger);
  // The user's own ask, heard back, is no ask to answer.
  world.reportStatus(kMeetingCid, kSelf, {{"self_action", "ask_aigc"}});
  settle();
  EXPECT_EQ(heard->lines, std::vector<std::string>{"ask "});
  EXPECT_EQ(conf().aigcAskUid, kStranger);
}

// The server's idle cancel passes its two times on; a change of related
// items names its member, and another member's change asks nothing.
TEST_F(AigcScenarioTest, TheIdleCancelAndOnlyOwnRelatedChanges) {
  enter(kSelf);
  world.idleNotify(kMeetingCid, 30, 600);
  settle();
  EXPECT_EQ(heard->lines, std::vector<std::string>{"idle 30 600"});
  world.mediaEvent(kMeetingCid, kAlice, "aigc_related_change");
  settle();
  EXPECT_TRUE(minutesWeb.requests().empty());
  EXPECT_FALSE(logged("收到aigc内容变更通知"));
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  EXPECT_EQ(paths(), std::vector<std::string>{"/aigc/related/list"});
  EXPECT_TRUE(logged("收到aigc内容变更通知 time:"));
  EXPECT_TRUE(logged("aigc event notify eventType = aigc_related_change "));
}

// The conference's end empties every list and forgets what was queried, so
// the next meeting starts from nothing.
TEST_F(AigcScenarioTest, TheEndOfTheMeetingForgetsTheMinutes) {
  enter(kSelf);
  conf().aigcStatus = ConferenceAigcStatus::opened;
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","max_segment_id":"3","event_time":5,
    "user_list":[{"uid":"10002","name":"Alice"}],"aigc_pic_list":[],"sharing_event":[],
    "aigc_list":[{"aigc_id":"a","segment_id":"1","seg_start_time":100,"content":[
      {"type":"topic","id":1,"value":"Plan"}]}]})"));
  world.mediaEvent(kMeetingCid, kAlice, "aigc_compensate");
  settle();
  ASSERT_TRUE(aigc().aigcTextQueried);
  ASSERT_FALSE(aigc().aigcList.empty());
  ASSERT_FALSE(aigc().aigcContentList.empty());
  world.mediaEvent(kMeetingCid, kSelf, "aigc_join_midway", {{"extra", "7"}});
  ASSERT_TRUE(until([&] { return aigc().joinMidWayTimer != 0; }));
  run(service().leaveConference(service().currentConf));
  settle();
  EXPECT_TRUE(aigc().aigcList.empty());
  EXPECT_TRUE(aigc().aigcResponseList.empty());
  EXPECT_TRUE(aigc().aigcContentList.empty());
  EXPECT_FALSE(aigc().aigcTextQueried);
  EXPECT_FALSE(aigc().tagQueried);
  EXPECT_FALSE(aigc().screenShotQueried);
  EXPECT_EQ(aigc().joinMidWayTimer, 0u);
  EXPECT_FALSE(aigc()._joinMidWayTimeStamp);
}

// A member who may not record applies instead: only to a host of version
// 8.4 or later, and at most three times within a minute. Recording, an
// encrypted meeting and a request under way each stop the click first.
TEST_F(AigcScenarioTest, AMemberAppliesToARecentHostAtMostThreeTimesAMinute) {
  const S s;
  enter(kAlice);
  const MemberPtr alice = conf().getMemberById(kAlice);
  ASSERT_TRUE(alice);
  conf().hostMember = alice;
  struct Click {
    std::optional<std::string> version;  // of the host; none: no host
    int64_t after;                       // ms since the previous click
    std::string outcome;                 // "apply" or the toast
  };
  const std::vector<Click> clicks{
      {"8.3.9", 0, s.host_version_low()},
      {std::nullopt, 0, s.host_version_low()},  // no host counts as "0"
      {"8.4", 0, "apply"},
      {"8.4.0", 10000, "apply"},
      {"9.1", 10000, "apply"},
      {"9.1", 40000, s.conf_smart_record_request_too_much()},  // 60000 after the first
      {"9.1", 1, "apply"},                                      // 60001 after it
      {"9.1", 1, s.conf_smart_record_request_too_much()},
  };
  for (const Click& click : clicks) {
    clock.advance(click.after);
    heard->lines.clear();
    host.clearSent();
    if (click.version) {
      alice->version = click.version;
      conf().hostMember = alice;
    } else {
      conf().hostMember = nullptr;
    }
    run(record().smartRecordAction());
    const std::vector<std::string> expected{click.outcome};
    EXPECT_EQ(click.outcome == "apply" ? heard->lines : toasts(), expected)
        << click.version.value_or("none") << " +" << click.after;
  }
  EXPECT_EQ(rtcCount("startServerRecord"), 0);
  EXPECT_TRUE(minutesWeb.requests().empty());
  EXPECT_TRUE(liveRequests().empty());

  conf().hostMember = alice;
  conf().smartRecord.isRequesting = true;
  host.clearSent();
  heard->lines.clear();
  run(record().smartRecordAction());
  EXPECT_TRUE(logged("smartRecordAction isRequesting "));
  conf().smartRecord.isRequesting = false;
  conf().encrypt = true;
  run(record().smartRecordAction());
  conf().encrypt = false;
  conf().smartRecord.isRecording = true;
  run(record().smartRecordAction());
  EXPECT_EQ(toasts(), (std::vector<std::string>{s.conf_smart_record_for_encrypt(),
                                                s.smart_record_recording_toast()}));
  EXPECT_TRUE(heard->lines.empty());
}

// A host's version with a part that is no number cannot be compared: the
// click fails with the format error, and neither applies nor tells the user
// the host is too old.
TEST_F(AigcScenarioTest, AHostVersionThatIsNoNumberFailsTheApplication) {
  enter(kAlice);
  const MemberPtr alice = conf().getMemberById(kAlice);
  ASSERT_TRUE(alice);
  alice->version = "8.x";
  conf().hostMember = alice;
  heard->lines.clear();
  EXPECT_THROW(run(record().smartRecordAction()), FormatError);
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(heard->lines.empty());
  EXPECT_TRUE(conf().smartRecord.applyTimes.empty());
}

// In the automatic mode a member who may not record starts it directly, and
// the start says it is the automatic one.
TEST_F(AigcScenarioTest, TheAutomaticModeStartsAPlainMembersRecording) {
  enter(kAlice);
  conf().smartRecord.autoAIRecord = MultimediaAutoAIRecord::needAutoStart;
  runLive(record().smartRecordAction(true));
  settle();
  EXPECT_EQ(rtcCount("startServerRecord"), 1);
  ASSERT_FALSE(manageLines().empty());
  EXPECT_EQ(manageLines().front(), "multimedia:manage start_record <none> auto_ai_record");
  EXPECT_EQ(std::count(heard->lines.begin(), heard->lines.end(), "apply"), 0);
}

// Others' applications and refusals as the status notifies bring them, and
// the AI record state that only a corporation showing recordings takes.
TEST_F(AigcScenarioTest, ApplicationsRefusalsAndTheAiRecordStateFromOthers) {
  using Reply = ZelkSmartRecord::ReplyRecordingType;
  enter(kSelf);
  conf().smartRecord.replyRecordingType = Reply::refuse;
  world.reportStatus(kMeetingCid, kBob, {{"self_action", "ask_record"}});
  settle();
  EXPECT_EQ(heard->lines, std::vector<std::string>{"applied by 10003"});
  EXPECT_EQ(conf().smartRecord.replyRecordingType, Reply::unknown);
  // The first refusal is kept; a later one changes nothing but is told.
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "refuse_record"}});
  settle();
  EXPECT_EQ(conf().smartRecord.replyRecordingType, Reply::refuse);
  conf().smartRecord.replyRecordingType = Reply::accept;
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "refuse_record"}});
  settle();
  EXPECT_EQ(conf().smartRecord.replyRecordingType, Reply::accept);
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"applied by 10003", "record refused by 10002",
                                                    "record refused by 10002"}));

  std::vector<std::string> asked;
  std::string answer = "false";
  host.answerHostEvent("front_call_native_qecore_dynaConfig", [&](const Front2NAMessage& m) {
    asked.push_back(Json::parse(*m.params).at("qecoreKey").get<std::string>());
    return Value(answer);
  });
  const std::string key =
      "voip_show_recording_entry/" +
      std::to_string(MeetingUserDirectory::current().currentUser().corpId.value_or(0));
  conf().smartRecord.aiRecordState = false;
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "start_ai_record"}});
  settle();
  EXPECT_FALSE(conf().smartRecord.aiRecordState);
  answer = "true";
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "start_ai_record"}});
  settle();
  EXPECT_TRUE(conf().smartRecord.aiRecordState);
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "stop_ai_record"}});
  settle();
  EXPECT_FALSE(conf().smartRecord.aiRecordState);
  EXPECT_EQ(asked, (std::vector<std::string>{key, key, key}));
}

// Accepting while the meeting already records starts nothing more.
TEST_F(AigcScenarioTest, AcceptingAnApplicationStartsTheRecordingOnce) {
  enter(kSelf);
  runLive(record().acceptSmartRecordApply());
  settle();
  ASSERT_TRUE(conf().smartRecord.isRecording);
  EXPECT_EQ(rtcCount("startServerRecord"), 1);
  EXPECT_EQ(liveShow.recordings(), std::vector<std::string>{std::to_string(kMeetingCid)});
  runLive(record().acceptSmartRecordApply());
  settle();
  EXPECT_EQ(rtcCount("startServerRecord"), 1);
  EXPECT_EQ(liveRequests().size(), 1u);
}

TEST_F(AigcScenarioTest, ATextQueryPagesOnTheRelatedReplyDeletesWhatWentAway) {
  enter(kSelf);
  minutesWeb.queueTextPage(Json::parse(R"({"more":"1","max_segment_id":"10","event_time":5,
    "user_list":[{"uid":"10002","name":"Alice"}],"aigc_pic_list":[],"sharing_event":[],
    "aigc_list":[{"aigc_id":"a","segment_id":"1","seg_start_time":100,"content":[
      {"type":"topic","id":1,"value":"Plan"},
      {"type":"todo","value":[{"id":4,"uid":"10001","text":"send it"}]},
      {"type":"point","value":[{"id":8,"uid":"10002","text":"ship","is_boss":true}]}]}]})"));
  // A second page that repeats the cursor ends the paging.
  minutesWeb.queueTextPage(Json::parse(R"({"more":"1","max_segment_id":"10","event_time":5,
    "user_list":[],"aigc_pic_list":[],"aigc_list":[],"sharing_event":[]})"));
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","user_list":[],"aigc_pic_list":[],
    "aigc_list":[],"sharing_event":[]})"));
  world.mediaEvent(kMeetingCid, kAlice, "aigc");
  settle();
  EXPECT_EQ(paths(), (std::vector<std::string>{"/aigc/text", "/aigc/text"}));
  EXPECT_EQ(minutesWeb.requests()[0].body,
            R"({"cid":"770001","last_event_time":0,"last_segment_id":0,"refer":"innerMeeting"})");
  EXPECT_EQ(minutesWeb.requests()[1].body,
            R"({"cid":"770001","last_event_time":5,"last_segment_id":10,"refer":"innerMeeting"})");
  EXPECT_EQ(content(), (std::vector<std::string>{"topic", "todo", "point"}));
  EXPECT_EQ(aigc().feAigcList.size(), 1u);
  // The related reply keeps the to-do and no longer lists the point.
  minutesWeb.setRelated(Json::parse(R"({"todos":[{"resultId":4,"aigcNo":"a","aigcSegNo":"1",
    "segStartTime":100,"value":"send it"}],"points":[],"aigcScreenshots":[]})"));
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  EXPECT_EQ(content(), (std::vector<std::string>{"topic", "todo", "point(deleted)"}));
  EXPECT_EQ(aigc().feAigcList.size(), 1u);  // the related segments are not the front end's
  EXPECT_EQ(paths().back(), "/aigc/related/list");
  // Listed again, the point is back.
  minutesWeb.setRelated(Json::parse(R"({"todos":[{"resultId":4,"aigcNo":"a","aigcSegNo":"1",
    "segStartTime":100,"value":"send it"}],"points":[{"resultId":8,"aigcNo":"a","aigcSegNo":"1",
    "segStartTime":100,"value":"ship","relatedUserList":[{"uid":"10002"}],"ifBoss":true,
    "ifFollower":false}],"aigcScreenshots":[]})"));
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  EXPECT_EQ(content(), (std::vector<std::string>{"topic", "todo", "point"}));
}

// Every page that says "more" is followed by one more query, however many
// there are, until the service says no more.
TEST_F(AigcScenarioTest, ATextQueryPagesUntilTheServiceHasNoMore) {
  enter(kSelf);
  constexpr int kPages = 60;
  for (int i = 1; i <= kPages; ++i)
    minutesWeb.queueTextPage(Json{{"more", "1"},
                                  {"max_segment_id", std::to_string(i)},
                                  {"event_time", i},
                                  {"user_list", Json::array()},
                                  {"aigc_pic_list", Json::array()},
                                  {"aigc_list", Json::array()},
                                  {"sharing_event", Json::array()}});
  world.mediaEvent(kMeetingCid, kAlice, "share");
  settle();
  const auto asked = paths();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/aigc/text"), kPages + 1);
  EXPECT_EQ(Json::parse(minutesWeb.requests().back().body)["last_segment_id"], kPages);
}

// Two queries started together continue from the same stored page and get
// the same answer; each pages on for its own kind, so the sharing events of
// the next page still arrive.
TEST_F(AigcScenarioTest, QueriesStartedTogetherEachPageOn) {
  enter(kSelf);
  const Json first = Json::parse(R"({"more":"1","max_segment_id":"10","event_time":5,
    "user_list":[],"aigc_pic_list":[],"sharing_event":[],
    "aigc_list":[{"aigc_id":"a","segment_id":"1","seg_start_time":100,"content":[
      {"type":"topic","id":1,"value":"Plan"}]}]})");
  const Json next = Json::parse(R"({"more":"0","max_segment_id":"12","event_time":7,
    "user_list":[],"aigc_pic_list":[],"aigc_list":[],
    "sharing_event":[{"type":"screen_share","event_flow_no":"f1"}]})");
  for (const Json* page : {&first, &first, &next, &next}) minutesWeb.queueTextPage(*page);
  world.mediaEvent(kMeetingCid, kAlice, "aigc");
  world.mediaEvent(kMeetingCid, kAlice, "share");
  settle();
  const auto asked = paths();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/aigc/text"), 4);
  ASSERT_EQ(aigc().shareEventList.size(), 1u);
  EXPECT_EQ(aigc().shareEventList[0].eventFlowNo, "f1");
  EXPECT_EQ(aigc().aigcList.size(), 1u);
}

// A related query that cannot be sent is no empty answer: nothing is merged,
// so nothing is taken for withdrawn, and nobody is told.
TEST_F(AigcScenarioTest, ARelatedQueryThatCannotBeSentWithdrawsNothing) {
  enter(kSelf);
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","user_list":[],"aigc_pic_list":[],
    "sharing_event":[],"aigc_list":[{"aigc_id":"a","segment_id":"1","seg_start_time":100,
    "content":[{"type":"todo","value":[{"id":4,"uid":"10001","text":"send it"}]}]}]})"));
  world.mediaEvent(kMeetingCid, kAlice, "aigc");
  settle();
  ASSERT_EQ(content(), (std::vector<std::string>{"todo"}));
  const auto heardBefore = heard->lines;
  // The host gives no address for the related list.
  host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
    const std::string path = Json::parse(*m.params).at("path").get<std::string>();
    if (path.find("/related/") != std::string::npos) return Value(int64_t{0});
    return Value(server.baseUrl() + path);
  });
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  EXPECT_EQ(content(), (std::vector<std::string>{"todo"}));
  EXPECT_EQ(heard->lines, heardBefore);
}

// A related reply that is no JSON map fails like a request that could not
// be sent: nothing is merged, nobody is told, and the failure is logged.
TEST_F(AigcScenarioTest, ARelatedReplyThatIsNoJsonWithdrawsNothing) {
  enter(kSelf);
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","user_list":[],"aigc_pic_list":[],
    "sharing_event":[],"aigc_list":[{"aigc_id":"a","segment_id":"1","seg_start_time":100,
    "content":[{"type":"todo","value":[{"id":4,"uid":"10001","text":"send it"}]}]}]})"));
  world.mediaEvent(kMeetingCid, kAlice, "aigc");
  settle();
  ASSERT_EQ(content(), (std::vector<std::string>{"todo"}));
  const auto heardBefore = heard->lines;
  server.route(std::string(service::MinutesWebRoutes::kBase) + "/ai-minutes/aigc/related/list",
               [](std::shared_ptr<service::HttpExchange> ex) { ex->respond(200, "<busy>"); });
  uncaught.clear();
  world.mediaEvent(kMeetingCid, kSelf, "aigc_related_change");
  settle();
  EXPECT_EQ(content(), (std::vector<std::string>{"todo"}));
  EXPECT_EQ(heard->lines, heardBefore);
  EXPECT_TRUE(logged("queryAllRelatedAigc request failed "));
  EXPECT_EQ(uncaught.size(), 1u);
}

// A member who joins after the summary was made: the related merge runs
// once the text, tag and screenshot queries have all answered (a screenshot
// query that finds none does not start it), and brings the latest summary.
TEST_F(AigcScenarioTest, ALateJoinerGetsTheSummaryOnceTheFirstQueriesAnswered) {
  enter(kSelf);
  conf().aigcStatus = ConferenceAigcStatus::opened;
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","max_segment_id":"1","event_time":5,
    "user_list":[],"aigc_pic_list":[],"sharing_event":[],
    "aigc_list":[{"aigc_id":"a","segment_id":"1","seg_start_time":100,"content":[
      {"type":"topic","id":1,"value":"Plan"}]}]})"));
  minutesWeb.setRelated(Json::parse(R"({"todos":[],"points":[],"aigcScreenshots":[],
    "midwaySummaryList":[
      {"aigcNo":"n1","segStartTime":3000,"segEndTime":4000,"currentTopics":[]},
      {"aigcNo":"n2","segStartTime":5000,"segEndTime":6000,"currentTopics":[]},
      {"aigcNo":"n3","segStartTime":5000,"segEndTime":7000,"currentTopics":[]}]})"));
  runLive(aigc().queryAllAigc());
  settle();
  runLive(aigc().queryAllTag());
  settle();
  EXPECT_EQ(paths(), (std::vector<std::string>{"/aigc/text", "/record/getTag"}));
  runLive(aigc().queryScreenShotList(kMeetingCid));
  settle();
  EXPECT_EQ(paths().size(), 2u);
  // The next call once all three have answered runs the merge.
  runLive(aigc().queryAllTag());
  settle();
  EXPECT_EQ(paths().back(), "/aigc/related/list");
  EXPECT_EQ(heard->lines.back(), "shots 1 0");
  EXPECT_EQ(heard->lastMidway["status"], 1);
  EXPECT_EQ(heard->lastMidway["aigcNo"], "n2");  // the first of the latest start
  EXPECT_EQ(heard->lastMidway["midwaySummaryList"].size(), 3u);
  EXPECT_EQ(content(), (std::vector<std::string>{"topic", "midwaySummary"}));

  // A summary that is ready is not kept over a re-read of all minutes; one
  // still being made is.
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","user_list":[],"aigc_pic_list":[],
    "aigc_list":[],"sharing_event":[]})"));
  runLive(aigc().queryAllAigc());
  EXPECT_FALSE(aigc().pendingJoinMidWay);
  settle();
  world.mediaEvent(kMeetingCid, kSelf, "aigc_join_midway", {{"extra", "n9"}});
  ASSERT_TRUE(until([&] { return aigc().joinMidWayTimer != 0; }));
  auto pending = [&] {
    for (const auto& item : aigc().aigcContentList)
      if (auto join = std::dynamic_pointer_cast<QeBMConfAIGCJoinMidWay>(item))
        if (join->status == 0) return join;
    return std::shared_ptr<QeBMConfAIGCJoinMidWay>();
  };
  const auto summarising = pending();
  ASSERT_TRUE(summarising);
  minutesWeb.queueTextPage(Json::parse(R"({"more":"0","user_list":[],"aigc_pic_list":[],
    "aigc_list":[],"sharing_event":[]})"));
  engine::detach(aigc().queryAllAigc());
  ASSERT_TRUE(until([&] { return !aigc().aigcResponseList.empty(); }));
  EXPECT_EQ(aigc().pendingJoinMidWay, summarising);
  EXPECT_EQ(pending(), summarising);
  settle();  // the related merge this re-read starts
}

// The name in the welcome of a late joiner: what follows the first "v_",
// and a three-character Chinese name without its family name.
TEST_F(AigcScenarioTest, TheWelcomeNamesTheJoiner) {
  enter(kSelf);
  const std::string welcome = "，" + S().conf_aigc_join_welcome();
  const std::vector<std::pair<std::string, std::string>> names{
      {"Alice", "Alice"},     {"v_Alice", "Alice"},   {"x_v_Bob_v_C", "Bob_v_C"},
      {"王小明", "小明"},     {"v_王小明", "小明"},   {"王小", "王小"},
      {"王小明明", "王小明明"}, {"Ann", "Ann"},       {"A王b", "王b"},
  };
  for (const auto& [name, shown] : names) {
    conf().currentMember()->customName = name;
    EXPECT_EQ(aigc()._getWelcomeAndName(), shown + welcome) << name;
  }
}

TEST_F(AigcScenarioTest, TheJoinMidwaySummaryTimesOutAndArrivesLater) {
  enter(kSelf);
  world.mediaEvent(kMeetingCid, kSelf, "aigc_join_midway", {{"extra", "n7"}});
  clock.flush();
  ASSERT_EQ(content(), (std::vector<std::string>{"midwaySummary"}));
  clock.advance(ZelkMeetingAigcService::kJoinMidWayTimeoutMs - 1);
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"midway 0"}));
  clock.advance(1);
  EXPECT_EQ(heard->lines.back(), "midway 2");
  minutesWeb.setRelated(Json::parse(R"({"todos":[],"points":[],"aigcScreenshots":[],
    "midwaySummaryList":[{"aigcNo":"n7","segStartTime":1000,"segEndTime":2000,
                          "currentTopics":[{"topic":"t","summary":"s"}]}]})"));
  world.mediaEvent(kMeetingCid, kSelf, "aigc_join_midway_finish", {{"extra", "n7"}});
  settle();
  EXPECT_EQ(heard->lines.back(), "midway 1 finish");
  ASSERT_EQ(content(), (std::vector<std::string>{"midwaySummary"}));
  auto& join = dynamic_cast<QeBMConfAIGCJoinMidWay&>(*aigc().aigcContentList[0]);
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.content, "Me，" + S().conf_aigc_join_welcome());
}

TEST_F(AigcScenarioTest, AScreenshotIsUploadedRegisteredAndSummarised) {
  enter(kSelf);
  EXPECT_FALSE(aigc().isScreenShotOften());
  EXPECT_TRUE(aigc().isScreenShotOften());  // within the second
  const int64_t t = clock.now();
  runLive(aigc().startScreenShot("jpeg-bytes"));
  ASSERT_EQ(aigc().screenShotNoMap.count(t), 1u);
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"shots 0 1 own"}));
  world.mediaEvent(kMeetingCid, kSelf, "aigc_screenshot", {{"ctime", std::to_string(t)}});
  clock.advance(ZelkMeetingAigcService::kScreenShotEventDelayMs);
  settle();
  ASSERT_EQ(content(), (std::vector<std::string>{"screenShot"}));
  auto& shot = dynamic_cast<QeBMConfAIGCScreenshot&>(*aigc().aigcContentList[0]);
  EXPECT_EQ(shot.topic, "Shared screen");
  EXPECT_TRUE(shot.fileUrlMd5);
  // Another member's screenshot event is not this client's to fetch.
  world.mediaEvent(kMeetingCid, kAlice, "aigc_screenshot", {{"ctime", std::to_string(t)}});
  world.mediaEvent(kMeetingCid, kSelf, "aigc_screenshot_compensate");
  clock.advance(ZelkMeetingAigcService::kScreenShotEventDelayMs);
  settle();
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"shots 0 1 own", "shots 0 1", "shots 1 1"}));
  EXPECT_EQ(content().size(), 1u);  // one item per screenshot number
  // Each screenshot request logs its answer under its own name.
  for (const char* name : {"uploadScreenShot", "createScreenShot", "getSingleScreenShot",
                           "getScreenShotList"}) {
    const std::string line = std::string("[ScreenShot] ") + name + " request response 200";
    EXPECT_TRUE(logged(line)) << line;
  }
}

// A screenshot must come more than the configured interval (1 s when it is 0)
// after the last accepted one, counted in whole seconds; a refusal records nothing.
TEST_F(AigcScenarioTest, AScreenshotWaitsLongerThanTheInterval) {
  enter(kSelf);
  struct Case {
    int64_t setting;
    int64_t refusedAfter;
    int64_t acceptedAfter;
  };
  const Case cases[] = {{0, 1, 2}, {10, 10, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    VoipAigcConfig::ocrInterval = c.setting;
    clock.advance(30'000);
    EXPECT_FALSE(aigc().isScreenShotOften());
    clock.advance(c.refusedAfter * 1000);
    EXPECT_TRUE(aigc().isScreenShotOften());
    clock.advance((c.acceptedAfter - c.refusedAfter) * 1000);
    EXPECT_FALSE(aigc().isScreenShotOften());
  }
  VoipAigcConfig::ocrInterval = 0;
}

// A refused registration, then a refused upload: the user is told, and
// neither leaves a number, a record or a listener call behind.
TEST_F(AigcScenarioTest, AFailedUploadOrRegistrationStoresNothing) {
  enter(kSelf);
  const std::string base = service::MeetingWebRoutes::kMinutesBase;
  struct Case {
    const char* path;
    const char* logLine;
  };
  const Case cases[] = {{"/ai-minutes/aigc/screenshot/create", "[ScreenShot] 触发截图AIGC失败"},
                        {"/ai-minutes/file/upload", "[ScreenShot] 截图上传失败"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.route(base + c.path,
                 [](std::shared_ptr<service::HttpExchange> ex) { ex->respond(500, "down"); });
    const size_t shown = toasts().size();
    runLive(aigc().startScreenShot("jpeg-bytes"));
    settle();
    ASSERT_EQ(toasts().size(), shown + 1);
    EXPECT_EQ(toasts().back(), "Operation failed, Please try again later");
    EXPECT_TRUE(logged(c.logLine));
    EXPECT_TRUE(aigc().screenShotNoMap.empty());
    EXPECT_TRUE(aigc().screenShotList.empty());
    EXPECT_TRUE(aigc().feScreenShotList.empty());
    EXPECT_TRUE(heard->lines.empty());
  }
}

// An event for a time this client did not register is logged and dropped;
// the list query fills the records without calling the listeners.
TEST_F(AigcScenarioTest, AnUnregisteredScreenshotEventIsDroppedAndTheQueryIsSilent) {
  enter(kSelf);
  runLive(aigc().startScreenShot("jpeg-bytes"));
  heard->lines.clear();
  const int64_t registered = aigc().screenShotNoMap.begin()->first;
  world.mediaEvent(kMeetingCid, kSelf, "aigc_screenshot",
                   {{"ctime", std::to_string(registered + 1)}});
  clock.advance(ZelkMeetingAigcService::kScreenShotEventDelayMs - 1);
  EXPECT_FALSE(logged("开始拉取截图AIGC数据"));
  clock.advance(1);
  settle();
  EXPECT_TRUE(logged("开始拉取截图AIGC数据 screenShotNoMap:"));
  EXPECT_TRUE(logged("[ScreenShot] aigcScreenshotNo is not exist "));
  EXPECT_TRUE(heard->lines.empty());

  aigc().screenShotList.clear();
  aigc().screenShotQueried = false;
  runLive(aigc().queryScreenShotList(kMeetingCid));
  settle();
  EXPECT_TRUE(aigc().screenShotQueried);
  EXPECT_EQ(aigc().screenShotList.size(), 1u);
  EXPECT_TRUE(heard->lines.empty());
}

TEST_F(AigcScenarioTest, TagEventsChangeTheFlagGroup) {
  enter(kSelf);
  auto marks = [&] {
    std::vector<std::string> out;
    for (const auto& group : aigc().tagList)
      for (const auto& item : group.items.value_or(std::vector<ZelkMeetingTagItem>{}))
        out.push_back(*item.textId + ":" + std::to_string(item.infos ? item.infos->size() : 0));
    return out;
  };
  struct Case {
    const char* name;
    int64_t uid, textId, action;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"add creates the group", kAlice, 5, 1, {"5:1"}},
      {"the same member twice", kAlice, 5, 1, {"5:2"}},
      {"another member", kBob, 5, 1, {"5:3"}},
      // A removal for a line the group lacks still adds the line, with the
      // remover's mark; the removal of its last mark is what takes it away.
      {"remove unknown adds the line", kBob, 6, 0, {"5:3", "6:1"}},
      {"remove", kBob, 5, 0, {"5:2", "6:1"}},
      {"the last mark goes with all its entries", kAlice, 5, 0, {"6:1"}},
      {"the added line goes with its one mark", kBob, 6, 0, {}},
  };
  for (const auto& c : cases) {
    world.tagCaption(kMeetingCid, c.uid, c.textId, 2, c.action, 1);
    clock.runUntilIdle();
    EXPECT_EQ(marks(), c.after) << c.name;
  }
  // The group stays when its last line goes.
  ASSERT_EQ(aigc().tagList.size(), 1u);
  EXPECT_EQ(aigc().tagList[0].tag, 2);
  world.tagCaption(kMeetingCid, kAlice, 9, 1, 1, 1);  // thumbs-up: not the minutes' group
  clock.runUntilIdle();
  EXPECT_EQ(aigc().tagList.size(), 1u);
}

// A mark on a line the minutes do not hold yet: the group is made from the
// event, and the front end hears the event with the line's own start time.
TEST_F(AigcScenarioTest, AMarkOnANewLineBuildsItsItemFromTheEvent) {
  enter(kSelf);
  struct FrontEnd : ZelkMeetingAigcServiceDelegate {
    std::vector<Json> data;
    void onUpdateFEData(const Json& map) override { data.push_back(map); }
  };
  auto front = std::make_shared<FrontEnd>();
  aigc().registerListener(front);
  const int64_t ctime = world.now();
  world.tagCaption(kMeetingCid, kAlice, 7, 2, 1, 1,
                   service::ScenarioWorld::TaggedLine{4000, "Ship it", kBob, "Bob", "bob"});
  clock.runUntilIdle();
  ASSERT_EQ(aigc().tagList.size(), 1u);
  const std::string infos = R"([{"uid":"10002","timestamp":)" + std::to_string(ctime) + "}]";
  EXPECT_EQ(aigc().tagList[0].toJson().dump(),
            R"({"tag":2,"items":[{"text_id":"7","offset":0,"start_timestamp":4000,"id":10002,)"
            R"("text":"Ship it","refined_text":"Ship it","user":{"uid":"10003","role":0,)"
            R"("corpId":1,"name":"Bob","avatar":"","type":0,"userId":"10003","account":"bob"},)"
            R"("infos":)" +
                infos + "}]}");
  ASSERT_EQ(front->data.size(), 1u);
  EXPECT_EQ(front->data[0]["tag_event"].dump(),
            R"({"add":1,"tag":2,"uid":10002,"content":{"text_id":"7","start_timestamp":4000,)"
            R"("text":"Ship it","refined_text":"Ship it","user":{"uid":10003},)"
            R"("infos":[{"uid":10002,"timestamp":4000}]}})");
}

TEST_F(AigcScenarioTest, TheTagQueryKeepsTheFlagGroupAndLogsTheAnswer) {
  enter(kSelf);
  minutesWeb.setTags(Json::parse(R"({"tags":[
    {"tag":1,"items":[{"text_id":"3","user":{"uid":"10002"},"infos":[{"uid":"10002"}]}]},
    {"tag":2,"items":[{"text_id":"5","user":{"uid":"10002"},"infos":[{"uid":"10003"}]}]}]})"));
  runLive(aigc().queryAllTag());
  settle();
  const auto asked = paths();
  const auto at = std::find(asked.begin(), asked.end(), "/record/getTag");
  ASSERT_NE(at, asked.end());
  EXPECT_EQ(minutesWeb.requests()[at - asked.begin()].body, R"({"cid":"770001","tag":[0],"refer":0})");
  ASSERT_EQ(aigc().tagList.size(), 1u);
  EXPECT_EQ(aigc().tagList[0].tag, 2);
  EXPECT_TRUE(aigc().tagQueried);
  EXPECT_TRUE(logged("queryTagList response 200 "));
  EXPECT_TRUE(logged("tagList 1"));
}

// A tag query the service refuses: the old marks are gone, nobody is told,
// and the query counts as done.
TEST_F(AigcScenarioTest, AFailedTagQueryLeavesTheMarksEmptyAndSilent) {
  enter(kSelf);
  world.tagCaption(kMeetingCid, kAlice, 5, 2, 1, 1);
  clock.runUntilIdle();
  ASSERT_EQ(aigc().tagList.size(), 1u);
  struct Tags : ZelkMeetingAigcServiceDelegate {
    int changes = 0;
    void onTagListChanged() override { ++changes; }
  };
  auto tags = std::make_shared<Tags>();
  aigc().registerListener(tags);
  minutesWeb.setKeys("ak-1", "another secret");  // every signature is refused (401)
  runLive(aigc().queryAllTag());
  settle();
  EXPECT_TRUE(aigc().tagList.empty());
  EXPECT_TRUE(aigc().tagQueried);
  EXPECT_EQ(tags->changes, 0);
  EXPECT_FALSE(logged("tagList "));
}

// The live stream's request: its address is looked up first, then the live
// keys that sign it.
TEST_F(AigcScenarioTest, TheLiveStreamAsksItsAddressBeforeItsKeys) {
  enter(kSelf);
  std::vector<std::string> asked;
  host.answerHostEvent("event_get_server_url", [&](const Front2NAMessage& m) {
    const std::string path = Json::parse(*m.params).at("path").get<std::string>();
    if (path.find("/voip/live/") == 0) asked.push_back("url");
    return Value(server.baseUrl() + path);
  });
  host.answerHostEvent("front_call_native_qecore_dynaConfig", [&](const Front2NAMessage& m) {
    const std::string key = Json::parse(*m.params).value("qecoreKey", "");
    const std::string prefix = "live_lss_api_auth_code/";
    if (key.rfind(prefix, 0) != 0) return Value();
    asked.push_back(key.substr(prefix.size()));
    return Value("live-" + asked.back());
  });
  runLive(record().smartRecordAction());
  settle();
  EXPECT_EQ(asked, (std::vector<std::string>{"url", "ak", "sk"}));
  EXPECT_EQ(liveShow.recordings(), std::vector<std::string>{std::to_string(kMeetingCid)});
}

TEST_F(AigcScenarioTest, TheHostRecordsAndStops) {
  enter(kSelf);
  runLive(record().smartRecordAction());
  settle();
  ASSERT_TRUE(conf().smartRecord.isRecording);
  EXPECT_TRUE(world.conference(kMeetingCid)->recording);
  // Signed right (MD5 over the exact posted bytes): the stream was made.
  EXPECT_EQ(liveShow.recordings(), std::vector<std::string>{std::to_string(kMeetingCid)});
  ASSERT_EQ(liveRequests().size(), 1u);
  EXPECT_EQ(Json::parse(liveRequests()[0].body)["conf_id"], kMeetingCid);
  const auto methods = rtcMethods();
  EXPECT_LT(std::find(methods.begin(), methods.end(), "startServerRecord") - methods.begin(),
            std::find(methods.begin(), methods.end(), "setServerMcuParams") - methods.begin());
  runLive(record().smartRecordAction());
  EXPECT_EQ(heard->lines.back(), "confirm stop");
  runLive(record().stopSmartRecordRecoring());
  settle();
  EXPECT_FALSE(conf().smartRecord.isRecording);
  EXPECT_EQ(manageLines(), (std::vector<std::string>{"multimedia:manage start_record <none> <none>",
                                                     "multimedia:manage stop_record <none> <none>"}));
  EXPECT_EQ(sent.front().head("conf_name"), "Weekly");
}

// The manage requests of a recording: a meeting without a name is named
// after its host, a normal meeting records as a screen recording, and each
// request says whether the meeting records now.
TEST_F(AigcScenarioTest, TheRecordingRequestsNameTheMeetingSceneAndState) {
  enter(kSelf);
  conf().confName = "";
  conf().hostMember = conf().currentMember();
  conf().scene = MultimediaScene::normal;
  runLive(record().smartRecordAction());
  settle();
  ASSERT_TRUE(conf().smartRecord.isRecording);
  runLive(record().stopSmartRecordRecoring());
  settle();
  std::vector<const Sent*> manages;
  for (const auto& one : sent)
    if (one.key == "multimedia:manage") manages.push_back(&one);
  ASSERT_EQ(manages.size(), 2u);
  const std::string name = conf().currentMember()->_getShowName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(manages[0]->head("action"), "start_record");
  EXPECT_EQ(manages[0]->head("conf_name"), S().xxx_initiated_meeting(name));
  EXPECT_EQ(manages[0]->head("scene"), wireValue(MultimediaScene::screenRecording));
  EXPECT_EQ(manages[0]->head("ai_record"), "0");
  EXPECT_EQ(manages[1]->head("action"), "stop_record");
  EXPECT_EQ(manages[1]->head("conf_name"), "<none>");
  EXPECT_EQ(manages[1]->head("ai_record"), "1");
  EXPECT_EQ(manages[1]->head("refer_from"), "<none>");
}

// What the RTC engine reports of an operation: each failure its own toast,
// successes and other meetings none.
TEST_F(AigcScenarioTest, TheEnginesFailedOperationsEachSayTheirToast) {
  const S s;
  enter(kSelf);
  using T = ZelkTeklOperationType;
  using St = ZelkTeklOperationState;
  struct Row {
    T type;
    St state;
    int64_t cid;
    std::vector<std::string> toasts;
  };
  const std::vector<Row> rows{
      {T::startServerRecord, St::failed, kMeetingCid, {s.recordState_change_fail()}},
      {T::stopServerRecord, St::serverRecordNotSuccess, kMeetingCid, {s.recordState_change_fail()}},
      {T::asrSubcribe, St::failed, kMeetingCid, {s.operate_subtitle_failed()}},
      {T::asrUnSubcribe, St::failed, kMeetingCid, {s.operate_subtitle_failed()}},
      {T::asrSubcribe, St::success, kMeetingCid, {}},
      {T::startAigc, St::failed, kMeetingCid, {s.action_failed()}},
      {T::stopAigc, St::failed, kMeetingCid, {s.action_failed()}},
      {T::stopAigc, St::success, kMeetingCid, {}},
      {T::asrSubcribe, St::failed, kMeetingCid + 1, {}},
  };
  for (const Row& row : rows) {
    host.clearSent();
    record().teklSDKConfOperationCallBack(row.cid, row.type, row.state);
    settle();
    EXPECT_EQ(toasts(), row.toasts) << toString(row.type) << " " << toString(row.state);
  }
  EXPECT_TRUE(manageLines().empty());
  EXPECT_TRUE(logged("teklSDKConfOperationCallBack, opType:"));
}

// The conference service's status update: a change of the recording flag
// moves the captions with it, and the automatic mode is replaced even by none.
TEST_F(AigcScenarioTest, AStatusUpdateSetsTheRecordingAndItsCaptions) {
  enter(kSelf);
  auto& smart = conf().smartRecord;
  heard->lines.clear();
  record().updateSmartRecordStatus(true, std::nullopt, MultimediaAutoAIRecord::needAutoStart);
  EXPECT_TRUE(smart.isRecording);
  EXPECT_TRUE(smart.showCaptions);
  EXPECT_EQ(smart.captionFlags & ZelkSmartRecord::kCaptionsForRecording,
            ZelkSmartRecord::kCaptionsForRecording);
  EXPECT_EQ(smart.autoAIRecord, MultimediaAutoAIRecord::needAutoStart);
  smart.aiRecordState = true;
  record().updateSmartRecordStatus(std::nullopt, false, std::nullopt);
  EXPECT_TRUE(smart.isRecording);
  EXPECT_FALSE(smart.aiRecordState);
  EXPECT_EQ(smart.autoAIRecord, MultimediaAutoAIRecord::unknown);
  record().updateSmartRecordStatus(false, std::nullopt, std::nullopt);
  EXPECT_FALSE(smart.isRecording);
  EXPECT_FALSE(smart.showCaptions);
  EXPECT_EQ(smart.captionFlags & ZelkSmartRecord::kCaptionsForRecording, 0);
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"record", "record", "record"}));
}

TEST_F(AigcScenarioTest, ARefusedStartStopsTheEngineRecording) {
  enter(kSelf);
  world.setReplyCode("multimedia:manage", 500);
  runLive(record().smartRecordAction());
  settle();
  EXPECT_FALSE(conf().smartRecord.isRecording);
  EXPECT_EQ(rtcCount("startServerRecord"), 1);
  EXPECT_EQ(rtcCount("stopServerRecord"), 1);
  EXPECT_EQ(toasts().back(), S().recordState_change_fail());
  // No live stream: the engine never starts, the user is told nothing, and the
  // failure is the engine's uncaught error.
  world.setReplyCode("multimedia:manage", std::nullopt);
  liveShow.setRecordCode(500);
  const size_t shown = toasts().size();
  uncaught.clear();
  engine::detach(record().smartRecordAction());
  settle();
  EXPECT_EQ(rtcCount("startServerRecord"), 1);
  EXPECT_TRUE(logged("record live error = refused"));
  EXPECT_EQ(toasts().size(), shown);
  EXPECT_EQ(uncaught, std::vector<std::string>{"refused"});
  EXPECT_FALSE(conf().smartRecord.isRecording);
}

// A live-stream reply that is no JSON map is logged with its whole text, and
// the start ends with the parse error as the engine's uncaught error.
TEST_F(AigcScenarioTest, ALiveReplyThatIsNoMapIsLoggedWhole) {
  enter(kSelf);
  const std::string reply = "<html>" + std::string(3000, 'x') + "</html>";
  server.route(service::LiveShowWebRoutes::kShowsPath,
               [reply](std::shared_ptr<service::HttpExchange> ex) { ex->respond(200, reply); });
  uncaught.clear();
  engine::detach(record().smartRecordAction());
  settle();
  EXPECT_TRUE(logged("create MeetingRecord Live parse response data fail front: " + reply));
  EXPECT_TRUE(logged("record live error = parse response data error."));
  EXPECT_EQ(uncaught, std::vector<std::string>{"parse response data error."});
  EXPECT_EQ(rtcCount("startServerRecord"), 0);
}

TEST_F(AigcScenarioTest, AStartNotifyAfterALocalRefusalShowsTheRecording) {
  enter(kAlice);
  conf().smartRecord.replyRecordingType = ZelkSmartRecord::ReplyRecordingType::refuse;
  pushNotify("manage_notify", {{"action", "start_record"},
                               {"cid", std::to_string(kMeetingCid)},
                               {"uid", std::to_string(kAlice)},
                               {"refer_from", "reply_ask_rec"}});
  EXPECT_TRUE(conf().smartRecord.isRecording);
  EXPECT_EQ(conf().smartRecord.recordOperatorUid, kAlice);
  EXPECT_EQ(heard->lines.back(), "record");
}

// A start that answers an application already answered by a start is the
// same recording: the first is shown, the second changes nothing.
TEST_F(AigcScenarioTest, ASecondAcceptanceOfOneApplicationIsIgnored) {
  enter(kAlice);
  const std::vector<std::pair<std::string, std::string>> accepted{
      {"action", "start_record"},
      {"cid", std::to_string(kMeetingCid)},
      {"uid", std::to_string(kAlice)},
      {"refer_from", "reply_ask_rec"}};
  pushNotify("manage_notify", accepted);
  EXPECT_TRUE(conf().smartRecord.isRecording);
  EXPECT_EQ(conf().smartRecord.replyRecordingType, ZelkSmartRecord::ReplyRecordingType::accept);
  EXPECT_EQ(heard->lines.back(), "record");
  const auto heardBefore = heard->lines;
  conf().smartRecord.aiRecordState = false;
  pushNotify("manage_notify", accepted);
  EXPECT_EQ(heard->lines, heardBefore);
  EXPECT_FALSE(conf().smartRecord.aiRecordState);
  // A stop ends the application: the next acceptance is shown again.
  pushNotify("manage_notify", {{"action", "stop_record"}, {"cid", std::to_string(kMeetingCid)}});
  pushNotify("manage_notify", accepted);
  EXPECT_TRUE(conf().smartRecord.isRecording);
  EXPECT_TRUE(conf().smartRecord.aiRecordState);
  EXPECT_EQ(heard->lines.size(), heardBefore.size() + 2);
}

}  // namespace
