/*
 * Follows a model request from the host through to the answer sent back as request_llm messages.
 * naRequest gets a token, fills in a template if one is named and posts the chat, here against the
 * fixture's server; its future completes without waiting for the chat answer, so tests settle it
 * first and then wait for messages. The client settings and the token cache are shared by the
 * tests, and the fixture puts both into a known state. The last tests feed the reader of streamed
 * lines and the joining of sentences directly, with no server.
 */
#include "app/services/llm_request.h"

#include "app/services/client_settings.h"
#include "app/services/stream_http_util.h"
#include "app/services/tests/http_fixture.h"
#include "platform/service/embedded_web_service.h"

namespace {

using Json = nlohmann::ordered_json;

// One request_llm message as the host gets it. The defaulted comparison lets tests compare whole
// lists of answers.
struct Answer {
  std::string code;
  std::string text;
  bool isEnd;
  std::string uniqueId;
  bool operator==(const Answer&) const = default;
};

// gtest finds this operator and uses it to print answers when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "{" << a.code << ", \"" << a.text << "\", " << a.isEnd << ", " << a.uniqueId << "}";
}

// The chat path for a request that names no type; a type of 1 goes to the rv-instant path instead.
constexpr char kChat[] = "/rpc/2.0/ai_custom/v1/kolvaworks/chat/completions";

class LLMRequestTest : public HttpServicesTest {
 protected:
  LLMRequestTest() {
    auto& s = ClientSettings::instance();
    // Copied before the changes below, so that the destructor can put the shared settings back.
    saved = s;
    s.modelPlatformBaseUrl = server.baseUrl();
    s.modelClientId = "defaultclientid";
    s.modelClientSecret = "defaultclientsecret";
    // A token cached by an earlier test would spare the token request and upset tests that count
    // or refuse it.
    LLM_request::instance().tokenCache.clear();
    routeToken();
  }
  ~LLMRequestTest() override { ClientSettings::instance() = saved; }

  // The client id picks the reply: "refused" and an empty id get an error object with status 200,
  // "refused401" gets the same object with status 401, and another id gets a token that contains
  // it, so cid yields tok-cid. Tests can therefore tell from a later request whose token was used.
  void routeToken() {
    server.route("/oauth/2.0/token", [](auto ex) {
      const auto& r = ex->request();
      if (r.queryValue("grant_type") != "client_credentials" || r.queryValue("client_id") == "refused" ||
          r.queryValue("client_id") == "") {
        ex->respondJson(200, R"({"error":"invalid_client"})");
        return;
      }
      if (r.queryValue("client_id") == "refused401") {
        ex->respondJson(401, R"({"error":"invalid_client"})");
        return;
      }
      ex->respondJson(200, R"({"access_token":"tok-)" + *r.queryValue("client_id") +
                               R"(","expires_in":3600})");
    });
  }

  // Covers the messages since the last clearSent. at() throws if a field is absent, so an
  // incomplete message fails the test.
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

  // nlohmann's JSON turns a braced list of pairs that start with a string into an object, so
  // prompts is an object here and not an array.
  static Json streamed(const std::string& prompt = "hello there") {
    return {{"uniqueId", "u1"}, {"prompts", {{"prompt", prompt}}}, {"stream", true}};
  }

  // Searches the log for the bare values, so a secret is found in whatever form of line it turns
  // up.
  void expectNoSecretsLogged(const std::vector<std::string>& secrets) {
    for (const auto& line : logLines())
      for (const auto& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
  }

  ClientSettings saved;
};

TEST_F(LLMRequestTest, StreamsTheAnswerPieceByPiece) {
  std::shared_ptr<service::HttpExchange> chat;
  // Only the headers go out here. The exchange is kept so that the test can write the body piece
  // by piece.
  server.route(kChat, [&](auto ex) {
    chat = ex;
    ex->begin(200, {{"Content-Type", "text/event-stream"}});
  });
  auto done = ask(streamed());
  ASSERT_TRUE(until([&] { return chat != nullptr; }));
  // The handling is complete before a byte of the answer is written, which shows that it does not
  // wait for the stream.
  ASSERT_TRUE(settle(done));
  struct Step {
    std::string piece;
    Answer answer;  // what the host gets for it: every piece sends the whole answer so far
  };
  // The cuts fall inside events and, in the third piece, inside a character: E4 ends one piece and
  // BD A0 begins the next, together making 你. An event counts only once it is closed, so the third
  // piece adds "world" and leaves "!" for the fourth.
  const Step steps[] = {
      {"data: {\"sentence_id\":0,\"result\":\"Hel", {"200", "", false, "u1"}},  // no event yet
      {"lo \"}\n\ndata: {\"sentence_id\":1,\"result\":\"wor", {"200", "Hello ", false, "u1"}},
      {"ld\",\"is_end\":false}\n\ndata: {\"sentence_id\":2,\"result\":\"!\xE4",
       {"200", "Hello world", false, "u1"}},
      {"\xBD\xA0\",\"is_end\":true}\n\n", {"200", "Hello world!你", true, "u1"}},
  };
  size_t expected = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.piece);
    chat->writePiece(step.piece);
    ++expected;
    // Waiting for the message before writing on keeps two pieces from arriving as one, which would
    // make the count fall short.
    ASSERT_TRUE(until([&] { return answers().size() == expected; }));
    EXPECT_EQ(answers().back(), step.answer);
  }
  chat->end();
  // Gives a surplus message the time to appear before the count is checked again.
  engine::testing::drainEvents();
  clock.flush();
  EXPECT_EQ(answers().size(), expected);  // the stream's end sends nothing
  EXPECT_TRUE(uncaught.empty());
  const auto& sent = server.requests().back();
  EXPECT_EQ(sent.queryValue("access_token"), "tok-defaultclientid");
  EXPECT_EQ(sent.header("Content-Type"), "text/plain; charset=utf-8");
  const std::string body = R"({"messages":[{"role":"user","content":"hello there"}],"stream":true})";
  EXPECT_EQ(Json::parse(sent.body), Json::parse(body));
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[LLM_request]--流式param:" + body + "uniqueIdu1"),
            lines.end());
  EXPECT_EQ(lines.back(), "[LLM_request]--流式 TONA:Hello world!你");
  expectNoSecretsLogged({"tok-defaultclientid", "defaultclientsecret"});
}

TEST_F(LLMRequestTest, AStreamWithoutItsEndMarkerLeavesThePartialAnswer) {
  server.route(kChat, [](auto ex) {
    ex->begin(200);
    ex->writePiece("data: {\"sentence_id\":0,\"result\":\"partial\"}\n\n");
    ex->end();
  });
  auto done = ask(streamed());
  ASSERT_TRUE(settle(done));
  ASSERT_TRUE(until([&] { return !answers().empty(); }));
  engine::testing::drainEvents();
  clock.flush();
  // The host is left with isEnd false; the closing of the connection is neither an error nor a
  // last message.
  EXPECT_EQ(answers(), std::vector<Answer>{(Answer{"200", "partial", false, "u1"})});
  EXPECT_TRUE(uncaught.empty());
}

// The HTTP status of the chat answer is not looked at: an error object where
// the stream should be is a piece without events.
TEST_F(LLMRequestTest, AStreamAnsweredByAnErrorObjectSendsEmptyPieces) {
  for (int status : {200, 500}) {
    SCOPED_TRACE(status);
    host.clearSent();
    server.route(kChat, [status](auto ex) {
      ex->respondJson(status, R"({"error_code":110,"error_msg":"Access token invalid"})");
    });
    auto done = ask(streamed());
    ASSERT_TRUE(settle(done));
    ASSERT_TRUE(until([&] { return !answers().empty(); }));
    engine::testing::drainEvents();
    clock.flush();
    // A body may arrive in more than one read, so the number of messages is left open and only
    // their content is fixed.
    for (const auto& a : answers()) EXPECT_EQ(a, (Answer{"200", "", false, "u1"}));
    EXPECT_TRUE(uncaught.empty());
  }
}

TEST_F(LLMRequestTest, ThePlatformsRefusalsAreAnsweredWithTheirCodes) {
  server.route("/rest/2.0/kolvaworks/api/v1/template/info", [](auto ex) {
    // The fields of promptTemplate travel as query parameters, so the kind set by a case selects
    // the reply here.
    if (ex->request().queryValue("kind") == "status")
      ex->respondJson(200, R"({"status":7,"message":"no such template"})");
    else
      ex->respondJson(500, R"({"error":"down"})");
  });
  const Json plain{{"uniqueId", "u1"}, {"prompts", {{"prompt", "p"}}}};
  auto withTemplate = [](const char* kind) {
    return Json{{"uniqueId", "u1"}, {"prompts", {{"promptTemplate", {{"kind", kind}}}}}};
  };
  struct Case {
    std::string name;
    std::function<void()> setUp;
    Json params;
    Answer answer;
  };
  // A refused token is answered with code 400 and the body as text. A refused template passes on
  // its own status and message, or 400 and "null" when it has neither. For the chat, a result in
  // the body decides: with one the code is 200 even under HTTP 403, without one it is 400 with the
  // whole body.
  const Case cases[] = {
      {"token refused", [] {},
       Json{{"uniqueId", "u1"}, {"clientId", "refused"}, {"clientSecret", nullptr},
            {"prompts", {{"prompt", "p"}}}},
       {"400", R"({"error":"invalid_client"})", true, "u1"}},
      // An empty id the host names is its own, not the configured default's.
      {"empty client id named by the host", [] {},
       Json{{"uniqueId", "u1"}, {"clientId", ""}, {"prompts", {{"prompt", "p"}}}},
       {"400", R"({"error":"invalid_client"})", true, "u1"}},
      {"token refused with an error status", [] {},
       Json{{"uniqueId", "u1"}, {"clientId", "refused401"}, {"prompts", {{"prompt", "p"}}}},
       {"400", R"({"error":"invalid_client"})", true, "u1"}},
      {"template refused with its status", [] {}, withTemplate("status"),
       {"7", "no such template", true, "u1"}},
      {"template refused without a status", [] {}, withTemplate("none"), {"400", "null", true, "u1"}},
      {"plain answer without result",
       [&] { server.route(kChat, [](auto ex) { ex->respondJson(200, R"({"error_code":17})"); }); },
       plain, {"400", R"({"error_code":17})", true, "u1"}},
      {"plain answer with an error status",
       [&] { server.route(kChat, [](auto ex) { ex->respondJson(403, R"({"result":"no"})"); }); },
       plain, {"200", "no", true, "u1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    c.setUp();
    auto done = ask(c.params);
    ASSERT_TRUE(settle(done));
    ASSERT_TRUE(until([&] { return !answers().empty(); }));
    // Rethrows a failure of the handling; a refusal by the platform must not be one, since the
    // host was told.
    done.get();
    engine::testing::drainEvents();
    clock.flush();
    EXPECT_EQ(answers(), std::vector<Answer>{c.answer});
    EXPECT_TRUE(uncaught.empty());
  }
}

// Failures of the reading or of the exchange give the host no answer: those
// before the chat request fail the handling, those of the chat exchange
// (not awaited) reach the engine's report.
TEST_F(LLMRequestTest, FailuresGiveTheHostNoAnswer) {
  // With task the future of naRequest throws; with report it completes normally and the error
  // turns up in uncaught.
  enum Where { task, report };
  struct Case {
    std::string name;
    std::function<void()> setUp;
    Json params;
    Where where;
  };
  const Json plain{{"uniqueId", "u1"}, {"prompts", {{"prompt", "p"}}}};
  // Takes the parameters by value, so plain stays unchanged for the other cases.
  auto with = [](Json params, const char* key, Json value) {
    params[key] = std::move(value);
    return params;
  };
  const Case cases[] = {
      {"no uniqueId", [] {}, Json{{"prompts", {{"prompt", "p"}}}}, task},
      {"uniqueId of another type", [] {}, with(plain, "uniqueId", 5), task},
      {"no client configured", [] { ClientSettings::instance().modelClientSecret.clear(); },
       plain, task},
      {"platform not reachable",
       [&] {
         ClientSettings::instance().modelPlatformBaseUrl =
             "http://127.0.0.1:" + std::to_string(closedPort());
       },
       plain, task},
      {"token answer that is no JSON",
       [&] { server.route("/oauth/2.0/token", [](auto ex) { ex->respondJson(200, "oops"); }); },
       plain, task},
      {"token answer without its lifetime",
       [&] {
         // The reply lacks expires_in, and the handling fails even though a token is there.
         server.route("/oauth/2.0/token",
                      [](auto ex) { ex->respondJson(200, R"({"access_token":"t"})"); });
       },
       plain, task},
      {"no prompts", [] {}, Json{{"uniqueId", "u1"}}, task},
      {"prompt of another type", [] {}, Json{{"uniqueId", "u1"}, {"prompts", {{"prompt", 1}}}}, task},
      {"history entry of another type", [] {},
       Json{{"uniqueId", "u1"}, {"prompts", {{"prompt", "p"}, {"history", {{{"user", 5}}}}}}}, task},
      {"stream of another type", [] {}, with(plain, "stream", "yes"), task},
      {"model type out of range", [] {}, with(plain, "type", 3), task},
      {"chat answer that is no JSON",
       [&] { server.route(kChat, [](auto ex) { ex->respondJson(200, "<html>"); }); }, plain,
       report},
      {"streamed sentence id of another type",
       [&] {
         // The id is the text "1" and not a number, which fails the reading of the stream after
         // the handling has completed.
         server.route(kChat, [](auto ex) {
           ex->begin(200);
           ex->writePiece("data: {\"sentence_id\":\"1\",\"result\":\"x\"}\n\n");
           ex->end();
         });
       },
       with(plain, "stream", true), report},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases may have cleared the secret, moved the base URL or replaced the token route,
    // so these are put back first. The cache is emptied too, since a cached token would bypass the
    // token route. setUp has to come after all this, or its change would be undone.
    auto& settings = ClientSettings::instance();
    settings.modelPlatformBaseUrl = server.baseUrl();
    settings.modelClientSecret = "defaultclientsecret";
    LLM_request::instance().tokenCache.clear();
    routeToken();
    host.clearSent();
    c.setUp();
    auto done = ask(c.params);
    ASSERT_TRUE(settle(done));
    if (c.where == task) {
      EXPECT_THROW(done.get(), std::exception);
    } else {
      done.get();
      ASSERT_TRUE(until([&] { return !uncaught.empty(); }));
    }
    engine::testing::drainEvents();
    clock.flush();
    EXPECT_TRUE(answers().empty());
    // Exactly one report for a failed chat exchange, and none when the future has already carried
    // the error.
    EXPECT_EQ(uncaught.size(), c.where == report ? 1u : 0u);
    // The list is shared by the cases, so a report left in it would be counted for the next one.
    uncaught.clear();
  }
}

TEST_F(LLMRequestTest, WithoutAPromptTheRequestStopsUnanswered) {
  server.route("/rest/2.0/kolvaworks/api/v1/template/info",
               [](auto ex) { ex->respondJson(200, R"({"result":{}})"); });
  // The prompt is absent, null, or to come from a template whose result has no content. None of
  // these is an error: the future completes, and the host hears nothing.
  const Json cases[] = {
      Json{{"uniqueId", "u1"}, {"prompts", Json::object()}},
      Json{{"uniqueId", "u1"}, {"prompts", {{"prompt", nullptr}}}},
      Json{{"uniqueId", "u1"}, {"prompts", {{"promptTemplate", {{"id", "7"}}}}}},
  };
  for (const auto& params : cases) {
    SCOPED_TRACE(params.dump());
    auto done = ask(params);
    ASSERT_TRUE(settle(done));
    done.get();
    engine::testing::drainEvents();
    clock.flush();
    EXPECT_TRUE(answers().empty());
    EXPECT_TRUE(uncaught.empty());
  }
  // The request has to stop before the chat, whatever was asked of the platform earlier.
  for (const auto& r : server.requests()) EXPECT_NE(r.path, kChat);
}

// An answer goes to the host without waiting: a host that refuses it reaches the engine's
// report of uncaught errors.
TEST_F(LLMRequestTest, AnAnswerTheHostRefusesIsTheEnginesUncaughtError) {
  host.failHostEvent("request_llm", "E", "gone");
  LLM_request::sendMessageToNA("200", "text", true, "u1");
  clock.flush();
  // The message counts as sent although the host refuses it; it is not sent a second time.
  ASSERT_EQ(host.sentMessages("request_llm").size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: gone"});
}

TEST_F(LLMRequestTest, PlainRequestWithTemplateHistoryAndCachedToken) {
  // Puts the decoded topic into the content, so the final prompt shows whether "a&b" survived the
  // trip through the query.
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
  // Both rounds use the same client, so the second has to take its token from the cache. The
  // messages are not cleared in between, hence round + 1.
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
  // Each history entry becomes a user and an assistant message, with empty content where assist is
  // missing, and the prompt comes last. The extra param fields stand beside messages at the top
  // level.
  EXPECT_EQ(Json::parse(chat.body), Json::parse(R"({"temperature":0.5,"messages":[
      {"role":"user","content":"q1"},{"role":"assistant","content":"a1"},
      {"role":"user","content":"q2"},{"role":"assistant","content":""},
      {"role":"user","content":"summarise: a&b"}],"stream":false})"));
  // The first round asks for the token, then the template, then the chat, so index 1 is the
  // template. The "&" of the topic is escaped as %26, or it would begin another parameter.
  const auto& tmpl = server.requests()[1];
  EXPECT_EQ(tmpl.query, "access_token=tok-cid&id=7&topic=a%26b");
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[LLM_request]--非流式 param:" + chat.body + "uniqueId:u9"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), R"([LLM_request]--response请求:{"result":"done"})"),
            lines.end());
  expectNoSecretsLogged({"tok-cid", "csecret"});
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
  // The address and credentials come from the embedded service itself, replacing the fixture's
  // values that its own server accepts.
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
    // A streamed answer arrives in growing parts, so the test waits for the one marked as the end
    // and not just for the first.
    ASSERT_TRUE(until([&] { return !answers().empty() && answers().back().isEnd; }));
    EXPECT_EQ(answers().back(),
              (Answer{"200", "这是开发环境的模型。你的问题是：会议几点开始？", true, "u1"}));
    if (!stream) EXPECT_EQ(answers().size(), 1u);  // streamed pieces may arrive together
  }
}

TEST(StreamHttpUtilTest, ReadsDataLinesAndJoinsTheLastAcrossPieces) {
  HttpClient client(1000);
  struct Case {
    std::vector<std::string> pieces;
    size_t events;
    std::optional<std::string> tail;
  };
  // The tail is the unfinished line kept for the next piece, and it has no value when there is
  // nothing to keep. "da" may still become "data:" and is kept, while "dx" cannot, so the "ta:"
  // that follows is no data line. A broken object, or text after the closing brace, drops that
  // line but not the ones after it.
  const Case cases[] = {
      {{"data: {\"a\":1}\ndata: {\"b\":", "2}\n"}, 2, std::nullopt},
      {{"data: {\"a\":"}, 0, "data: {\"a\":"},
      // A piece that ends inside "data:", or before the line's "{", keeps the
      // line for the next piece, so the event is not lost.
      {{"da", "ta: {\"a\":1}\n"}, 1, std::nullopt},
      {{"data: ", "{\"a\":1}\n"}, 1, std::nullopt},
      {{"d", "at", "a: x", " {\"a\":1}\n"}, 1, std::nullopt},
      {{"da"}, 0, "da"},
      {{"data: "}, 0, "data: "},
      {{"data: x\n"}, 0, std::nullopt},
      {{"event: x\nda"}, 0, "da"},
      {{"dx", "ta: {\"a\":1}\n"}, 0, std::nullopt},
      {{"data: {broken}\ndata: {\"a\":1}\n"}, 1, std::nullopt},
      {{"data: {\"a\":1} x\n"}, 0, std::nullopt},
      {{"event: x\nid: 3\ndata: {\"a\":1}\n"}, 1, std::nullopt},
      {{"{\"error_code\":1}"}, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    // Events and tail build up inside the reader, so each case needs a new one.
    StreamHttpUtil util(client);
    for (const auto& p : c.pieces) util.addPiece(p);
    EXPECT_EQ(util.events().size(), c.events) << c.pieces[0];
    EXPECT_EQ(util.tail(), c.tail) << c.pieces[0];
  }
  StreamHttpUtil bad(client);
  // FF never occurs in UTF-8. Unlike malformed JSON, which is skipped, such a byte makes the
  // reader throw.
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
  };
  for (const auto& c : cases) {
    StreamHttpUtil util(client);
    // The first piece carries the line up to its "{", then one byte a piece.
    const size_t brace = c.line.find('{');
    // For "data: {" the brace is at 6, so the first piece has 7 characters; from there the
    // object's end has to be found across single bytes.
    util.addPiece(c.line.substr(0, brace + 1));
    for (char ch : c.line.substr(brace + 1)) util.addPiece(std::string(1, ch));
    // The event is there as soon as its last brace arrives, without a line break; the break that
    // follows must not add it again.
    EXPECT_EQ(util.events().size(), c.events) << c.line;
    util.addPiece("\n");
    EXPECT_EQ(util.events().size(), c.events) << c.line;
    EXPECT_FALSE(util.tail()) << c.line;
    // A malformed line must not spill into the next one, so this event is read in each case.
    util.addPiece("data: {\"next\":true}\n");
    ASSERT_EQ(util.events().size(), c.events + 1) << c.line;
    EXPECT_EQ(util.events().back(), Json({{"next", true}})) << c.line;
  }
}

TEST(StreamHttpUtilTest, ALongLineIsReadWhole) {
  HttpClient client(1000);
  StreamHttpUtil util(client);
  const std::string text(2 * 1024 * 1024, 'y');
  util.addPiece("data: {\"t\":\"");
  // 2 MiB in steps of 64 KiB makes 32 pieces between the opening and the closing one.
  for (size_t at = 0; at < text.size(); at += 64 * 1024) util.addPiece(text.substr(at, 64 * 1024));
  util.addPiece("\"}\n");
  ASSERT_EQ(util.events().size(), 1u);
  EXPECT_EQ(util.events()[0]["t"].get<std::string>(), text);
}

TEST(ProcessResponseTest, JoinsSentencesInOrder) {
  struct Case {
    std::string events;
    std::string text;
    bool isEnd;
  };
  // Sentences are ordered by id and not by arrival, and a later one with the same id replaces the
  // earlier. An end marker counts wherever it stands in the list. Events with a null or missing
  // result are passed over. Id 1 is joined even though no sentence 0 came, but id 5 in a list of
  // one yields no text.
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
  // A sentence id or result of another type fails the reading.
  for (const char* events : {R"([{"sentence_id":"1","result":"x"}])", R"([{"result":5}])"}) {
    std::vector<Json> list;
    for (const auto& e : Json::parse(events)) list.push_back(e);
    EXPECT_THROW(LLM_request::processResponse(list), LLMRequestError) << events;
  }
}

}  // namespace
