/*
 * Checks the feedback and trace reports built from a conference: trace ids, user and conference
 * maps, the feedback body, screen share timing, video state and network samples. The fixture
 * supplies a conference with id 99, a fixed engine version and scripted system information. Report
 * coroutines are run to their end with await(), and what they sent is read back as parsed JSON
 * through uploads(). Screen share reports share a start stamp, a first-frame flag and a timer on
 * the conference, so tests that repeat them reset that state between cases.
 */
#include "app/meeting/model/report/feed_back_extensions.h"

#include <functional>

#include "app/meeting/model/config/questionnaire_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/meeting/model/tests/config_test_support.h"
#include "app/services/device_info.h"
#include "platform/engine/future.h"

namespace {

using Json = nlohmann::ordered_json;

class FeedbackTest : public ConfigTest {
 protected:
  FeedbackTest() {
    // Replaces the version query of a process-wide wrapper, so reports carry "3.2.1" without
    // asking the plugin. The destructor has to undo it, or later tests would get this version too.
    ZelkTeklSdkWrapper::instance().versionSource = []() -> QCoro::Task<std::optional<std::string>> {
      co_return std::string("3.2.1");
    };
    // The "network_info" object matters: the feedback body puts its network statistics inside it.
    host.answerHostEvent("event_feedback_system_info",
                         Value(R"({"os":"linux","network_info":{"type":"wifi"}})"));
    conference = std::make_shared<Conference>();
    conference->cid = 99;
    // Durations in the reports are measured from here, so a test that advances the clock by 1500
    // expects 1500.
    conference->startTime = engine::now();
  }
  ~FeedbackTest() override {
    ZelkTeklSdkWrapper::instance().versionSource = nullptr;
    QuestionnaireConfig::questionnaireMap.reset();
  }

  // Turns the coroutine into a future, drains the loop so that scripted answers arrive, and
  // returns the result. An error inside the task is thrown again by get(), on which the
  // EXPECT_THROW checks depend.
  template <typename T>
  auto await(QCoro::Task<T>&& task) {
    auto future = engine::toFuture(std::move(task));
    clock.flush();
    return future.get();
  }
  // The log uploads sent so far, as {"type", "info", "msg", "body_event"}.
  std::vector<Json> uploads() {
    // Uploads may still be queued when the report returns, so the loop is drained before the sent
    // messages are read.
    clock.flush();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("event_log_upload"))
      out.push_back(Json::parse(*m.params));
    return out;
  }
  // Entered in the map in either case, but in the joined list on request, so that tests can tell
  // the member count from the people in the call.
  MemberPtr member(int64_t uid, bool joined) {
    auto m = ConferenceMember::create(uid, std::nullopt, "m" + std::to_string(uid));
    conference->allMembersMap.put(uid, m);
    if (joined) conference->joinedMembers.push_back(m);
    return m;
  }
  // Replaces the three sample lists. Delays are numbers, loss rates are texts, and the last entry
  // is the newest sample.
  void network(const Json& delay, const Json& send, const Json& recv) {
    auto& media = conference->traceReport.mediaNetwork;
    media["delay"] = delay;
    media["send_lost_rate"] = send;
    media["recv_lost_rate"] = recv;
  }

  std::shared_ptr<Conference> conference;
};

TEST_F(FeedbackTest, TraceIdsCarryUserConferenceAndTime) {
  clock.advance(5000);
  const std::string now = std::to_string(engine::now());
  // The id is made of user, conference and time, as in "42_99_" followed by the milliseconds. For
  // a live broadcast the conference part becomes 0.
  EXPECT_EQ(FeedBackExtensions::generateTraceId(*conference), "42_99_" + now);
  conference->liveId = "live-1";
  EXPECT_EQ(FeedBackExtensions::generateTraceId(*conference), "42_0_" + now);
  conference->liveId.reset();

  // A new id is set before the system information is awaited: a second call
  // during that wait keeps it.
  engine::detach(FeedBackExtensions::refreshCurrentTraceID(conference));
  // Checked before the loop has run: the coroutine has to set the id ahead of its first wait,
  // otherwise the second refresh would make another one.
  ASSERT_TRUE(conference->traceId);
  const std::string first = *conference->traceId;
  EXPECT_EQ(first, "42_99_" + now);
  engine::detach(FeedBackExtensions::refreshCurrentTraceID(conference));
  clock.flush();
  EXPECT_EQ(*conference->traceId, first);
  ASSERT_TRUE(conference->feedbackSystemInfo);
  EXPECT_EQ(conference->feedbackSystemInfo->at("os"), "linux");
  // Two refreshes share one question to the host, as the second finds the id already set.
  EXPECT_EQ(host.sentMessages("event_feedback_system_info").size(), 1u);
  const auto lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) {
                            // Searching backwards from position 0 can match at the start alone, so
                            // this is a test for a prefix. The rest of the line, the conference
                            // map, is left open.
                            return l.rfind(
                                       "[FeedBackExtensions]--桌面端[feedback]新建 "
                                       "currentTraceID = " +
                                           first + ", currentConfInfo = {",
                                       0) == 0;
                          }),
            1);

  FeedBackExtensions::unvalidCurrentTraceID(*conference);
  // Invalidating leaves an empty text and an empty object, not unset values, so code that checks
  // for an id has to check for emptiness as well.
  EXPECT_EQ(conference->traceId, "");
  ASSERT_TRUE(conference->feedbackSystemInfo);
  EXPECT_EQ(*conference->feedbackSystemInfo, Json::object());
  // An empty id counts as none: the next refresh makes a new one.
  clock.advance(10);
  engine::detach(FeedBackExtensions::refreshCurrentTraceID(conference));
  clock.flush();
  EXPECT_EQ(*conference->traceId, "42_99_" + std::to_string(engine::now()));
  // The clock moved by 10 ms before this refresh; within the same millisecond the new id would
  // equal the old one.
  EXPECT_NE(*conference->traceId, first);
}

TEST_F(FeedbackTest, TraceIdDictionaryKeepsOrderAndConfirmsOnce) {
  // Without an id nothing is stored and the call just leaves a log line.
  FeedBackExtensions::addTraceID(*conference, std::nullopt, {1});
  EXPECT_TRUE(conference->traceIdDict.empty());
  EXPECT_EQ(logLines().back(), "[FeedBackExtensions]--addTraceID traceID == null");

  FeedBackExtensions::addTraceID(*conference, "b", {7, 8});
  FeedBackExtensions::addTraceID(*conference, "a", {});
  FeedBackExtensions::addTraceID(*conference, "c", {9});
  struct Step {
    std::string id;
    bool answer;
  };
  // The answer is true for the first confirmation of a known id. Repeating "a" gives false, also
  // after another id was confirmed in between, and an unknown id is refused.
  const Step steps[] = {{"a", true}, {"a", false}, {"unknown", false}, {"c", true}, {"a", false}};
  for (const Step& s : steps)
    EXPECT_EQ(FeedBackExtensions::addValidTraceID(*conference, s.id), s.answer) << s.id;
  EXPECT_EQ(conference->traceIdDict.size(), 3u);  // the unknown id was not added

  // Re-adding a known id changes neither its users nor its confirmation.
  FeedBackExtensions::addTraceID(*conference, "a", {5});
  // Had this call replaced the entry, the users of "b" would now be 5 instead of 7 and 8, and a
  // replaced "a" would have lost its confirmation.
  FeedBackExtensions::addTraceID(*conference, "b", {5});
  EXPECT_EQ(FeedBackExtensions::validTraceIDArray(*conference),
            (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(FeedBackExtensions::relatedUidsWithTraceID(*conference, "b"),
            (std::vector<int64_t>{7, 8}));
  EXPECT_TRUE(FeedBackExtensions::relatedUidsWithTraceID(*conference, "a").empty());
  // An unknown id reads as an empty list, the same as a known id without users.
  EXPECT_TRUE(FeedBackExtensions::relatedUidsWithTraceID(*conference, "zz").empty());
}

TEST_F(FeedbackTest, UserAndConferenceMaps) {
  User user;
  user.imid = 42;
  user.staffEmail = "staff@corp.test";
  user.account = "acct";
  directory.current_ = user;
  // With no current member the uid is 0 and the address comes from the directory user. The role is
  // left out, as this is no live broadcast.
  EXPECT_EQ(FeedBackExtensions::_userInfo(*conference),
            (Json{{"uid", 0}, {"email", "staff@corp.test"}, {"account", "acct"}}));

  auto me = member(42, true);
  me->email = "me@corp.test";
  me->micState = DeviceState::open;
  me->camState = DeviceState::closeBySelf;
  conference->assignCurrentMember(me);
  auto host2 = member(43, true);
  member(44, false);
  conference->hostMember = host2;
  conference->liveId = "live";
  conference->liveRole = LiveRole::participant;
  // The member's own address now goes before the staff address, while the account still comes from
  // the directory. A participant has role 2, a guest 1.
  EXPECT_EQ(FeedBackExtensions::_userInfo(*conference),
            (Json{{"uid", 42}, {"email", "me@corp.test"}, {"account", "acct"}, {"role", 2}}));
  conference->liveRole = LiveRole::guest;
  EXPECT_EQ(FeedBackExtensions::_userInfo(*conference).at("role"), 1);
  conference->liveId.reset();

  conference->mediaType = MediaType::video;
  conference->callType = ConferenceCallType::double2multi;
  conference->encrypt = true;
  clock.advance(1500);
  conference->shareData.shareType = ZelkMeetingShareType::lumShare;
  conference->shareData.lumShareData->whiteBase64 = "d2hpdGU=";
  conference->shareData.shareMember = host2;
  const Json info = FeedBackExtensions::_confInfo(*conference);
  // The order of the keys is part of what is checked, so they are collected in the order in which
  // the object holds them.
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "cid", "mediaType", "conferenceType", "currentMemberJoinType", "adminMember",
                      "memberIdList", "member_size", "inCallMemberIdList", "startTime", "duration",
                      "isQuickMeeting", "encrypt", "audioMute", "videoMute", "share_status",
                      "share_data", "sharedId"}));
  EXPECT_EQ(info.at("cid"), 99);
  EXPECT_EQ(info.at("mediaType"), 2);
  EXPECT_EQ(info.at("conferenceType"), 3);
  EXPECT_EQ(info.at("adminMember"), 43);
  // member_size counts the map, including uid 44 who has not joined; the in-call list below names
  // the two joined ones.
  EXPECT_EQ(info.at("member_size"), 3);
  EXPECT_EQ(info.at("inCallMemberIdList"), "42,43");
  EXPECT_EQ(info.at("duration"), 1500);
  EXPECT_EQ(info.at("isQuickMeeting"), false);
  EXPECT_EQ(info.at("encrypt"), true);
  EXPECT_EQ(info.at("audioMute"), false);
  // The camera closed by self counts as muted, the open microphone does not.
  EXPECT_EQ(info.at("videoMute"), true);
  EXPECT_EQ(info.at("share_status"), "lum_share");
  EXPECT_EQ(info.at("share_data"), "d2hpdGU=");
  EXPECT_EQ(info.at("sharedId"), 43);
  // The order of this list is left open: it is just searched for the three uids.
  const std::string ids = info.at("memberIdList");
  for (const char* uid : {"42", "43", "44"}) EXPECT_NE(ids.find(uid), std::string::npos) << ids;

  struct Case {
    std::optional<MediaType> media;
    ConferenceCallType call;
    ZelkMeetingShareType share;
    int64_t mediaType;
    int64_t conferenceType;
    std::optional<std::string> status;
  };
  // Here audio is 1 and video 2, while unset and unknown media give 0. The share and network
  // reports below number audio as 0, so the codes are not interchangeable.
  const Case cases[] = {
      {MediaType::audio, ConferenceCallType::double_, ZelkMeetingShareType::screen, 1, 1,
       "screen_share"},
      {std::nullopt, ConferenceCallType::multi, ZelkMeetingShareType::none, 0, 2, std::nullopt},
      {MediaType::unknown, ConferenceCallType::multi, ZelkMeetingShareType::rezizOdivi, 0, 2,
       std::nullopt},
  };
  // Removing the sharer and the current member shows that "sharedId" disappears, whereas the mute
  // entries stay with a null value.
  conference->shareData.shareMember.reset();
  conference->assignCurrentMember(nullptr);
  for (const Case& c : cases) {
    conference->mediaType = c.media;
    conference->callType = c.call;
    conference->shareData.shareType = c.share;
    const Json got = FeedBackExtensions::_confInfo(*conference);
    EXPECT_EQ(got.at("mediaType"), c.mediaType);
    EXPECT_EQ(got.at("conferenceType"), c.conferenceType);
    EXPECT_TRUE(got.at("audioMute").is_null());  // no current member
    EXPECT_FALSE(got.contains("sharedId"));
    if (c.status) {
      EXPECT_EQ(got.at("share_status"), *c.status);
      // A screen share has a status but no board picture, so its data is an empty text and not
      // absent.
      EXPECT_EQ(got.at("share_data"), "");
    } else {
      EXPECT_FALSE(got.contains("share_status"));
    }
  }
}

TEST_F(FeedbackTest, MeetingSourceCodes) {
  // An unset source reports 1, the same as an instant meeting, while unknown has its own code -1.
  const std::pair<std::optional<MeetingSource>, int64_t> cases[] = {
      {MeetingSource::order, 0}, {MeetingSource::instant, 1},  {MeetingSource::interview, 2},
      {MeetingSource::live, 3},  {MeetingSource::unknown, -1}, {std::nullopt, 1}};
  for (const auto& [source, code] : cases) {
    conference->meetingSource = source;
    EXPECT_EQ(FeedBackExtensions::getMeetingSource(*conference), code);
  }
}

TEST_F(FeedbackTest, FeedbackBodyJoinsSystemInfoAndExtrasWithFrontLast) {
  network(Json{80, 120}, Json{"0.01", "0.02"}, Json{"0.00"});
  conference->meetingSource = MeetingSource::order;
  // The extras try to set "front" to "0" and "os" to "mine". The second wins over the host's
  // "linux"; the first is overwritten with "1" at the end.
  const Json body = await(FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(
      conference, Json{{"front", "0"}, {"os", "mine"}, {"score", 3}}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  // Replacing a value keeps its place, so "os" still comes first although the extras changed it,
  // and "front" stays ahead of "score".
  EXPECT_EQ(keys, (std::vector<std::string>{"os", "network_info", "meetingSource", "conf_info",
                                            "user_info", "cli_info", "front", "score"}));
  EXPECT_EQ(body.at("os"), "mine");
  EXPECT_EQ(body.at("front"), "1");
  EXPECT_EQ(body.at("meetingSource"), 0);
  EXPECT_EQ(body.at("cli_info"), (Json{{"tekl_sdk", "3.2.1"}}));
  // Sample lists become texts joined with commas: 80 and 120 give "80,120". The host's own "type"
  // stays in front of them.
  EXPECT_EQ(body.at("network_info"), (Json{{"type", "wifi"},
                                           {"delay", "80,120"},
                                           {"recv_lost_rate", "0.00"},
                                           {"send_lost_rate", "0.01,0.02"}}));
  // Kept for the trace: the next body reuses it without asking the host.
  ASSERT_TRUE(conference->feedbackSystemInfo);
  // The extras belong to one body. If they were written into the stored system information, the
  // next feedback would repeat this score.
  EXPECT_FALSE(conference->feedbackSystemInfo->contains("score"));
  await(FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(conference, Json::object()));
  EXPECT_EQ(host.sentMessages("event_feedback_system_info").size(), 1u);

  // Without a "network_info" of the host, the statistics go nowhere.
  host.answerHostEvent("event_feedback_system_info", Value(R"({"os":"linux"})"));
  // Called directly, this method asks the host again and does not use the stored information,
  // which is why the new answer without "network_info" shows up.
  const Json bare = await(FeedBackExtensions::_confFeedbackSystemInfo(conference));
  EXPECT_FALSE(bare.contains("network_info"));
  EXPECT_FALSE(bare.contains("delay"));
}

TEST_F(FeedbackTest, ScreenShareStartUpTimeIsReportedWhenItShould) {
  auto sharer = member(43, true);
  sharer->plat = "mac";
  struct Case {
    std::string name;
    std::function<void()> setUp;
    LogShareScreenReasonType reason;
    bool sent;
  };
  // Restores the state in which a report would be sent. Cancelling the timer matters for the
  // "timer gone" rows, which would otherwise find one from an earlier row.
  auto reset = [&] {
    conference->shareData.shareType = ZelkMeetingShareType::screen;
    conference->shareData.shareMember = sharer;
    sharer->localForceMasterType = ZelkMeetingForceMasterType::none;
    conference->screenShareCostData.firstFrameShown = false;
    FeedBackExtensions::cancelPerformReport(*conference);
  };
  // A cancel after the first frame is reported just while the timer still runs, and a viewer's
  // cancel is dropped for a knowledge share. A time-out is sent even though the first frame has
  // been shown.
  const Case cases[] = {
      {"host cancel after the first frame, timer gone",
       [&] { conference->screenShareCostData.firstFrameShown = true; },
       LogShareScreenReasonType::HostCancel, false},
      {"viewer cancel after the first frame, timer gone",
       [&] { conference->screenShareCostData.firstFrameShown = true; },
       LogShareScreenReasonType::ViewerCancel, false},
      {"viewer cancel of a knowledge share",
       [&] { conference->shareData.shareType = ZelkMeetingShareType::lumShare; },
       LogShareScreenReasonType::ViewerCancel, false},
      {"host cancel before the first frame", [] {}, LogShareScreenReasonType::HostCancel, true},
      {"host cancel while the timer runs",
       [&] {
         // The order matters: startPerformReport() starts no timer once the first frame has been
         // shown, so the flag is set afterwards.
         FeedBackExtensions::startPerformReport(conference);
         conference->screenShareCostData.firstFrameShown = true;
       },
       LogShareScreenReasonType::HostCancel, true},
      {"time-out after the first frame",
       [&] { conference->screenShareCostData.firstFrameShown = true; },
       LogShareScreenReasonType::Timeout, true},
      {"normal", [] {}, LogShareScreenReasonType::Normal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setUp();
    host.clearSent();
    // Placing the start 700 ms in the past gives a duration of 700 without moving the clock, which
    // could set off the timer.
    conference->screenShareCostData.screenShareStartTimeStamp = engine::now() - 700;
    await(FeedBackExtensions::screenShareTimeCostReport(conference, c.reason));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    EXPECT_EQ(sent[0].at("body_event"), "voip_stream_trace");
    EXPECT_EQ(sent[0].at("msg"), "屏幕共享耗时");
    // The reason travels as its position in the enum: Normal is 0 and Timeout 3.
    EXPECT_EQ(sent[0].at("info").at("reason"), enumPosition(c.reason));
    EXPECT_EQ(sent[0].at("info").at("duration"), 700);
    // Sending uses up the start stamp, so a later share cannot be measured from an old start.
    EXPECT_EQ(conference->screenShareCostData.screenShareStartTimeStamp, 0);
  }
  FeedBackExtensions::cancelPerformReport(*conference);

  // The full body, first with a sharer who shows the screen as master, then
  // without a sharer.
  conference->mediaType = MediaType::video;
  conference->meetingSource = MeetingSource::interview;
  conference->shareData.shareMember = sharer;
  // This master type makes render_type 0; another type, or no sharer at all, makes it 1.
  sharer->localForceMasterType = ZelkMeetingForceMasterType::shareScreen;
  host.clearSent();
  conference->screenShareCostData.screenShareStartTimeStamp = engine::now() - 20;
  await(
      FeedBackExtensions::screenShareTimeCostReport(conference, LogShareScreenReasonType::Normal));
  conference->shareData.shareMember.reset();
  conference->mediaType = MediaType::audio;
  await(
      FeedBackExtensions::screenShareTimeCostReport(conference, LogShareScreenReasonType::Timeout));
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].at("type"), 3);
  // The whole object is compared, and ordered_json compares the order of its entries too, so
  // adding or moving a field in the report shows up here.
  EXPECT_EQ(sent[0].at("info"), (Json{{"cid", 99},
                                      {"sdk_version", "3.2.1"},
                                      {"media_type", 2},
                                      {"stream_type", 1},
                                      {"render_type", 0},
                                      {"reason", 0},
                                      {"is_first_load", 1},
                                      {"sharer_imid", 43},
                                      {"sharer_plat", "mac"},
                                      {"duration", 20},
                                      {"front", "1"},
                                      {"meeting_source", 2}}));
  // The first report has reset the start stamp, so the duration of this second one says nothing
  // and is not compared.
  const Json& bare = sent[1].at("info");
  EXPECT_EQ(bare.at("media_type"), 0);
  EXPECT_EQ(bare.at("render_type"), 1);
  EXPECT_EQ(bare.at("sharer_imid"), 0);
  EXPECT_EQ(bare.at("sharer_plat"), "");
  EXPECT_EQ(bare.at("reason"), 3);
}

// The version as the RTC plugin answers it on its own channel, as the running
// client asks for it.
TEST_F(FeedbackTest, EngineVersionAndSharerAsTheirAnswersArrive) {
  // Takes away the fixed version of the fixture, so that the wrapper asks over its method channel.
  ZelkTeklSdkWrapper::instance().versionSource = nullptr;
  std::optional<std::string> version;
  std::function<void()> whileAsked = [] {};
  host.answerMethods(kZKRtcEngineChannel, [&](const channels::MethodCall& call) {
    // Other calls on the channel are answered with plain success, as the version is what this test
    // varies.
    if (call.method != "getVersion") return engine::testing::ScriptedHost::MethodReply::success();
    // Runs while the version request is still open, which gives a test the chance to change the
    // conference in the middle of a report.
    whileAsked();
    return engine::testing::ScriptedHost::MethodReply::success(version ? Value(*version)
                                                                       : Value());
  });
  // No version stays null in the client information; the share report sends
  // an empty text instead.
  struct Case {
    std::optional<std::string> version;
    Json clientVersion;
    std::string shareVersion;
  };
  const Case cases[] = {{"8.4.1", "8.4.1", "8.4.1"}, {std::nullopt, nullptr, ""}};
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  for (const Case& c : cases) {
    version = c.version;
    EXPECT_EQ(await(FeedBackExtensions::_clientInfo()), (Json{{"tekl_sdk", c.clientVersion}}));
    host.clearSent();
    await(
        FeedBackExtensions::screenShareTimeCostReport(conference, LogShareScreenReasonType::Timeout));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("info").at("sdk_version"), c.shareVersion);
  }

  // The sharing member is read once the version is in: a share that ended
  // meanwhile reports no sharer.
  auto sharer = member(43, true);
  sharer->plat = "mac";
  sharer->localForceMasterType = ZelkMeetingForceMasterType::shareScreen;
  conference->shareData.shareMember = sharer;
  // The share ends between the start of the report and the arrival of the version. Reading the
  // sharer too early would still report uid 43.
  whileAsked = [&] { conference->shareData.shareMember.reset(); };
  host.clearSent();
  await(FeedBackExtensions::screenShareTimeCostReport(conference, LogShareScreenReasonType::Normal));
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  const Json& info = sent[0].at("info");
  EXPECT_EQ(info.at("render_type"), 1);
  EXPECT_EQ(info.at("sharer_imid"), 0);
  EXPECT_EQ(info.at("sharer_plat"), "");
}

TEST_F(FeedbackTest, StartUpTimerReportsATimeOutUnlessCancelled) {
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  struct Case {
    std::string name;
    bool firstFrameShown;
    bool cancel;
    bool sent;
  };
  // A row with the first frame already shown starts no timer at all, so there is nothing to cancel
  // and nothing is sent.
  const Case cases[] = {
      {"runs out", false, false, true},
      {"cancelled by the first frame", false, true, false},
      {"first frame already shown", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    conference->screenShareCostData.firstFrameShown = c.firstFrameShown;
    FeedBackExtensions::startPerformReport(conference);
    EXPECT_EQ(conference->screenShareCostData.performTimer != 0, !c.firstFrameShown);
    // One millisecond short of the limit of 10000. The single step below crosses it, which pins
    // the exact moment of the report.
    clock.advance(9999);
    if (c.cancel) FeedBackExtensions::cancelPerformReport(*conference);
    EXPECT_TRUE(uploads().empty());
    clock.advance(1);
    clock.flush();
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent) EXPECT_EQ(sent[0].at("info").at("reason"), 3);
    // The timer id returns to 0 after running out as well as after a cancel; other code reads 0 as
    // no timer running.
    EXPECT_EQ(conference->screenShareCostData.performTimer, 0u);
  }
  // Starting again replaces a running timer: one report, not two.
  host.clearSent();
  conference->screenShareCostData.firstFrameShown = false;
  FeedBackExtensions::startPerformReport(conference);
  clock.advance(5000);
  FeedBackExtensions::startPerformReport(conference);
  // The first timer would have run out at 10000 and the second does so at 15000. The clock reaches
  // 25000, so a timer that was not replaced would show as a second report.
  clock.advance(20000);
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(FeedbackTest, VideoStateTrace) {
  struct Case {
    int64_t cid;
    int64_t opposite;
    std::optional<Json> info;
  };
  // Conference id 0 sends nothing. An opposite id of 0 leaves "chat_id" out, while 5 puts it at
  // the front. The meeting source was not set, hence code 1.
  const Case cases[] = {
      {0, 5, std::nullopt},
      {99, 0,
       Json{{"cid", 99},
            {"sdk_version", "3.2.1"},
            {"trace_type", 4},
            {"json_info", R"({"w":1})"},
            {"front", "1"},
            {"meeting_source", 1}}},
      {99, 5,
       Json{{"chat_id", 5},
            {"cid", 99},
            {"sdk_version", "3.2.1"},
            {"trace_type", 4},
            {"json_info", R"({"w":1})"},
            {"front", "1"},
            {"meeting_source", 1}}},
  };
  for (const Case& c : cases) {
    host.clearSent();
    conference->cid = c.cid;
    conference->oppositeId = c.opposite;
    // The state is passed on as text: "json_info" holds the JSON string itself, not a parsed
    // object.
    await(FeedBackExtensions::teklSDKVideoStateReport(conference, R"({"w":1})", 4));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), c.info ? 1u : 0u);
    if (!c.info) continue;
    EXPECT_EQ(sent[0].at("info"), *c.info);
    EXPECT_EQ(sent[0].at("msg"), "tekl_sdk_trace");
    EXPECT_EQ(sent[0].at("body_event"), "tekl_sdk_trace");
  }
}

TEST_F(FeedbackTest, NetworkTraceTakesTheLastSamples) {
  // The address depends on the machine, so the expected value is asked from the same source as the
  // one in the report.
  const std::string ip = await(DeviceInfo::getLocalIP());
  auto me = member(42, true);
  me->networkQuality->status = MemberNetworkStatus::bad;
  conference->assignCurrentMember(me);
  conference->mediaType = MediaType::video;
  clock.advance(3000);
  // The last samples are 95, "0.25" and null. The text is turned into the number 0.25, and the
  // null becomes 0 instead of falling back to the earlier "0.50".
  network(Json{80, 95}, Json{"0.01", "0.25"}, Json{"0.50", nullptr});
  const Json trace = await(FeedBackExtensions::confNetTrace(conference));
  EXPECT_EQ(trace, (Json{{"cid", 99},
                         {"sdk_version", "3.2.1"},
                         {"media_type", 2},
                         {"elapsed_time", 3000},
                         {"net_grade", wireInt(MemberNetworkStatus::bad)},
                         {"send_lost_rate", 0.25},
                         {"recv_lost_rate", 0},
                         {"delay", 95},
                         {"local_ip", ip},
                         {"front", "1"},
                         {"meeting_source", 1}}));
  EXPECT_EQ(logLines().back(), "[FeedBackExtensions]--### localIp: " + ip);

  struct Case {
    std::optional<MediaType> media;
    int64_t mediaType;
  };
  // In this report unset and unknown media count as video, 2, and audio is 0.
  for (const Case& c :
       {Case{MediaType::audio, 0}, Case{MediaType::unknown, 2}, Case{std::nullopt, 2}}) {
    conference->mediaType = c.media;
    EXPECT_EQ(await(FeedBackExtensions::confNetTrace(conference)).at("media_type"), c.mediaType);
  }
  // No current member: no network grade; empty lists read as no sample.
  conference->assignCurrentMember(nullptr);
  network(Json::array(), Json::array(), Json::array());
  const Json empty = await(FeedBackExtensions::confNetTrace(conference));
  // Without a member the grade is 0, so a reader of the trace cannot take 0 as a measured grade.
  EXPECT_EQ(empty.at("net_grade"), 0);
  EXPECT_EQ(empty.at("send_lost_rate"), 0);
  EXPECT_EQ(empty.at("delay"), 0);

  // Empty lists are harmless, but a text that is no number raises a format error, which reaches
  // the caller instead of turning into 0.
  network(Json{1}, Json{"lots"}, Json{"0.1"});
  EXPECT_THROW(await(FeedBackExtensions::confNetTrace(conference)), MeetingFormatError);
}

TEST_F(FeedbackTest, NoQuestionnaireIsOffered) {
  struct Case {
    int64_t cid;
    std::optional<Json> settings;
    bool throws;
  };
  // Even valid settings with the switch on give false. They are still read for a real conference
  // id, so a malformed switch raises an error, while id 0 returns before that.
  const Case cases[] = {
      {0, Json{{"switch", "x"}}, false},  // id 0: the settings are not read
      {99, Json{{"switch", "1"}, {"members", "3"}}, false},
      {99, std::nullopt, false},
      {99, Json{{"switch", "x"}}, true},
  };
  for (const Case& c : cases) {
    conference->cid = c.cid;
    // Set anew in each round, as the settings are static; the destructor of the fixture clears the
    // last value.
    QuestionnaireConfig::questionnaireMap = c.settings;
    if (c.throws) {
      EXPECT_THROW(FeedBackExtensions::canEvaluate(*conference), MeetingFormatError);
    } else {
      EXPECT_FALSE(FeedBackExtensions::canEvaluate(*conference));
    }
  }
}

}  // namespace
