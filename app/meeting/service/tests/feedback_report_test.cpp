// The feedback service's R packet, report notifies of other clients with the
// live throttle, and the recordings at a conference's end.
#include <QFile>
#include <filesystem>

#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_small_services.h"

namespace {

using namespace meeting_testing;
namespace fs = std::filesystem;

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  QFile f(QString::fromStdString(file.string()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

class FeedbackReportTest : public MeetingWorldTest {
 protected:
  FeedbackReportTest() {
    conference = meetingRecord();
    conference->setClientStatus(ConfClientStatus::onGoing);
    conference->traceId = "10001_770001_1";
    service().currentConf = conference;
    feedback = ZelkMeetingModuleCenter::shared().feedbackService();
    host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  }
  void report(const std::vector<std::pair<std::string, std::string>>& heads) {
    pushNotify("report_notify", heads);
  }
  // A report notify of a live meeting, handed over directly: pushing through
  // the host would run the clock on.
  void liveNotify(const char* action, const char* traceId) {
    BaseResponse r;
    HeadMap heads;
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"uid", "10002"}, {"cid", "770001"}, {"traceid", traceId}, {"scene", "live"},
             {"action", action}})
      heads.set(k, v);
    r.responseHead = heads;
    r.superCommand = "multimedia";
    r.command = "report_notify";
    r.type = "N";
    feedback->onReportNotify(MultimediaReportNotify(r));
  }
  // Both live marks stay until the throttle timer fires, 10 s on.
  void expectMarksClearedAfterTenSeconds() {
    clock.advance(9999);
    EXPECT_TRUE(feedback->liveFeedbackMark);
    EXPECT_TRUE(feedback->liveTraceMark);
    clock.advance(1);
    EXPECT_FALSE(feedback->liveFeedbackMark);
    EXPECT_FALSE(feedback->liveTraceMark);
  }
  std::shared_ptr<Conference> conference;
  std::shared_ptr<ZelkMeetingFeedBackService> feedback;
};

TEST_F(FeedbackReportTest, TheTracePacketCarriesTheFirstThreeSpeakers) {
  for (int64_t uid : {21, 22, 23, 24})
    conference->speakerCache.push_back(ConferenceMember::create(uid, std::nullopt, "S"));
  conference->speakerCache.insert(conference->speakerCache.begin() + 1, nullptr);
  std::optional<bool> done;
  run(feedback->_conferenceReport(ConferenceReportActionType::userTrace,
                                  [&](bool ok) { done = ok; }));
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:report"});
  EXPECT_EQ(sent[0].head("action"), "user_trace");
  EXPECT_EQ(sent[0].head("cid"), "770001");
  EXPECT_EQ(sent[0].head("related_uids"), "21,22");  // an empty entry counts among the three
  EXPECT_EQ(sent[0].head("traceid"), "10001_770001_1");
  EXPECT_EQ(done, true);
  EXPECT_EQ(FeedBackExtensions::relatedUidsWithTraceID(*conference, "10001_770001_1"),
            (std::vector<int64_t>{21, 22}));

  // Nothing to relate: nothing is sent, and the report is complete.
  conference->traceId = "other";
  sent.clear();
  done.reset();
  run(feedback->_conferenceReport(ConferenceReportActionType::userFeedback,
                                  [&](bool ok) { done = ok; }));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(done, true);
  EXPECT_TRUE(logged("conferenceReport relatedUids null"));
  // So the host's report of such a trace is done with it: the next feedback
  // takes a new trace id.
  FeedBackExtensions::addTraceID(*conference, "other", {});
  run(feedback->conferenceTcpReport(R"({"type":2,"upload":true,"traceId":"other"})"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(conference->traceId, "");

  // A refused packet completes false.
  conference->traceId = "10001_770001_1";
  world.setReplyCode("multimedia:report", 500);
  run(feedback->_conferenceReport(ConferenceReportActionType::userFeedback,
                                  [&](bool ok) { done = ok; }));
  EXPECT_EQ(done, false);
}

// The questionnaire's trace id and upload flag have their defaults only when
// left out: a value of another kind fails the submission to the engine's
// report, and nothing goes out.
TEST_F(FeedbackReportTest, AQuestionnaireWithValuesOfAnotherKindFails) {
  using channels::EncodableMap;
  const std::pair<EncodableMap, bool> cases[] = {
      {EncodableMap{}, false},
      {EncodableMap{{Value("trace_id"), Value(int64_t{5})}}, true},
      {EncodableMap{{Value("trace_id"), Value("10001_770001_1")}, {Value("upload"), Value("yes")}},
       true},
  };
  for (const auto& [params, fails] : cases) {
    uncaught.clear();
    logs.clear();
    sent.clear();
    feedback->toFrontCommand("voip_feedback_report", Value(params));
    clock.runUntilIdle();
    EXPECT_EQ(uncaught.size(), fails ? 1u : 0u);
    EXPECT_EQ(logged("traceID is isEmpty"), !fails);
    EXPECT_TRUE(sent.empty());
  }
}

TEST_F(FeedbackReportTest, TheServiceTellsTheOtherMembersOfAReport) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  world.join(kMeetingCid, kSelf);
  clock.runUntilIdle();
  conference->speakerCache.push_back(ConferenceMember::create(kAlice, std::nullopt, "Alice"));
  run(feedback->_conferenceReport(ConferenceReportActionType::userTrace, [](bool) {}));
  const auto& box = world.outbox(kAlice);
  ASSERT_FALSE(box.empty());
  const auto& pushed = box.back();
  EXPECT_EQ(pushed.command, "report_notify");
  EXPECT_EQ(pushed.heads, (service::Heads{{"uid", "10001"}, {"plat", "mac"}, {"cid", "770001"},
                                          {"related_uids", "10002"}, {"traceid", "10001_770001_1"},
                                          {"scene", ""}, {"action", "user_trace"}}));
  EXPECT_TRUE(world.outbox(kBob).empty() || world.outbox(kBob).back().command != "report_notify");
}

TEST_F(FeedbackReportTest, NotifiesOfOtherParticipantsAddTracesAndABadUidFailsTheNotify) {
  const auto uploads = [&] { return host.sentMessages("event_log_upload").size(); };
  report({{"uid", "10002"}, {"plat", "win"}, {"cid", "770001"}, {"related_uids", "3, 4 ,5"},
          {"traceid", "t1"}, {"scene", "normal"}, {"action", "user_trace"}});
  EXPECT_EQ(FeedBackExtensions::relatedUidsWithTraceID(*conference, "t1"),
            (std::vector<int64_t>{3, 4, 5}));
  EXPECT_EQ(uploads(), 1u);
  report({{"uid", "10002"}, {"cid", "770001"}, {"traceid", "t1"}, {"action", "user_feedback"}});
  EXPECT_EQ(FeedBackExtensions::validTraceIDArray(*conference), std::vector<std::string>{"t1"});
  // No uids at all is a trace without related members.
  report({{"uid", "10002"}, {"cid", "770001"}, {"related_uids", ""}, {"traceid", "t5"},
          {"action", "user_trace"}});
  EXPECT_TRUE(FeedBackExtensions::relatedUidsWithTraceID(*conference, "t5").empty());
  EXPECT_EQ(uploads(), 2u);
  EXPECT_TRUE(uncaught.empty());
  // A piece that is no uid fails the notify: no trace, no questionnaire.
  for (const std::string bad : {"3, x,4", "3,,4"}) {
    SCOPED_TRACE(bad);
    uncaught.clear();
    report({{"uid", "10002"}, {"cid", "770001"}, {"related_uids", bad}, {"traceid", "t4"},
            {"action", "user_trace"}});
    EXPECT_EQ(uncaught.size(), 1u);
    EXPECT_TRUE(std::none_of(conference->traceIdDict.begin(), conference->traceIdDict.end(),
                             [](const auto& entry) { return entry.first == "t4"; }));
    EXPECT_EQ(uploads(), 2u);
  }
  uncaught.clear();
  // The user's own other client, another conference: ignored.
  report({{"uid", "10001"}, {"plat", "iphone"}, {"cid", "770001"}, {"traceid", "t2"},
          {"action", "user_trace"}});
  report({{"uid", "10002"}, {"cid", "9"}, {"traceid", "t3"}, {"action", "user_trace"}});
  EXPECT_TRUE(FeedBackExtensions::relatedUidsWithTraceID(*conference, "t2").empty());
  EXPECT_TRUE(FeedBackExtensions::relatedUidsWithTraceID(*conference, "t3").empty());
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(FeedbackReportTest, LiveFeedbackIsThrottledForTenSeconds) {
  auto uploads = [&] { return host.sentMessages("event_log_upload").size(); };
  const auto live = [&](const char* action) {
    liveNotify(action, "L");
    clock.flush();
  };
  live("user_feedback");
  EXPECT_TRUE(feedback->liveFeedbackMark);
  const size_t first = uploads();
  EXPECT_EQ(first, 1u);
  live("user_feedback");
  EXPECT_EQ(uploads(), first);  // within the interval: nothing more
  live("user_trace");
  EXPECT_TRUE(feedback->liveTraceMark);
  expectMarksClearedAfterTenSeconds();
  live("user_feedback");
  EXPECT_EQ(uploads(), first + 1);
}

// Notifies of a live meeting come in bursts: the ones that arrive while the
// first is still being handled fall within its interval too.
TEST_F(FeedbackReportTest, ABurstOfLiveNotifiesIsHandledOnce) {
  const auto uploads = [&] { return host.sentMessages("event_log_upload").size(); };
  liveNotify("user_feedback", "L1");
  liveNotify("user_feedback", "L2");
  liveNotify("user_trace", "T1");
  liveNotify("user_trace", "T2");
  clock.flush();
  EXPECT_EQ(uploads(), 1u);
  const auto traced = [&](const std::string& id) {
    return std::any_of(conference->traceIdDict.begin(), conference->traceIdDict.end(),
                       [&](const auto& entry) { return entry.first == id; });
  };
  EXPECT_TRUE(traced("T1"));
  EXPECT_FALSE(traced("T2"));
  EXPECT_TRUE(feedback->liveFeedbackMark);
  EXPECT_TRUE(feedback->liveTraceMark);
  // One throttle period, counted from the first feedback notify.
  expectMarksClearedAfterTenSeconds();
  EXPECT_TRUE(uncaught.empty());

  // A notify whose handling failed leaves the next one to be taken.
  conference->feedbackSystemInfo.reset();
  host.answerHostEvent("event_feedback_system_info", Value(int64_t{5}));
  liveNotify("user_feedback", "L3");
  clock.flush();
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_FALSE(feedback->liveFeedbackMark);
  host.answerHostEvent("event_feedback_system_info", Value("{}"));
  liveNotify("user_feedback", "L4");
  clock.flush();
  EXPECT_EQ(uploads(), 2u);
  EXPECT_TRUE(feedback->liveFeedbackMark);
}

TEST_F(FeedbackReportTest, TheEndKeepsTheReportedRecordingsAndUploadsThem) {
  const fs::path root = records.path().toStdString();
  touch(root / "770001" / "10001_770001_1_a" / "rec.pcm");
  touch(root / "770001" / "junk_b_c" / "rec.pcm");
  touch(root / "770001" / "two_parts");
  // With a valid trace: the others' entries go, two-part names stay, the rest uploads.
  FeedBackExtensions::addTraceID(*conference, std::string("10001_770001_1"), {});
  FeedBackExtensions::addValidTraceID(*conference, "10001_770001_1");
  run(feedback->_conferenceEndEvent(conference));
  EXPECT_FALSE(fs::exists(root / "770001" / "junk_b_c"));
  EXPECT_TRUE(fs::exists(root / "770001" / "two_parts"));
  EXPECT_TRUE(logged("录音文件 开始上传 cid:770001"));
  // The upload failed here (no upload token): everything stays for the retry.
  EXPECT_TRUE(fs::exists(root / "770001" / "10001_770001_1_a" / "rec.pcm"));
}

}  // namespace
