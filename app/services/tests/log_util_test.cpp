/*
 * Checks what logging, reports, log uploads and the settings helpers send to the host, and how the
 * host's answers come back. The host of the fixture records the messages, so a test calls a helper
 * and then compares event names and JSON text, key order included. Calls that wait for an answer
 * become futures, and the clock is flushed before their get(). Log lines travel to the same host,
 * so tests pick out the events they want.
 */
#include "app/services/log_util.h"

#include <algorithm>

#include "app/services/convert_utils.h"
#include "app/services/local_report.h"
#include "app/services/settings_util.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/default_messenger.h"

namespace {

using Json = nlohmann::ordered_json;

class LogUtilTest : public ServicesTest {};

TEST_F(LogUtilTest, LinesGoToTheHostAsLogEventsWithTheirLevel) {
  struct Case {
    void (*log)(const std::string&, const std::string&);
    std::string tag, text, expected;
  };
  const Case cases[] = {
      {&LogUtil::info, "A", "b", R"({"msg":"[A]--b","log_level":"i"})"},
      {&LogUtil::waring, "Tcp", "x y", R"({"msg":"[Tcp]--x y","log_level":"w"})"},
      {&LogUtil::error, "", "b", R"({"msg":"[]--b","log_level":"e"})"},
      {[](const std::string&, const std::string& t) { LogUtil::w(t); }, "", "c",
       R"({"msg":"[from_front]--c","log_level":"w"})"},
  };
  for (const auto& c : cases) {
    // Each case must see its own message alone. No clock step follows the call, so the line has to
    // reach the host before the logging function returns.
    host.clearSent();
    c.log(c.tag, c.text);
    const auto sent = host.sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].msgType, "front_msg_type_normal");
    EXPECT_EQ(sent[0].event, "log_event");
    EXPECT_EQ(sent[0].params, c.expected);
  }
}

TEST_F(LogUtilTest, LogTrafficIsNotCountedByTheMonitor) {
  auto& monitor = ChannelHostApiMonitor::instance();
  for (int i = 0; i < 2000; ++i) LogUtil::info("t", "line");
  EXPECT_TRUE(monitor.frontToNACallTimes.empty());
  clock.flush();
  EXPECT_TRUE(host.sentMessages("event_log_upload").empty());
  // An ordinary message is counted.
  LocalReport::uploadReport("1.2.3", Json::object());
  EXPECT_EQ(monitor.frontToNACallTimes.size(), 1u);
}

// A line the host does not take is swallowed: nothing reaches the caller,
// the error report or the console.
TEST_F(LogUtilTest, LoggingNeverFailsEvenWithoutAHost) {
  ::testing::internal::CaptureStderr();
  // Three ways to lose a line: the host ignores the event, refuses it, or there is no messenger.
  // The flush after the first two lets a late answer arrive while stderr is still captured and
  // before uncaught is checked.
  host.ignoreHostEvent("log_event");
  LogUtil::error("t", "into the void");
  clock.flush();
  host.failHostEvent("log_event", "E", "refused");
  LogUtil::error("t", "refused");
  clock.flush();
  engine::setDefaultMessenger(nullptr);
  LogUtil::error("t", "no messenger at all");
  // The default messenger outlives this test, so the host goes back in before anything else needs
  // it.
  engine::setDefaultMessenger(&host);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(LogUtilTest, LocalReportsHaveTheirEventsAndParameters) {
  LocalReport::uploadLocalReport(ReportData{"r1", Json{{"k", 1}}, "show"});
  LocalReport::uploadLocalReportWithNewFormat(ReportData{"r2", nullptr, std::nullopt});
  LocalReport::uploadReport("20003.7.4", Json{{"id", "m"}, {"source", "2"}});
  LocalReport::uploadBusinessReport(Json{{"a", 1}, {"b", "x"}});
  const auto sent = host.sentMessages();
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& m : sent) {
    // Reports also write log lines, which reach the same host as log_event and would mix into the
    // list.
    if (m.event != "log_event") got.emplace_back(*m.event, *m.params);
  }
  EXPECT_EQ(
      got,
      (std::vector<std::pair<std::string, std::string>>{
          {"local_report", R"({"rep_id":"r1","rep_type":"show","rep_params":{"k":1}})"},
          // "data" is JSON text inside the JSON: encoded twice.
          {"local_report",
           R"({"cmd":"local_report","data":"{\"rep_id\":\"r2\",\"rep_type\":null,\"rep_params\":null}"})"},
          {"local_report",
           R"({"cmd":"local_report","data":"{\"rep_id\":\"20003.7.4\",\"rep_type\":\"click\",\"rep_params\":{\"id\":\"m\",\"source\":\"2\"}}"})"},
          {"business_report", R"({"a":1,"b":"x"})"}}));
  const auto lines = logLines();
  EXPECT_EQ(lines.back(), "[LocalReport]--uploadBusinessReport {a: 1, b: x}");
}

TEST_F(LogUtilTest, OtherReportsMarkTheCallersBodyAndSendAnIntegerFlag) {
  Json body = {{"event", "e"}};
  // The body is taken by reference and marked in place. A missing param is created, while an
  // existing one, as in withParam below, keeps its entries in what is sent.
  LocalReport::uploadLocalOtherReport("act", body);
  EXPECT_EQ(body, (Json{{"event", "e"}, {"param", {{"report_from", "front"}}}}));
  Json withParam = {{"param", {{"x", 1}}}};
  LocalReport::uploadCommonEventReport(withParam);
  Json bad = {{"param", "not a map"}};
  // A param that is text cannot take the report_from mark. The call must log that and return
  // normally, without throwing to its caller.
  LocalReport::uploadBusinessReportNew(bad);
  const auto sent = host.sentMessages("local_report_others");
  ASSERT_EQ(sent.size(), 2u);  // the bad body sends nothing
  EXPECT_EQ(
      *sent[0].params,
      R"({"action":"act","report_immediately":0,"body":{"event":"e","param":{"report_from":"front"}}})");
  EXPECT_EQ(Json::parse(*sent[1].params).at("action"), "common_event");
  EXPECT_EQ(Json::parse(*sent[1].params).at("body").at("param"),
            (Json{{"x", 1}, {"report_from", "front"}}));
  // The bad body is logged twice: its error, then the stack where it was caught.
  const auto lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  const std::string& error = lines[lines.size() - 2];
  const std::string& stack = lines.back();
  // The logged name is uploadLocalOtherReport although uploadBusinessReportNew was called: the one
  // hands its work to the other.
  EXPECT_EQ(error.rfind("[]--uploadLocalOtherReport ", 0), 0u) << error;
  EXPECT_NE(error.find("string"), std::string::npos) << "the error names the wrong type: " << error;
  EXPECT_EQ(stack.rfind("[]--uploadLocalOtherReport ", 0), 0u) << stack;
  EXPECT_GE(std::count(stack.begin(), stack.end(), '\n'), 2) << "a stack of frames: " << stack;
}

TEST_F(LogUtilTest, TypedLogUploadsAndTheirAnswers) {
  // A conference log is not sent at all, yet it answers true, and does so before the clock moves.
  auto skipped = engine::toFuture(SettingsUtil::logUpload(QELogType::conference, Json{{"a", 1}}));
  EXPECT_TRUE(skipped.get());
  EXPECT_TRUE(host.sentMessages("event_log_upload").empty());

  auto plain = engine::toFuture(SettingsUtil::logUpload(QELogType::commonEvent, Json{{"a", 1}}));
  // The third argument becomes body_event and the fourth msg. They are written in the other order,
  // and left out when not given, as the plain upload shows.
  auto full = engine::toFuture(
      SettingsUtil::logUpload(QELogType::meetingFeedback, Json::object(), "ev", "hello"));
  clock.flush();
  EXPECT_TRUE(plain.get());
  EXPECT_TRUE(full.get());
  const auto sent = host.sentMessages("event_log_upload");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(*sent[0].params, R"({"type":3,"info":{"a":1}})");
  EXPECT_EQ(*sent[1].params, R"({"type":1,"info":{},"msg":"hello","body_event":"ev"})");

  host.answerHostEvent("event_log_upload", Value("yes"));
  auto wrongType = engine::toFuture(SettingsUtil::logUpload(QELogType::conferenceFront, Json{}));
  // The answer is changed after the first call has started but before the flush. The first call
  // thus keeps the text answer and fails on its type, while the second fails in the channel.
  host.failHostEvent("event_log_upload", "E", "down");
  auto failed = engine::toFuture(SettingsUtil::logUpload(QELogType::conferenceFront, Json{}));
  clock.flush();
  EXPECT_THROW(wrongType.get(), HostAnswerTypeError);
  EXPECT_THROW(failed.get(), HostChannelError);
}

TEST_F(LogUtilTest, CompareVersionAgainst84) {
  // The result is the difference at the first part that differs, not just a sign: 10 gives 10 - 8
  // = 2 and 8.3.9 gives 3 - 4 = -1. An empty version counts as 0, hence -8. When the shared parts
  // are equal the longer version is the newer, so 8.4.0 gives 1.
  const std::pair<std::string, int64_t> cases[] = {
      {"8.4", 0}, {"8.3.9", -1}, {"8.4.1", 1}, {"10", 2}, {"", -8}, {"8.4.0", 1}, {"9.1", 1}};
  for (const auto& [version, expected] : cases) {
    EXPECT_EQ(SettingsUtil::compareVersion(version), expected) << version;
  }
  EXPECT_THROW(SettingsUtil::compareVersion("8.x"), FormatError);
}

TEST_F(LogUtilTest, RecordPathsAndOpeningUrls) {
  host.answerHostEvent("event_feedback_record_file_path", Value("/tmp/rec"));
  auto path = engine::toFuture(SettingsUtil::getRecordFilePath(12));
  auto url = engine::toFuture(SettingsUtil::openUrl("https://example.invalid/a"));
  clock.flush();
  EXPECT_EQ(path.get(), "/tmp/rec/12");
  EXPECT_EQ(host.sentMessages("event_feedback_record_file_path")[0].msgType,
            "front_msg_type_custom");
  EXPECT_NO_THROW(url.get());
  EXPECT_EQ(*host.sentMessages("open_url")[0].params,
            R"({"name":"null","url":"https://example.invalid/a"})");
  // openUrl is not counted; the record path request is.
  EXPECT_EQ(ChannelHostApiMonitor::instance().frontToNACallTimes.size(), 1u);
}

TEST_F(LogUtilTest, ReportBodiesReadTheirRecord) {
  const auto body = Body::fromJson(
      Json{{"data", {{"rep_id", "x"}, {"rep_type", "click"}, {"rep_params", {{"a", 1}}}}}});
  EXPECT_EQ(body.toJson(),
            (Json{{"data", {{"rep_id", "x"}, {"rep_type", "click"}, {"rep_params", {{"a", 1}}}}}}));
  // Data that is no map reads as a record of nulls instead of failing.
  EXPECT_EQ(
      Body::fromJson(Json{{"data", 3}}).toJson(),
      (Json{{"data", {{"rep_id", nullptr}, {"rep_type", nullptr}, {"rep_params", nullptr}}}}));
}

}  // namespace
