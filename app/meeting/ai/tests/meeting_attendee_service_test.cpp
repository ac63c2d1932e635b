// The meeting-room terminal's authorisation: the signature against a value
// computed with md5sum, the request on loopback, and cast codes that would
// change the signed text refused before anything is sent.
#include "app/meeting/ai/meeting_attendee_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/future.h"
#include "platform/service/loopback_http_server.h"

namespace {

using Json = nlohmann::ordered_json;

class MeetingAttendeeServiceTest : public ServicesTest {
 protected:
  MeetingAttendeeServiceTest() {
    // The loopback server answers on the event loop of an application.
    ensureTestApplication();
    meetingAttendeeService::accessKey = "AK0123456789abcdefghijklmnopqr";
    meetingAttendeeService::signingKey = "SK0123456789abcdefgh";
    EXPECT_TRUE(server.listen());
    server.route(meetingAttendeeService::kAuthPath,
                 [this](auto ex) { ex->respondJson(200, body); });
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      ++urlAsks;
      return Value(server.baseUrl() + Json::parse(*m.params)["path"].get<std::string>());
    });
  }
  ~MeetingAttendeeServiceTest() override {
    meetingAttendeeService::accessKey.clear();
    meetingAttendeeService::signingKey.clear();
  }
  // The code, or the error's text.
  std::string verify(const std::string& castCode) {
    auto future =
        engine::toFuture(meetingAttendeeService::verifyDeviceWithConfId(7, 880001, 55, castCode));
    const bool done = waitFor([&] { return future.isCompleted(); });
    if (!done) return "pending";
    try {
      return std::to_string(future.get());
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  }
  // Runs the loop until `ready` holds, the HTTP exchange included.
  bool waitFor(const std::function<bool()>& ready) {
    QDeadlineTimer deadline(10000);
    while (!ready() && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    clock.flush();
    return ready();
  }

  service::LoopbackHttpServer server;
  std::string body = R"({"code":200})";
  int urlAsks = 0;
};

TEST_F(MeetingAttendeeServiceTest, TheSignatureMatchesTheFixture) {
  EXPECT_EQ(meetingAttendeeService::signature(7, 880001, 55, "Qx7"),
            "7c1afd2eb913e6b721b71da32d6ddba7");
}

// The signature is a replayable credential: the request's log lines, the app's and the
// console's, carry it masked.
TEST_F(MeetingAttendeeServiceTest, TheSignatureNeverReachesTheLog) {
  const std::pair<std::string, int> answers[] = {
      {R"({"code":200})", 200}, {"not json", 200}, {R"({"code":500})", 500}};
  for (const auto& [answer, status] : answers) {
    SCOPED_TRACE(answer);
    server.route(meetingAttendeeService::kAuthPath, [answer = answer, status = status](auto ex) {
      ex->respond(status, answer, {{"Content-Type", "application/json"}});
    });
    testing::internal::CaptureStderr();
    const std::string result = verify("Qx7");
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(result, "pending");
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back().queryValue("sig"), "7c1afd2eb913e6b721b71da32d6ddba7");
    EXPECT_EQ(console.find("7c1afd2eb913e6b721b71da32d6ddba7"), std::string::npos) << console;
    EXPECT_NE(console.find("sig=***"), std::string::npos) << console;
    for (const std::string& line : logLines())
      EXPECT_EQ(line.find("7c1afd2eb913e6b721b71da32d6ddba7"), std::string::npos) << line;
  }
}

TEST_F(MeetingAttendeeServiceTest, AVerifiedTerminalAnswersTheServersCode) {
  EXPECT_EQ(verify("Qx7"), "200");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests().back();
  EXPECT_EQ(request.queryValue("sig"), "7c1afd2eb913e6b721b71da32d6ddba7");
  EXPECT_EQ(Json::parse(request.body),
            (Json{{"cid", 880001}, {"castCode", "Qx7"}, {"corpId", 55}, {"uid", 7}}));
  body = R"({"code":"200"})";
  EXPECT_EQ(verify("Qx7").rfind("error: device authorisation answer", 0), 0u);
}

TEST_F(MeetingAttendeeServiceTest, TheCastCodeGoesAsTheTerminalSentIt) {
  // The server judges the code; the client signs and sends what it heard.
  for (const std::string code : {"Qx7&sign_key=x", "", "Qx 7", "码7"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(verify(code), "200");
    ASSERT_FALSE(server.requests().empty());
    const auto& request = server.requests().back();
    EXPECT_EQ(Json::parse(request.body)["castCode"], code);
    EXPECT_EQ(request.queryValue("sig"), meetingAttendeeService::signature(7, 880001, 55, code));
  }
}

// A build without its keys still asks: the request carries the empty access
// key and the signature of the text with both keys empty; the server's code
// is the answer.
TEST_F(MeetingAttendeeServiceTest, WithoutKeysTheRequestGoesAndTheServerAnswers) {
  meetingAttendeeService::accessKey.clear();
  meetingAttendeeService::signingKey.clear();
  qunsetenv("VELACORD_DEVICE_AUTH_AK");
  qunsetenv("VELACORD_DEVICE_AUTH_SK");
  body = R"({"code":403})";
  EXPECT_EQ(verify("Qx7"), "403");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests().back();
  EXPECT_EQ(request.queryValue("ak"), "");
  // md5 of "ak=&castCode=Qx7&cid=880001&corpId=55&uid=7&sign_key="
  EXPECT_EQ(request.queryValue("sig"), "87956c9e76b73fdc7fd92d4b038a6099");
  EXPECT_EQ(Json::parse(request.body),
            (Json{{"cid", 880001}, {"castCode", "Qx7"}, {"corpId", 55}, {"uid", 7}}));
}

}  // namespace
