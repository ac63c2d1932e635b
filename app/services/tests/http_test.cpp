#include "app/services/http.h"

#include <QTemporaryDir>

#include "app/services/client_settings.h"
#include "app/services/http_exception.h"
#include "app/services/tests/http_fixture.h"

namespace {

using channels::EncodableMap;

class HttpTest : public HttpServicesTest {
 protected:
  HttpTest() {
    host.answerHostEvent("event_get_http_head",
                         Value(EncodableMap{{Value("Cookie"), Value("sid=1")},
                                            {Value("X-Empty"), Value()},
                                            {Value("User-Agent"), Value("velacord")}}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    Http::instance().client().setProxy(std::nullopt);
    server.route("/ok", [](auto ex) { ex->respondJson(200, R"({"fine":true})"); });
  }

  std::string url(const std::string& path) const { return server.baseUrl() + path; }
};

TEST_F(HttpTest, MapsFailuresToHttpExceptions) {
  struct Case {
    std::string name;
    std::function<std::string()> setUp;  // gives the URL to ask
    std::string type;
    std::string message;
    int code;
  };
  auto status = [this](int code) {
    return [this, code] {
      const std::string path = "/status" + std::to_string(code);
      server.route(path, [code](auto ex) { ex->respond(code, "no"); });
      return url(path);
    };
  };
  const Case cases[] = {
      {"400", status(400), "BadRequestException", "请求语法错误", 400},
      {"401", status(401), "UnauthorisedException", "没有权限", 401},
      {"403", status(403), "UnauthorisedException", "服务器拒绝执行", 403},
      {"404", status(404), "UnauthorisedException", "无法连接服务器", 404},
      {"405", status(405), "UnauthorisedException", "请求方法被禁止", 405},
      {"500", status(500), "UnauthorisedException", "服务器内部错误", 500},
      {"502", status(502), "UnauthorisedException", "无效的请求", 502},
      {"503", status(503), "UnauthorisedException", "服务器挂了", 503},
      {"505", status(505), "UnauthorisedException", "不支持HTTP协议请求", 505},
      {"other status", status(418), "HttpException", "I'm a teapot", 418},
      {"redirect", status(302), "HttpException", "Found", 302},
      {"bad JSON",
       [this] {
         server.route("/bad", [](auto ex) { ex->respondJson(200, R"({"half":)"); });
         return url("/bad");
       },
       "HttpException", "FormatException: the answer of " + url("/bad") + " is not JSON", -1},
      {"connection refused",
       [] { return "http://127.0.0.1:" + std::to_string(closedPort()) + "/x"; },
       "HttpException", "Connection refused", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = start(HttpUtils::get(c.setUp()));
    ASSERT_TRUE(settle(result));
    auto error = errorOf<HttpClientError>(result);
    ASSERT_TRUE(error);
    auto mapped = httpExceptionOf(*error);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->typeName(), c.type);
    EXPECT_EQ(mapped->message.value_or("<none>"), c.message);
    EXPECT_EQ(mapped->code, c.code);
    EXPECT_EQ(logLines().back(), "[]--ClientError===: " + mapped->toString());
  }
}

// The client registers the HTTP-over-TCP key when it is made, and nobody waits for that: a
// host that refuses it fails the registration as the engine's uncaught error.
TEST_F(HttpTest, ARefusedProxyKeyRegistrationIsTheEnginesUncaughtError) {
  host.answer(kApi2HostRegisterReceiver, [](const Value&) {
    return std::optional<Value>(channels::EncodableList{Value("E"), Value("refused"), Value()});
  });
  host.clearSent();
  Http http;
  clock.flush();
  ASSERT_EQ(host.registeredKeys(), std::vector<std::vector<std::string>>{{"http_proxy:common"}});
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: refused"});
}

TEST_F(HttpTest, TimesOutASilentServerAfterTheSetting) {
  std::shared_ptr<service::HttpExchange> held;
  server.route("/slow", [&](auto ex) { held = ex; });
  auto result = start(HttpUtils::get(url("/slow")));
  ASSERT_TRUE(until([&] { return held != nullptr; }));
  clock.advance(29999);
  engine::testing::drainEvents();
  EXPECT_FALSE(result.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(settle(result));
  auto error = errorOf<HttpClientError>(result);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->type, HttpErrorType::receiveTimeout);
  auto mapped = httpExceptionOf(*error);
  EXPECT_EQ(mapped->typeName(), "BadRequestException");
  EXPECT_EQ(mapped->message, "响应超时");
  EXPECT_EQ(mapped->code, -1);
}

// An upload that the server does not take times out as a send, though the network library
// tells of the request sent after its first bytes.
TEST_F(HttpTest, AStalledUploadTimesOutAsASend) {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("big.bin")).toStdString();
  StalledUploadServer::writeLargeFile(file);
  StalledUploadServer stalled;
  auto result = start(HttpUtils::post(stalled.url("/upload"), FormData{{"f", FormFile{file}}}));
  until([] { return false; }, 300);
  clock.advance(ClientSettings::instance().httpTimeoutMs);
  ASSERT_TRUE(settle(result));
  auto error = errorOf<HttpClientError>(result);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->type, HttpErrorType::sendTimeout);
  auto mapped = httpExceptionOf(*error);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->typeName(), "BadRequestException");
  EXPECT_EQ(mapped->message, "请求超时");
  EXPECT_EQ(mapped->code, -1);
}

// Whoever waits for a request may drop the client as soon as it fails: a
// time-out must not hand over its failure from inside the reply's abort,
// where dropping the client frees the reply under Qt's feet.
TEST_F(HttpTest, AClientDroppedWhenItsRequestTimesOutGoesSafely) {
  std::shared_ptr<service::HttpExchange> held;
  server.route("/slow", [&](auto ex) { held = ex; });
  auto client = std::make_unique<HttpClient>(60000);
  HttpRequestOptions options;
  options.url = url("/slow");
  bool dropped = false;
  std::optional<HttpErrorType> failure;
  int inFlightAtFailure = -1;
  auto run = [&]() -> QCoro::Task<void> {
    try {
      co_await client->request(options);
    } catch (const HttpClientError& e) {
      failure = e.type;
    }
    // Still in flight: the reply has not begun its abort, so it goes with
    // the client rather than being freed in the middle of it.
    inFlightAtFailure = client->inFlight();
    client.reset();
    dropped = true;
  };
  auto result = start(run());
  ASSERT_TRUE(until([&] { return held != nullptr; }));
  clock.advance(200000);
  ASSERT_TRUE(settle(result));
  EXPECT_TRUE(dropped);
  // Which of the three time-outs depends on how far the request went.
  ASSERT_TRUE(failure);
  EXPECT_NE(*failure, HttpErrorType::cancel);
  EXPECT_NE(*failure, HttpErrorType::other);
  EXPECT_EQ(inFlightAtFailure, 1);
  // The loop goes on turning after the client is gone.
  engine::testing::drainEvents();
  auto after = start(HttpUtils::get(url("/ok")));
  ASSERT_TRUE(settle(after));
}

TEST_F(HttpTest, TakesHeadsFromTheHostUnderTheRequestsOwn) {
  HttpRequestOptions own;
  own.headers = {{"Referer", "https://mine.example/"}, {"QELOGID", "L1"}};
  auto first = start(HttpUtils::post(url("/ok"), std::string("x"), own));
  ASSERT_TRUE(settle(first));
  auto second = start(HttpUtils::get(url("/ok"), nlohmann::ordered_json{{"a", "b c"}}));
  ASSERT_TRUE(settle(second));
  ASSERT_EQ(server.requests().size(), 2u);
  const auto& a = server.requests()[0];
  EXPECT_EQ(a.header("Cookie"), "sid=1");
  EXPECT_EQ(a.header("User-Agent"), "velacord");
  EXPECT_FALSE(a.header("X-Empty"));
  EXPECT_EQ(a.header("Referer"), "https://mine.example/");
  EXPECT_EQ(a.body, "x");
  const auto& b = server.requests()[1];
  EXPECT_EQ(b.header("Referer"), url("/ok?a=b%20c"));
  EXPECT_EQ(b.queryValue("a"), "b c");
  EXPECT_EQ(second.get(), nlohmann::ordered_json::parse(R"({"fine":true})"));
  const auto heads = host.sentMessages("event_get_http_head");
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].params, url("/ok"));  // the URL as plain text
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[Front Http]--[request] path:" + url("/ok") + " logid:L1"),
            lines.end());
}

// Query values reach the server as written: "+" is no blank, "%41" no
// escape, "&", "=" and "#" no query syntax; numbers go as their JSON.
TEST_F(HttpTest, QueryValuesReachTheServerAsWritten) {
  const nlohmann::ordered_json query{{"eventId", "a+b%41&c=d#e f"}, {"k+y", "v"}, {"n", 5}};
  auto call = start(HttpUtils::get(url("/ok"), query));
  ASSERT_TRUE(settle(call));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.path, "/ok");
  EXPECT_EQ(request.queryValue("eventId"), "a+b%41&c=d#e f");
  EXPECT_EQ(request.queryValue("k+y"), "v");
  EXPECT_EQ(request.queryValue("n"), "5");
}

// The host decides on the address the caller named; the query added to it is the request's.
TEST_F(HttpTest, TheProxyDecisionIsAskedForTheCallersUrl) {
  host.answerHostEvent("event_is_use_http_proxy", Value(true));
  host.answerHostEvent("event_get_random_proxy_inet_socket_address", Value(""));
  auto call = start(HttpUtils::get(url("/ok"), nlohmann::ordered_json{{"a", "b"}}));
  ASSERT_TRUE(settle(call));
  EXPECT_FALSE(call.hasError());
  for (const char* event : {"event_is_use_http_proxy", "event_get_random_proxy_inet_socket_address"}) {
    const auto sent = host.sentMessages(event);
    ASSERT_EQ(sent.size(), 1u) << event;
    EXPECT_EQ(sent[0].params, url("/ok")) << event;
  }
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].queryValue("a"), "b");
}

TEST_F(HttpTest, ProxyRuleStaysUntilTheHostNamesAnother) {
  service::LoopbackHttpServer proxyA, proxyB;
  ASSERT_TRUE(proxyA.listen());
  ASSERT_TRUE(proxyB.listen());
  for (auto* p : {&proxyA, &proxyB})
    p->fallback([](auto ex) { ex->respondJson(200, R"({"via":"proxy"})"); });
  bool useProxy = true;
  std::string address;
  host.answerHostEvent("event_is_use_http_proxy", [&](const Front2NAMessage&) { return Value(useProxy); });
  host.answerHostEvent("event_get_random_proxy_inet_socket_address",
                       [&](const Front2NAMessage&) { return Value(address); });
  const std::string origin = "http://origin.velacord.test/api/list";
  struct Step {
    bool use;
    std::string address;
    std::string url;
    size_t a, b, direct;  // requests seen by each after the step
  };
  const std::string direct = url("/ok");
  const Step steps[] = {
      {true, "127.0.0.1:" + std::to_string(proxyA.port()), origin, 1, 0, 0},
      {true, "", origin, 2, 0, 0},  // no address: the earlier rule stays
      {true, "127.0.0.1:" + std::to_string(proxyB.port()), origin, 2, 1, 0},
      {false, "", direct, 2, 2, 0},  // a "no" leaves the named proxy in force
      {false, "", direct, 2, 3, 0},
  };
  for (const auto& s : steps) {
    useProxy = s.use;
    address = s.address;
    auto result = start(HttpUtils::get(s.url));
    ASSERT_TRUE(settle(result));
    EXPECT_FALSE(result.hasError()) << s.url;
    EXPECT_EQ(proxyA.requests().size(), s.a);
    EXPECT_EQ(proxyB.requests().size(), s.b);
    EXPECT_EQ(server.requests().size(), s.direct);
  }
  EXPECT_EQ(proxyA.requests()[0].target, origin);
  EXPECT_EQ(host.sentMessages("event_get_random_proxy_inet_socket_address").size(), 3u);
}

TEST_F(HttpTest, AProxyAnswerThatIsNoTruthValueFailsBeforeSending) {
  host.answerHostEvent("event_is_use_http_proxy", Value("yes"));
  auto result = start(HttpUtils::get(url("/ok")));
  ASSERT_TRUE(settle(result));
  EXPECT_TRUE(errorOf<HostAnswerTypeError>(result));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
