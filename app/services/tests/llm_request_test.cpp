#include "app/services/llm_request.h"

#include "app/services/client_settings.h"
#include "app/services/stream_http_util.h"
#include "app/services/tests/http_fixture.h"
#include "platform/service/embedded_web_service.h"

namespace {

using Json = nlohmann::ordered_json;

struct Answer {
  std::string code;
  std::string text;
  bool isEnd;
  std::string uniqueId;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "{" << a.code << ", \"" << a.text << "\", " << a.isEnd << ", " << a.uniqueId << "}";
}

constexpr char kChat[] = "/rpc/2.0/ai_custom/v1/kolvaworks/chat/completions";

class LLMRequestTest : public HttpServicesTest {
 protected:
  LLMRequestTest() {
    auto& s = ClientSettings::instance();
    saved = s;
    s.modelPlatformBaseUrl = server.baseUrl();
    s.modelClientId = "defaultclientid";
    s.modelClientSecret = "defaultclientsecret";
    LLM_request::instance().tokenCache.clear();
    server.route("/oauth/2.0/token", [](auto ex) {
      const auto& r = ex->request();
      if (r.queryValue("grant_type") != "client_credentials" || r.queryValue("client_id") == "refused") {
        ex->respondJson(200, R"({"error":"invalid_client"})");
        return;
      }
      ex->respondJson(200, R"({"access_token":"tok-)" + *r.queryValue("client_id") +
                               R"(","expires_in":3600})");
    });
  }
  ~LLMRequestTest() override { ClientSettings::instance() = saved; }

  std::vector<Answer> answers() const {
    std::vector<Answer> out;
    for (const auto& m : host.sentMessages("request_llm")) {
      const auto p = Json::parse(*m.params);
      out.push_back({p.at("code"), p.at("resultString"), p.at("isEnd"), p.at("uniqueId")});
    }
    return out;
  }

  engine::Future<void> ask(Json params) {
    return start(LLM_request::instance().naRequest(std::move(params)));
  }

  static Json streamed(const std::string& prompt = "hello there") {
    return {{"uniqueId", "u1"}, {"prompts", {{"prompt", prompt}}}, {"stream", true}};
  }

  void expectNoSecretsLogged(const std::vector<std::string>& secrets) {
    for (const auto& line : logLines())
      for (const auto& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
  }

  ClientSettings saved;
};

TEST_F(LLMRequestTest, StreamsTheAnswerPieceByPiece) {
  std::shared_ptr<service::HttpExchange> chat;
  server.route(kChat, [&](auto ex) {
    chat = ex;
    ex->begin(200, {{"Content-Type", "text/event-stream"}});
  });
  auto done = ask(streamed());
  ASSERT_TRUE(until([&] { return chat != nullptr; }));
  struct Step {
    std::string piece;
    std::optional<Answer> answer;  // what the host gets for it; null: nothing new
  };
  const Step steps[] = {
      {"data: {\"sentence_id\":0,\"result\":\"Hel", std::nullopt},  // no event yet
      {"lo \"}\n\ndata: {\"sentence_id\":1,\"result\":\"wor", Answer{"200", "Hello ", false, "u1"}},
      {"ld\",\"is_end\":false}\n\ndata: ", Answer{"200", "Hello world", false, "u1"}},
      {"{\"sentence_id\":2,\"result\":\"!\xE4", Answer{"200", "Hello world", false, "u1"}},
      {"\xBD\xA0\",\"is_end\":true}\n\n", Answer{"200", "Hello world!你", true, "u1"}},
  };
  size_t expected = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.piece);
    chat->writePiece(step.piece);
    if (step.answer) {
      ++expected;
      ASSERT_TRUE(until([&] { return answers().size() == expected; }));
      EXPECT_EQ(answers().back(), *step.answer);
    } else {
      engine::testing::drainEvents();
      EXPECT_EQ(answers().size(), expected);
    }
  }
  chat->end();
  ASSERT_TRUE(settle(done));
  clock.flush();
  EXPECT_EQ(answers().size(), expected);  // already ended: nothing more
  const auto& sent = server.requests().back();
  EXPECT_EQ(sent.queryValue("access_token"), "tok-defaultclientid");
  EXPECT_EQ(sent.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(Json::parse(sent.body),
            Json::parse(R"({"messages":[{"role":"user","content":"hello there"}],"stream":true})"));
  expectNoSecretsLogged({"tok-defaultclientid", "defaultclientsecret", "hello there"});
}

TEST_F(LLMRequestTest, AStreamWithoutItsEndMarkerStillEnds) {
  server.route(kChat, [](auto ex) {
    ex->begin(200);
    ex->writePiece("data: {\"sentence_id\":0,\"result\":\"partial\"}\n\n");
    ex->end();
  });
  auto done = ask(streamed());
  ASSERT_TRUE(settle(done));
  ASSERT_TRUE(until([&] { return answers().size() == 2; }));
  EXPECT_EQ(answers()[0], (Answer{"200", "partial", false, "u1"}));
  EXPECT_EQ(answers()[1], (Answer{"200", "partial", true, "u1"}));
}

TEST_F(LLMRequestTest, FailuresAnswerTheHostWithTheirCode) {
  struct Case {
    std::string name;
    std::function<void()> setUp;
    Json params;
    std::string code;
    std::string textStart;
  };
  const Case cases[] = {
      {"stream answered by an error status",
       [&] { server.route(kChat, [](auto ex) { ex->respondJson(500, R"({"error_msg":"down"})"); }); },
       streamed(), "500", R"({"error_msg":"down"})"},
      {"stream answered by an error object",
       [&] {
         server.route(kChat, [](auto ex) {
           ex->respondJson(200, R"({"error_code":110,"error_msg":"Access token invalid"})");
         });
       },
       streamed(), "110", R"({"error_code":110)"},
      {"plain answer without result",
       [&] { server.route(kChat, [](auto ex) { ex->respondJson(200, R"({"error_code":17})"); }); },
       Json{{"uniqueId", "u1"}, {"prompts", {{"prompt", "p"}}}}, "400", R"({"error_code":17})"},
      {"plain answer with an error status",
       [&] { server.route(kChat, [](auto ex) { ex->respondJson(403, R"({"result":"no"})"); }); },
       Json{{"uniqueId", "u1"}, {"prompts", {{"prompt", "p"}}}}, "403", "no"},
      {"platform not reachable",
       [&] {
         ClientSettings::instance().modelPlatformBaseUrl =
             "http://127.0.0.1:" + std::to_string(closedPort());
       },
       streamed(), "-1", "Connection refused"},
      {"no client configured",
       [&] { ClientSettings::instance().modelClientSecret.clear(); },
       streamed(), "400", "no model platform client"},
      {"model type out of range", [] {},
       Json{{"uniqueId", "u1"}, {"prompts", {{"prompt", "p"}}}, {"type", 3}}, "400",
       "unknown model type 3"},
      {"no prompts", [] {}, Json{{"uniqueId", "u1"}}, "400", "request_llm without prompts"},
      {"token refused", [] {},
       Json{{"uniqueId", "u1"}, {"clientId", "refused"}, {"clientSecret", nullptr}, {"prompts", {{"prompt", "p"}}}},
       "400", R"({"error":"invalid_client"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClientSettings::instance().modelPlatformBaseUrl = server.baseUrl();
    ClientSettings::instance().modelClientSecret = "defaultclientsecret";
    host.clearSent();
    c.setUp();
    auto done = ask(c.params);
    ASSERT_TRUE(settle(done));
    ASSERT_TRUE(until([&] { return !answers().empty(); }));
    const Answer a = answers().back();
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.text.rfind(c.textStart, 0), 0u) << a.text;
    EXPECT_TRUE(a.isEnd);
    EXPECT_EQ(a.uniqueId, "u1");
    EXPECT_EQ(answers().size(), 1u);
  }
}

// An answer goes to the host without waiting: a host that refuses it reaches the engine's
// report of uncaught errors.
TEST_F(LLMRequestTest, AnAnswerTheHostRefusesIsTheEnginesUncaughtError) {
  host.failHostEvent("request_llm", "E", "gone");
  LLM_request::sendMessageToNA("200", "text", true, "u1");
  clock.flush();
  ASSERT_EQ(host.sentMessages("request_llm").size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: gone"});
}

TEST_F(LLMRequestTest, PlainRequestWithTemplateHistoryAndCachedToken) {
  server.route("/rest/2.0/kolvaworks/api/v1/template/info", [](auto ex) {
    ex->respondJson(200, R"({"result":{"content":"summarise: )" +
                             ex->request().queryValue("topic").value_or("?") + R"("}})");
  });
  server.route("/rpc/2.0/ai_custom/v1/kolvaworks/chat/rv-instant",
               [](auto ex) { ex->respondJson(200, R"({"result":"done"})"); });
  const Json params = {
      {"uniqueId", "u9"},
      {"clientId", "cid"},
      {"clientSecret", "csecret"},
      {"prompts",
       {{"promptTemplate", {{"id", "7"}, {"topic", "a&b"}}},
        {"history", {{{"user", "q1"}, {"assist", "a1"}}, {{"user", "q2"}}}}}},
      {"param", {{"temperature", 0.5}}},
      {"type", 1}};
  for (int round = 0; round < 2; ++round) {
    auto done = ask(params);
    ASSERT_TRUE(settle(done));
    ASSERT_TRUE(until([&] { return answers().size() == static_cast<size_t>(round + 1); }));
    EXPECT_EQ(answers().back(), (Answer{"200", "done", true, "u9"}));
  }
  size_t tokenRequests = 0;
  for (const auto& r : server.requests()) tokenRequests += r.path == "/oauth/2.0/token";
  EXPECT_EQ(tokenRequests, 1u);
  const auto& chat = server.requests().back();
  EXPECT_EQ(Json::parse(chat.body), Json::parse(R"({"temperature":0.5,"messages":[
      {"role":"user","content":"q1"},{"role":"assistant","content":"a1"},
      {"role":"user","content":"q2"},{"role":"assistant","content":""},
      {"role":"user","content":"summarise: a&b"}],"stream":false})"));
  const auto& tmpl = server.requests()[1];
  EXPECT_EQ(tmpl.query, "access_token=tok-cid&id=7&topic=a%26b");
  expectNoSecretsLogged({"tok-cid", "csecret", "summarise", "q1"});
  // The cached token runs out with its lifetime.
  clock.advance(3600 * 1000);
  auto again = ask(params);
  ASSERT_TRUE(settle(again));
  tokenRequests = 0;
  for (const auto& r : server.requests()) tokenRequests += r.path == "/oauth/2.0/token";
  EXPECT_EQ(tokenRequests, 2u);
}

TEST_F(LLMRequestTest, TheDevHostsModelPlatformAnswers) {
  service::EmbeddedWebService platform;
  ASSERT_TRUE(platform.start());
  auto& s = ClientSettings::instance();
  s.modelPlatformBaseUrl = platform.baseUrl();
  s.modelClientId = platform.clientId();
  s.modelClientSecret = platform.clientSecret();
  for (bool stream : {true, false}) {
    host.clearSent();
    Json params = streamed("会议几点开始？");
    params["stream"] = stream;
    params["type"] = 2;
    auto done = ask(params);
    ASSERT_TRUE(settle(done));
    ASSERT_TRUE(until([&] { return !answers().empty() && answers().back().isEnd; }));
    EXPECT_EQ(answers().back(),
              (Answer{"200", "这是开发环境的模型。你的问题是：会议几点开始？", true, "u1"}));
    if (!stream) EXPECT_EQ(answers().size(), 1u);  // streamed pieces may arrive together
  }
}

TEST(StreamHttpUtilTest, JoinsLinesAcrossPieces) {
  HttpClient client(1000);
  struct Case {
    std::vector<std::string> pieces;
    size_t events;
    std::string other;
  };
  const Case cases[] = {
      {{"data: {\"a\":1}\ndata: {\"b\":", "2}\n"}, 2, ""},
      {{"da", "ta: {\"a\":1}\n"}, 1, ""},
      {{"data: ", "{\"a\":1}\n"}, 1, ""},
      {{"data: {broken}\ndata: {\"a\":1}\n"}, 1, ""},
      {{"event: x\nid: 3\ndata: {\"a\":1}\n"}, 1, "event: x\nid: 3\n"},
      {{"{\"error_code\":1}"}, 0, "{\"error_code\":1}"},
  };
  for (const auto& c : cases) {
    StreamHttpUtil util(client);
    for (const auto& p : c.pieces) util.addPiece(p);
    EXPECT_EQ(util.events().size(), c.events) << c.pieces[0];
    EXPECT_EQ(util.otherText(), c.other) << c.pieces[0];
  }
  StreamHttpUtil bad(client);
  EXPECT_THROW(bad.addPiece("data: {\"a\":\"\xFF\"}\n"), StreamEncodingError);
}

TEST(StreamHttpUtilTest, AnEventCutIntoManyPiecesIsReadOnceItCloses) {
  HttpClient client(1000);
  struct Case {
    std::string line;
    size_t events;
  };
  // Braces inside texts and escaped quotes do not close the event early.
  const Case cases[] = {
      {"data: {\"a\":\"}{\\\"}\",\"b\":[{\"c\":1}]}", 1},
      {"data: {\"a\":1 x}", 0},
      {"data: {\"a\":]}", 0},
      {"data: [1]", 0},
  };
  for (const auto& c : cases) {
    StreamHttpUtil util(client);
    for (char ch : c.line) util.addPiece(std::string(1, ch));
    EXPECT_EQ(util.events().size(), c.events) << c.line;
    util.addPiece("\n");
    EXPECT_EQ(util.events().size(), c.events) << c.line;
    EXPECT_FALSE(util.tail()) << c.line;
    util.addPiece("data: {\"next\":true}\n");
    ASSERT_EQ(util.events().size(), c.events + 1) << c.line;
    EXPECT_EQ(util.events().back(), Json({{"next", true}})) << c.line;
  }
}

TEST(StreamHttpUtilTest, ALineLongerThanTheBoundEndsTheStream) {
  HttpClient client(1000);
  StreamHttpUtil util(client);
  const std::string piece(64 * 1024, 'x');
  util.addPiece("data: {\"a\":\"");
  EXPECT_THROW(
      {
        for (size_t sent = 0; sent <= StreamHttpUtil::kMaxLineBytes; sent += piece.size())
          util.addPiece(piece);
      },
      StreamLineTooLong);
  // Lines up to the bound are fine, cut or whole.
  StreamHttpUtil fits(client);
  const std::string text(StreamHttpUtil::kMaxLineBytes - 20, 'y');
  fits.addPiece("data: {\"t\":\"" + text.substr(0, 100));
  fits.addPiece(text.substr(100) + "\"}\n");
  ASSERT_EQ(fits.events().size(), 1u);
  EXPECT_EQ(fits.events()[0]["t"].get<std::string>().size(), text.size());
}

TEST(ProcessResponseTest, JoinsSentencesInOrder) {
  struct Case {
    std::string events;
    std::string text;
    bool isEnd;
  };
  const Case cases[] = {
      {R"([{"sentence_id":0,"result":"a"}])", "a", false},
      {R"([{"sentence_id":1,"result":"b"},{"sentence_id":0,"result":"a","is_end":true}])", "ab", true},
      {R"([{"sentence_id":0,"result":"a"},{"sentence_id":0,"result":"A"}])", "A", false},
      {R"([{"result":null},{"other":1},{"sentence_id":1,"result":"x"}])", "x", false},
      {R"([{"sentence_id":5,"result":"far"}])", "", false},
  };
  for (const auto& c : cases) {
    std::vector<Json> events;
    for (const auto& e : Json::parse(c.events)) events.push_back(e);
    EXPECT_EQ(LLM_request::processResponse(events), std::make_pair(c.text, c.isEnd)) << c.events;
  }
}

}  // namespace
