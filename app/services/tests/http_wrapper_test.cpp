/*
 * Posts forms through the HTTP wrapper to servers run by the tests and checks the ApiResponse that
 * comes back, in success and failure alike. A test routes a path, starts the post, settles its
 * future and then reads the response or the lines the wrapper logged. Time-outs run on the
 * fixture's clock, which the tests advance by hand, while bytes on the sockets move in real time,
 * so some tests wait for both. The wrapper's logger is shared state that is set before a test and
 * removed after it.
 */
#include "app/services/http_wrapper/app_http_client.h"

#include <QTemporaryDir>
#include <fstream>

#include "app/services/http_wrapper/log_util.h"
#include "app/services/tests/http_fixture.h"

namespace {

using http_wrapper::ApiResponse;

class HttpWrapperTest : public HttpServicesTest {
 protected:
  HttpWrapperTest() {
    http_wrapper::HttpConfig config;
    config.logger = [this](const std::string& line) { packageLog.push_back(line); };
    http_wrapper::HttpUtils::init(config);
  }
  // The logger installed by the constructor captures this fixture, so it must go before packageLog
  // does; a line logged later would write into a destroyed vector.
  ~HttpWrapperTest() override { http_wrapper::LogUtil::instance().initLogger(nullptr); }

  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so need
  // a void function. A post that never settles is reported here before get() is reached.
  ApiResponse post(const std::string& url, FormData fields = {}) {
    auto result = start(http_wrapper::HttpUtils::postForm(url, std::move(fields)));
    EXPECT_TRUE(settle(result));
    return result.get();
  }

  // Lines in the order they were logged. gtest builds a new fixture for each test, so tests can
  // index this from zero.
  std::vector<std::string> packageLog;
};

TEST_F(HttpWrapperTest, EveryOutcomeIsAnApiResponse) {
  struct Case {
    int status;  // 0: nothing listens
    bool ok;
    std::string type;
    std::string text;  // the exception's text form
  };
  // The text does not always carry the HTTP status: 401, 505 and 418 read as code:-1, as does a
  // refused connection. 201 succeeds like 200, while 302 is already an error.
  const Case cases[] = {
      {200, true, "", ""},
      {201, true, "", ""},
      {302, false, "BadRequestException", "code:302--message=Found"},
      {400, false, "BadRequestException", "code:400--message=请求语法错误"},
      {401, false, "UnauthorisedException", "code:-1--message=没有权限"},
      {403, false, "BadRequestException", "code:403--message=服务器拒绝执行"},
      {404, false, "BadRequestException", "code:404--message=无法连接服务器"},
      {405, false, "BadRequestException", "code:405--message=请求方法被禁止"},
      {500, false, "BadServiceException", "code:500--message=服务器内部错误"},
      {502, false, "BadServiceException", "code:502--message=无效的请求"},
      {503, false, "BadServiceException", "code:503--message=服务器挂了"},
      {505, false, "UnauthorisedException", "code:-1--message=不支持HTTP协议请求"},
      {418, false, "UnknownException", "code:-1--message=Http status error [418]"},
      {0, false, "NetworkException", "code:-1--message=Connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Stays in use for status 0, where the connection is refused; other cases replace it with a
    // routed path.
    std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/up";
    if (c.status) {
      const std::string path = "/s" + std::to_string(c.status);
      // The case is captured by value, so the handler keeps no reference to the loop variable.
      server.route(path, [c](auto ex) { ex->respondJson(c.status, R"({"n":1})"); });
      url = server.baseUrl() + path;
    }
    const ApiResponse r = post(url);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.data, nlohmann::ordered_json({{"n", 1}}));
      EXPECT_FALSE(r.error);
    } else {
      ASSERT_TRUE(r.error);
      EXPECT_EQ(r.error->typeName(), c.type);
      EXPECT_EQ(r.error->toString(), c.text);
    }
  }
}

TEST_F(HttpWrapperTest, TimesOutAfterSixtySeconds) {
  std::shared_ptr<service::HttpExchange> held;
  // Keeping the exchange without answering it leaves the client waiting for a response.
  server.route("/slow", [&](auto ex) { held = ex; });
  auto result = start(http_wrapper::HttpUtils::postForm(server.baseUrl() + "/slow", FormData{}));
  // The request must have arrived before the clock moves, or the time would count against
  // connecting or sending instead of receiving.
  ASSERT_TRUE(until([&] { return held != nullptr; }));
  clock.advance(59999);
  engine::testing::drainEvents();
  EXPECT_FALSE(result.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(settle(result));
  ASSERT_TRUE(result.get().error);
  EXPECT_EQ(result.get().error->typeName(), "NetworkException");
}

// Connecting, sending and receiving each have their own 60 s: an upload that stalls for 50 s and
// an answer that takes 20 s more is no time-out, an upload that stalls for 60 s is one.
TEST_F(HttpWrapperTest, SendingAndReceivingHaveSixtySecondsEach) {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("big.bin")).toStdString();
  StalledUploadServer::writeLargeFile(file);
  struct Case {
    int64_t stalledMs;  // the upload waits this long for the server to read
    std::optional<int64_t> answeredAfterMs;  // then the answer takes this long; none: no answer
    std::string outcome;
  };
  // The first case takes 50000 + 20000 = 70000 ms in all, which passes because neither phase
  // reaches 60000. The second reaches the limit while still sending.
  const Case cases[] = {
      {50000, 20000, "ok"},
      {60000, std::nullopt, "code:-1--message=Sending timed out after 60000 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stalledMs);
    StalledUploadServer stalled;
    auto result = start(http_wrapper::HttpUtils::postForm(stalled.url("/upload"),
                                                          FormData{{"f", FormFile{file}}}));
    // Real time for the upload to fill the buffers.
    until([] { return false; }, 300);
    // Stops 1 ms short, at 49999 or 59999, to show that nothing ends early; the next step adds the
    // last millisecond.
    clock.advance(c.stalledMs - 1);
    engine::testing::drainEvents();
    ASSERT_FALSE(result.isCompleted());
    clock.advance(1);
    if (!c.answeredAfterMs) {
      ASSERT_TRUE(settle(result));
      ASSERT_TRUE(result.get().error);
      EXPECT_EQ(result.get().error->typeName(), "NetworkException");
      EXPECT_EQ(result.get().error->toString(), c.outcome);
      continue;
    }
    stalled.resume();
    ASSERT_TRUE(until([&] { return stalled.readAll(); }, 30000));
    // Real time for the client to see its upload done.
    until([] { return false; }, 300);
    // Were one limit shared by both phases, this step would pass it at 70000 ms and the check
    // below would fail.
    clock.advance(*c.answeredAfterMs);
    engine::testing::drainEvents();
    // The streamed message is evaluated only if the assertion fails, that is once the result is
    // complete, so get() is not called on a pending one.
    ASSERT_FALSE(result.isCompleted()) << result.get().toString();
    stalled.answer(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    ASSERT_TRUE(settle(result));
    EXPECT_TRUE(result.get().ok) << result.get().toString();
  }
}

TEST_F(HttpWrapperTest, PostsMultipartFormsAndLogsWithoutSecrets) {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("room.png")).toStdString();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the upload reads it.
  std::ofstream(file, std::ios::binary) << "PNGDATA";
  server.route("/form", [](auto ex) { ex->respondJson(200, R"({"saved":true})"); });
  const ApiResponse r = post(server.baseUrl() + "/form?token=abc",
                             {{"roomId", std::string("R1")},
                              {"password", std::string("hunter2")},
                              {"picture", FormFile{file}}});
  EXPECT_TRUE(r.ok) << r.toString();
  EXPECT_EQ(r.toString(), R"(ApiResponse{ok: true, data: {"saved":true}, error: null})");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& req = server.requests()[0];
  // rfind with position 0 matches only at the start, so a result of 0 means the header begins with
  // this text.
  EXPECT_EQ(req.header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_NE(req.body.find("name=\"roomId\"\r\n\r\nR1\r\n"), std::string::npos);
  EXPECT_NE(req.body.find("name=\"picture\"; filename=\"room.png\""), std::string::npos);
  EXPECT_NE(req.body.find("PNGDATA"), std::string::npos);
  ASSERT_GE(packageLog.size(), 4u);
  EXPECT_EQ(packageLog[0], "AppHttpClient::proxy disable");
  EXPECT_EQ(packageLog[1], "HttpUtils::postForm::" + server.baseUrl() + "/form?token=***");
  EXPECT_EQ(packageLog[2], "AppHttpClient::request uri:" + server.baseUrl() +
                               "/form?token=*** data:{roomId: R1, password: ***, picture: <file " +
                               file + ">}");
  EXPECT_EQ(packageLog[3], "AppHttpClient::response uri:" + server.baseUrl() +
                               "/form?token=*** data:{\"saved\":true}");
  for (const auto& line : packageLog) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("token=abc"), std::string::npos) << line;
  }
}

// A response naming its token through thousands of layers of percent escapes is logged with
// the token masked, at the cost of a few passes over the name.
TEST_F(HttpWrapperTest, ResponseWithADeeplyEscapedSecretNameIsLoggedMasked) {
  // Builds "%2525...2574oken". One decoding pass turns the leading "%25" into "%", so 8000 passes
  // lead to "%74oken" and one more to "token".
  std::string name = "%";
  for (int i = 0; i < 8000; ++i) name += "25";
  name += "74oken";
  server.route("/deep", [name](auto ex) {
    ex->respondJson(200, "{\"" + name + "\":\"s3cr3t\",\"n\":1}");
  });
  const ApiResponse r = post(server.baseUrl() + "/deep");
  EXPECT_TRUE(r.ok) << r.toString();
  ASSERT_GE(packageLog.size(), 4u);
  // The name is logged as it came; only its value is masked, and the neighbouring n stays
  // readable.
  EXPECT_EQ(packageLog[3], "AppHttpClient::response uri:" + server.baseUrl() + "/deep data:{\"" +
                               name + "\":\"***\",\"n\":1}");
  for (const auto& line : packageLog) EXPECT_EQ(line.find("s3cr3t"), std::string::npos);
}

}  // namespace
