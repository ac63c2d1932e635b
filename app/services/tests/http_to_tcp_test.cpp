#include "app/services/http_to_tcp.h"

#include <regex>

#include "app/services/http.h"
#include "app/services/tests/http_fixture.h"

namespace {

HttpRequestOptions options(std::string method, std::string url, HttpHeaders headers = {},
                           HttpBody data = {}) {
  HttpRequestOptions o;
  o.method = std::move(method);
  o.url = std::move(url);
  o.headers = std::move(headers);
  o.data = std::move(data);
  return o;
}

class HttpToTcpTest : public HttpServicesTest {};

TEST_F(HttpToTcpTest, WritesRequestsAsHttpText) {
  struct Case {
    HttpRequestOptions request;
    std::string text;
  };
  const Case cases[] = {
      {options("GET", "http://h.test/a/b?x=1&y=2", {{"A", "1"}, {"B", "two"}},
               std::string("ignored")),
       "GET /a/b?x=1&y=2 http/1.1\nA:1\nB:two\nHost:h.test"},
      {options("post", "http://h.test/form", {}, nlohmann::ordered_json{{"k", "v w"}, {"n", 3}}),
       "post /form http/1.1\nHost:h.test\n"
       "Content-Type:application/"
       "x-www-form-urlencoded;charset=utf-8\nContent-Length:11\n\nk=v%20w&n=3"},
      {options("POST", "http://h.test/j", {{"content-type", "application/json"}},
               nlohmann::ordered_json{{"名", 1}}),
       "POST /j http/1.1\ncontent-type:application/json\nHost:h.test\n"
       "Content-Type:application/json\nContent-Length:9\n\n{\"名\":1}"},
      {options("POST", "http://h.test/t", {}, std::string("plain")),
       "POST /t http/1.1\nHost:h.test\nContent-Type:\nContent-Length:5\n\nplain"},
      {options("POST", "http://h.test/l", {}, nlohmann::ordered_json::array({1})),
       "POST /l http/1.1\nHost:h.test\nContent-Type:\nContent-Length:0\n\n"},
      // The request line keeps the path as the URI writes it: a decoded blank would split it.
      {options("GET", "http://h.test/a%20b/%E5%90%8D?q=a%20b"),
       "GET /a%20b/%E5%90%8D?q=a%20b http/1.1\nHost:h.test"},
  };
  HttpToTcp tcp;
  for (const auto& c : cases) {
    auto command = tcp.parseProxyCommand(c.request);
    EXPECT_EQ(command->commandBody, c.text);
    EXPECT_EQ(command->key(), "http_proxy:common");
    EXPECT_EQ(command->version, "1.0");
    EXPECT_EQ(command->commandHead, std::optional<HeadMap>(HeadMap{}));
  }
}

TEST_F(HttpToTcpTest, LogsTheRequestTextWithoutCredentials) {
  HttpToTcp tcp;
  auto command = tcp.parseProxyCommand(
      options("POST", "http://h.test/p?access_token=QTOKEN&x=1",
              {{"Authorization", "Bearer HTOKEN"}, {"X-Trace", "t1"}},
              nlohmann::ordered_json{{"access_token", "BTOKEN"}, {"n", "v"}}));
  // What goes to the host is the request as it is.
  for (const char* secret : {"QTOKEN", "HTOKEN", "BTOKEN"})
    EXPECT_NE(command->commandBody->find(secret), std::string::npos) << secret;
  clock.runUntilIdle();
  bool logged = false;
  for (const auto& line : logLines()) {
    if (line.find("parseProxyCommand->") == std::string::npos) continue;
    logged = true;
    for (const char* secret : {"QTOKEN", "HTOKEN", "BTOKEN"})
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
    EXPECT_NE(line.find("X-Trace:t1"), std::string::npos) << line;
    EXPECT_NE(line.find("x=1"), std::string::npos) << line;
  }
  EXPECT_TRUE(logged);
}

TEST_F(HttpToTcpTest, ReadsHttpTextAnswers) {
  HttpToTcp tcp;
  const auto request = options("GET", "http://h.test/a");
  auto response = tcp.parseResponse(
      request,
      std::string("HTTP/1.1 201 Created\nDate: Mon, 12:30:45\nSet-Cookie: a=1\nSet-Cookie: b=2\n"
                  "X-Odd:no blank\n\n{\"a\": 1}"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode, 201);
  // A value is the text after the name's colon as it stands, blank and colons kept.
  EXPECT_EQ(response->header("date"), std::vector<std::string>{" Mon, 12:30:45"});
  EXPECT_EQ(response->header("set-cookie"), (std::vector<std::string>{" a=1", " b=2"}));
  EXPECT_EQ(response->header("x-odd"), std::vector<std::string>{"no blank"});
  EXPECT_EQ(response->data, nlohmann::ordered_json({{"a", 1}}));

  EXPECT_FALSE(tcp.parseResponse(request, std::nullopt));
  EXPECT_FALSE(tcp.parseResponse(request, std::string()));
  for (const char* bad :
       {"HTTP/1.1 200 OK\n{}", "HTTP/1.1 200 OK\n\nnot json", "HTTP/1.1 abc OK\n\n{}",
        "nostatus\n\n{}", "HTTP/1.1 200 OK\nNo-Colon\n\n{}", "HTTP/1.1 200 OK\n\n{\n\n\"a\": 1}"}) {
    EXPECT_THROW(tcp.parseResponse(request, std::string(bad)), HttpProxyResponseError) << bad;
  }
  // The body is the piece between the first and the second blank line.
  auto pieces = tcp.parseResponse(
      request, std::string("HTTP/1.1 200 OK\n\n{\"b\": 2}\n\nafter the next blank line"));
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->data, nlohmann::ordered_json({{"b", 2}}));
}

TEST_F(HttpToTcpTest, LooksUpSwitchesAndTimeouts) {
  HttpToTcp tcp;
  EXPECT_EQ(tcp.getHttpOverTcpSwitch("/api/meeting/list"), 0);
  EXPECT_EQ(tcp.getTimeout("/api/meeting/list"), 5000);
  tcp.switches = {nlohmann::ordered_json{{"uri", ""}, {"switch", 2}},
                  nlohmann::ordered_json{{"switch", 2}},
                  nlohmann::ordered_json{{"uri", "/api/meeting/"}, {"switch", 2}, {"timeout", 3000}},
                  nlohmann::ordered_json{{"uri", "/api/"}, {"switch", 1}}};
  struct Case {
    std::string path;
    int64_t sw;
    int64_t timeout;
  };
  const Case cases[] = {{"/api/meeting/list", 2, 3000},
                        {"/x/api/other", 1, 5000},
                        {"/API/meeting/", 0, 5000},
                        {"/nothing", 0, 5000}};
  for (const auto& c : cases) {
    EXPECT_EQ(tcp.getHttpOverTcpSwitch(c.path), c.sw) << c.path;
    EXPECT_EQ(tcp.isTcpFirst(c.path), c.sw == 2) << c.path;
    EXPECT_EQ(tcp.getTimeout(c.path), c.timeout) << c.path;
  }
  // Ahead of every match: no regular expression, no decision.
  tcp.switches.insert(tcp.switches.begin(), nlohmann::ordered_json{{"uri", "(["}, {"switch", 2}});
  EXPECT_THROW(tcp.getHttpOverTcpSwitch("/api/meeting/list"), std::regex_error);
}

TEST_F(HttpToTcpTest, DivertsMatchingRequestsAndFallsBackToHttp) {
  host.answerHostEvent("event_is_use_http_proxy", Value(false));
  server.route("/api/meeting/list", [](auto ex) { ex->respondJson(200, R"({"from":"http"})"); });
  auto& table = Http::instance().httpToTcp().switches;
  table = {nlohmann::ordered_json{{"uri", "/api/meeting/"}, {"switch", 2}, {"timeout", 3000}}};
  struct Case {
    std::optional<std::string> answer;  // null: the host never answers
    std::string from;
  };
  const Case cases[] = {
      {"HTTP/1.1 300 OK\n\n{\"from\":\"tcp\"}", "tcp"},
      {"HTTP/1.1 200 OK\n\n{\"from\":\"tcp\"}", "tcp"},
      {"HTTP/1.1 301 Moved\n\n{\"from\":\"tcp\"}", "http"},
      {"HTTP/1.1 200 OK\n\nbroken", "http"},
      {std::nullopt, "http"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("<no answer>"));
    host.clearSent();
    server.clearRequests();
    auto result = start(HttpUtils::get(server.baseUrl() + "/api/meeting/list"));
    ASSERT_TRUE(until([&] { return !host.sentCommands().empty(); }));
    const BaseCommand sent = host.sentCommands().back();
    EXPECT_EQ(sent.superCommand, "http_proxy");
    EXPECT_EQ(sent.commandHead, std::optional<HeadMap>(HeadMap{}));
    EXPECT_EQ(sent.commandBody->rfind("GET /api/meeting/list http/1.1\n", 0), 0u);
    if (c.answer) {
      host.onTCPResponse(BaseResponse{.superCommand = "http_proxy",
                                      .command = "common",
                                      .commandBody = c.answer,
                                      .type = "R",
                                      .seq = sent.seq,
                                      .code = 200});
    } else {
      clock.advance(3000);
    }
    ASSERT_TRUE(settle(result));
    ASSERT_FALSE(result.hasError());
    EXPECT_EQ(result.get().at("from"), c.from);
    EXPECT_EQ(server.requests().size(), c.from == "http" ? 1u : 0u);
  }
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[HttpToTcp]--requestHttpProxy timeout"),
            lines.end());
  table.clear();
}

TEST_F(HttpToTcpTest, WithAnEmptyTableNothingGoesOverTcp) {
  host.answerHostEvent("event_is_use_http_proxy", Value(false));
  server.route("/api/meeting/list", [](auto ex) { ex->respondJson(200, "{}"); });
  auto result = start(HttpUtils::get(server.baseUrl() + "/api/meeting/list"));
  ASSERT_TRUE(settle(result));
  EXPECT_FALSE(result.hasError());
  EXPECT_TRUE(host.sentCommands().empty());
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
