#include "casting/session/web_interface.h"

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/ip_convert_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/tests/session_core_fixture.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/defaults/user_defaults.h"

namespace casting::testing {
namespace {

ScriptedHttpReply json(const std::string& body) { return {200, body}; }

class WebInterfaceTest : public SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    NXWebInterface::setSessionCore(&core_);
    ASSERT_TRUE(server_.listen());
    core_.setServiceIp("127.0.0.1", server_.port(), "u-7", "dept", false);
    core_.setUserId("u-7");
    MIVLog::redirectMIVLogToTarget(
        [this](const std::string& line, unsigned level) {
          log_.push_back(line);
          levels_.push_back(level);
        });
  }
  void TearDown() override {
    MIVLog::redirectMIVLogToTarget(nullptr);
    NXWebInterface::setTransport(nullptr);
    NXWebInterface::setSessionCore(nullptr);
    SessionCoreFixture::TearDown();
  }
  std::string logText() const {
    std::string all;
    for (auto& l : log_) all += l + "\n";
    return all;
  }

  // The level of the first line logged that holds `text`; 0 when none does.
  unsigned levelOf(const std::string& text) const {
    for (size_t i = 0; i < log_.size(); ++i)
      if (log_[i].find(text) != std::string::npos) return levels_[i];
    return 0;
  }

  ScriptedHttpServer server_{queue_};
  std::vector<std::string> log_;
  std::vector<unsigned> levels_;
};

TEST_F(WebInterfaceTest, ServerBaseFollowsSchemeAndPort) {
  struct Case {
    int64_t port;
    bool https;
    const char* base;
  } cases[] = {{0, false, "http://mgr.example"},
               {8443, true, "https://mgr.example:8443"},
               {80, false, "http://mgr.example:80"}};
  for (auto& c : cases) {
    core_.setServiceIp("mgr.example", c.port, "u", "d", c.https);
    EXPECT_EQ(NXWebInterface::serverBase(), c.base);
  }
}

TEST_F(WebInterfaceTest, EveryOperationNeedsTheServerHostAndSendsNothingWithout) {
  core_.setServiceIp("", 0, "u", "d", false);
  std::vector<int64_t> codes;
  NXWebInterface::requestCastReceiveInfoWithCastCode("abc", [&](int64_t r, auto m, auto e) {
    EXPECT_EQ(r, 400);
    EXPECT_FALSE(m);
    codes.push_back(e->code);
  });
  NXWebInterface::matchDeviceServiceModelWith("room", 1, 10, [&](bool ok, int64_t, auto l, auto e) {
    EXPECT_FALSE(ok || l);
    codes.push_back(e->code);
  });
  NXWebInterface::adminAuthWithName("admin", "pw", [&](bool ok, auto, auto e) {
    EXPECT_FALSE(ok);
    codes.push_back(e->code);
  });
  auto box = std::make_shared<NXServiceModel>();
  box->ipAddress = "127.0.0.1";
  box->agentPort = server_.port();
  NXWebInterface::setGuestModeWithServiceModel(box, "t", [&](bool ok, auto e) {
    EXPECT_FALSE(ok);
    codes.push_back(e->code);
  });
  // Although this one would go to the box itself.
  NXWebInterface::setGuestModeWithServiceModelWayTwo(box, "t", [&](bool ok, auto e) {
    EXPECT_FALSE(ok);
    codes.push_back(e->code);
  });
  // All of these completed at once, before the queue ran.
  EXPECT_EQ(codes, (std::vector<int64_t>{4043, 4043, 4043, 4043, 4043}));
  settle();
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(WebInterfaceTest, CastCodeLookupSignsTheRequestAndReadsEachReply) {
  struct Case {
    const char* name;
    ScriptedHttpReply reply;
    int64_t result;
    bool record;
    int64_t error;  // 0: none
    const char* text;
  } cases[] = {
      {"complete",
       json(R"({"status":200,"data":{"ip":"10.0.0.9","airplayPort":7000,"raopPort":7100}})"), 200,
       true, 0, ""},
      {"no raop port", json(R"({"status":200,"data":{"hostName":"box","airplayPort":7000}})"), 222,
       true, 0, ""},
      {"unknown code", json(R"({"status":201,"msg":"none"})"), 221, false, 0, ""},
      {"other status", json(R"({"status":404})"), 404, false, 4046, "后台返回未知错误码"},
      {"other status with msg", json(R"({"status":500,"msg":"busy"})"), 500, false, 4046, "busy"},
      {"not json", {500, "oops", "text/plain"}, 400, false, 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/apicode/codeAuth", [&](const ScriptedHttpRequest&) { return c.reply; });
    bool called = false;
    NXWebInterface::requestCastReceiveInfoWithCastCode("a&b#c+d", [&](int64_t r, auto m, auto e) {
      called = true;
      EXPECT_EQ(r, c.result);
      EXPECT_EQ(bool(m), c.record);
      if (m) EXPECT_EQ(m->codeNumber, "a&b#c+d");
      EXPECT_EQ(e ? e->code : 0, c.error);
      if (c.error) EXPECT_EQ(e->errorInfo, c.text);
    });
    EXPECT_FALSE(called);
    ASSERT_TRUE(pump([&] { return called; }));
  }
  const auto& q = server_.requests().back();
  EXPECT_EQ(q.method, "POST");
  // The code survives with its "&", "#" and "+".
  EXPECT_EQ(q.query.at("code"), "a&b#c+d");
  EXPECT_EQ(q.rawQuery.rfind("code=a%26b%23c%2Bd&v=1.1&t=" + q.query.at("t") + "&token=", 0), 0u)
      << q.rawQuery;
  EXPECT_EQ(q.query.at("v"), "1.1");
  EXPECT_EQ(q.query.at("token"), md5Hex(std::string(NXWebInterface::kDefaultTokenPrefix) +
                                        "_a&b#c+d_" + q.query.at("t")));
  EXPECT_EQ(logText().find(q.query.at("token")), std::string::npos);
}

TEST_F(WebInterfaceTest, LookupThatGetsNoAnswerCompletesWith400AndTheTransportError) {
  core_.setServiceIp("127.0.0.1", 1, "u", "d", false);  // nothing listens on port 1
  bool called = false;
  NXWebInterface::requestCastReceiveInfoWithCastCode("abc", [&](int64_t r, auto m, auto e) {
    called = true;
    EXPECT_EQ(r, 400);
    EXPECT_FALSE(m);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->domain, "NSURLErrorDomain");
  });
  ASSERT_TRUE(pump([&] { return called; }));
}

TEST_F(WebInterfaceTest, KeywordSearchChecksItsArgumentsAndReadsPages) {
  struct Pre {
    const char* keyword;
    int64_t page, size, code;
  } pre[] = {{"", 0, 10, 4100}, {"room", 0, 10, 4101}, {"room", 1, 0, 4102}};
  for (auto& p : pre) {
    int64_t code = 0;
    NXWebInterface::matchDeviceServiceModelWith(
        p.keyword, p.page, p.size, [&](bool, int64_t, auto, auto e) { code = e->code; });
    EXPECT_EQ(code, p.code);
  }
  settle();
  EXPECT_TRUE(server_.requests().empty());

  struct Case {
    const char* name;
    ScriptedHttpReply reply;
    int64_t page;
    bool ok;
    int64_t total;
    size_t rows;
    int64_t error;
  } cases[] = {
      {"two rows",
       json(
           R"({"status":200,"data":{"total":12,"pages":2,"rows":[{"ip":"10.0.0.1"},{"ip":"10.0.0.2"}]}})"),
       1, true, 12, 2, 0},
      {"beyond the last page", json(R"({"status":200,"data":{"total":12,"pages":2,"rows":[]}})"), 3,
       false, 12, 0, 4103},
      {"empty result", json(R"({"status":200,"data":{"total":0,"pages":0,"rows":[]}})"), 1, true, 0,
       0, 0},
      {"other status", json(R"({"status":500,"msg":"down"})"), 1, false, 0, 0, 4104},
      {"no reply", {502, "<html>", "text/html"}, 1, false, 0, 0, 4044},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/apicode/likeEQdata", [&](const ScriptedHttpRequest&) { return c.reply; });
    bool called = false;
    NXWebInterface::matchDeviceServiceModelWith(
        "R&D #2+ (东)", c.page, 5, [&](bool ok, int64_t total, auto list, auto e) {
          called = true;
          EXPECT_EQ(ok, c.ok);
          EXPECT_EQ(total, c.total);
          EXPECT_EQ(list ? list->size() : 0u, c.rows);
          if (list) EXPECT_EQ((*list)[1]->ipAddress, "10.0.0.2");
          EXPECT_EQ(e ? e->code : 0, c.error);
          if (c.error == 4104) EXPECT_EQ(e->errorInfo, "请求结果异常status:500,down");
        });
    ASSERT_TRUE(pump([&] { return called; }));
    EXPECT_EQ(server_.requests().back().query.at("vals"), "R&D #2+ (东)");
    // Encoded as the whole URL is, with the URL-query character set, and the
    // value's own "&", "=" and "+" encoded too.
    EXPECT_EQ(server_.requests().back().rawQuery,
              "vals=R%26D%20%232%2B%20(%E4%B8%9C)&pageNum=" + std::to_string(c.page) +
                  "&pageSize=5");
    EXPECT_EQ(server_.requests().back().query.at("pageNum"), std::to_string(c.page));
    EXPECT_EQ(server_.requests().back().query.at("pageSize"), "5");
  }
}

// The logged reply is whole at any depth the reader takes, its secrets left out.
TEST_F(WebInterfaceTest, ADeepReplyIsLoggedWholeWithoutItsSecrets) {
  std::string nested = R"({"leaf":"deep-leaf","token":"deep-SECRET"})";
  for (int i = 0; i < 40; ++i) nested = R"({"n":)" + nested + "}";
  server_.route("/apicode/visitorAuth", [&](const ScriptedHttpRequest&) {
    return json(R"({"status":200,"data":{"token":"t"},"more":)" + nested + "}");
  });
  bool called = false;
  NXWebInterface::adminAuthWithName("visitor", "pw", [&](bool, auto, auto) { called = true; });
  ASSERT_TRUE(pump([&] { return called; }));
  EXPECT_NE(logText().find("deep-leaf"), std::string::npos) << logText();
  EXPECT_EQ(logText().find("deep-SECRET"), std::string::npos);
}

TEST_F(WebInterfaceTest, SignInAndGuestModeThroughTheServerKeepSecretsOutOfTheLog) {
  server_.route("/apicode/visitorAuth", [](const ScriptedHttpRequest& r) {
    if (r.query.at("password") != "p&ss#w+rd")
      return json(R"({"status":401,"msg":"wrong password"})");
    return json(R"({"status":200,"data":{"token":"tok-SECRET-1"}})");
  });
  server_.route("/apicode/setGuestMode", [](const ScriptedHttpRequest& r) {
    if (r.query.at("token") != "tok-SECRET-1") return json(R"({"status":403,"msg":"denied"})");
    return json(R"({"status":200})");
  });
  std::optional<std::string> token;
  bool called = false;
  NXWebInterface::adminAuthWithName("visitor", "p&ss#w+rd", [&](bool ok, auto t, auto e) {
    called = true;
    EXPECT_TRUE(ok);
    EXPECT_FALSE(e);
    token = t;
  });
  ASSERT_TRUE(pump([&] { return called; }));
  ASSERT_EQ(token, "tok-SECRET-1");

  called = false;
  NXWebInterface::adminAuthWithName("visitor", "guess", [&](bool ok, auto t, auto e) {
    called = true;
    EXPECT_FALSE(ok || t);
    EXPECT_EQ(e->code, 401);
    EXPECT_EQ(e->errorInfo, "wrong password");
  });
  ASSERT_TRUE(pump([&] { return called; }));

  auto box = std::make_shared<NXServiceModel>();
  box->ipAddress = "10.1.2.3";
  int64_t code = 0;
  NXWebInterface::setGuestModeWithServiceModel(box, *token, [&](bool, auto e) { code = e->code; });
  EXPECT_EQ(code, 4053);  // no agent port
  box->agentPort = 30002;
  for (auto [t, ok, err] : {std::tuple{*token, true, int64_t{0}},
                            std::tuple{std::string("other"), false, int64_t{403}}}) {
    called = false;
    NXWebInterface::setGuestModeWithServiceModel(box, t, [&, ok = ok, err = err](bool o, auto e) {
      called = true;
      EXPECT_EQ(o, ok);
      EXPECT_EQ(e ? e->code : 0, err);
    });
    ASSERT_TRUE(pump([&] { return called; }));
  }
  EXPECT_EQ(server_.requests().back().query.at("ip"), "10.1.2.3");
  EXPECT_EQ(server_.requests().back().query.at("agentPort"), "30002");

  const std::string all = logText();
  EXPECT_NE(all.find("visitorAuth"), std::string::npos);
  EXPECT_EQ(all.find("p&ss"), std::string::npos);
  EXPECT_EQ(all.find("p%26ss"), std::string::npos);
  EXPECT_EQ(all.find("tok-SECRET-1"), std::string::npos);
}

TEST(WebInterfaceRedactionTest, HidesPasswordAndTokenValuesOnly) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://h/a?username=v&password=p%26q", "http://h/a?username=v&password="},
      {"http://h/a?token=abc&x=1", "http://h/a?token=&x=1"},
      {"http://h/a?mytoken=abc&token", "http://h/a?mytoken=abc&token"},
      {"http://h/a", "http://h/a"},
  };
  for (auto& c : cases) EXPECT_EQ(NXWebInterface::redacted(c.url), c.shown) << c.url;
}

class WebInterfaceBoxTest : public WebInterfaceTest {
 protected:
  void SetUp() override {
    WebInterfaceTest::SetUp();
    defaults::UserDefaults::standard().set(NXIpConvertTool::kInterfaceNameKey, "lo");
    NXWebInterface::setTransport([this](const std::string& method, const std::string& url,
                                        const auto& headers, dispatch::Millis timeout,
                                        HttpClient::Completion done) {
      sent_.push_back(url);
      headers_ = headers;
      method_ = method;
      timeout_ = timeout;
      HttpClient::send(method, url, headers, {}, timeout, std::move(done));
    });
  }
  std::vector<std::string> sent_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string method_;
  dispatch::Millis timeout_{0};
};

TEST_F(WebInterfaceBoxTest, GuestModeOnGoesToTheBoxsAgent) {
  server_.route("/conference/pushSettings", [](const ScriptedHttpRequest& r) {
    return r.query.at("data") == R"({"guestMode":"open"})" ? json(R"({"status":200})")
                                                           : json(R"({"status":400,"msg":"bad"})");
  });
  auto box = std::make_shared<NXServiceModel>();
  box->ipAddress = "127.0.0.1";
  box->agentPort = server_.port();
  bool called = false;
  NXWebInterface::setGuestModeWithServiceModelWayTwo(box, "unused", [&](bool ok, auto e) {
    called = true;
    EXPECT_TRUE(ok);
    EXPECT_FALSE(e);
  });
  ASSERT_TRUE(pump([&] { return called; }));
  EXPECT_EQ(server_.requests().back().query.at("type"), "visitorAuth");
  EXPECT_EQ(server_.requests().back().rawQuery,
            "type=visitorAuth&data=%7B%22guestMode%22:%22open%22%7D");
  EXPECT_EQ(method_, "POST");
}

// The agent may sit on any port from 30000 to 30010; the code names only the
// box's address (127.0.0.x through "lo").
TEST_F(WebInterfaceBoxTest, GuestModeOffWalksTheAgentPortsUntilABoxAnswers) {
  const std::string ip = "127.0.0.61";
  auto code = NXIpConvertTool::ipAndPortConvertToSixChar(ip, "50001");
  ASSERT_TRUE(code);
  ScriptedHttpServer agent(queue_);
  if (!agent.listen(ip, 30004)) GTEST_SKIP() << "port 30004 is taken on " << ip;
  int64_t status = 200;
  agent.route("/conference/pushSettings", [&](const ScriptedHttpRequest& r) {
    EXPECT_EQ(r.query.at("data"), R"({"guestMode":"close"})");
    return json(formatText(R"({"status":%lld,"msg":"m"})", static_cast<long long>(status)));
  });
  for (int64_t s : {int64_t{200}, int64_t{500}}) {
    status = s;
    sent_.clear();
    bool called = false;
    NXWebInterface::setNormalModeWithCastCode(*code, [&](bool ok, auto e) {
      called = true;
      EXPECT_EQ(ok, s == 200);
      EXPECT_EQ(e ? e->code : 0, s == 200 ? 0 : 500);
    });
    ASSERT_TRUE(pump([&] { return called; }));
    ASSERT_EQ(sent_.size(), 5u);
    EXPECT_NE(sent_[0].find(ip + ":30000/"), std::string::npos);
    EXPECT_NE(sent_[4].find(ip + ":30004/"), std::string::npos);
  }
}

TEST_F(WebInterfaceBoxTest, GuestModeOffWithNoAgentTriesElevenPortsAndKeepsTheLastError) {
  auto code = NXIpConvertTool::ipAndPortConvertToSixChar("127.0.0.62", "50001");
  ASSERT_TRUE(code);
  bool called = false;
  NXWebInterface::setNormalModeWithCastCode(*code, [&](bool ok, auto e) {
    called = true;
    EXPECT_FALSE(ok);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->domain, "NSURLErrorDomain");
  });
  ASSERT_TRUE(pump([&] { return called; }));
  ASSERT_EQ(sent_.size(), 11u);
  EXPECT_NE(sent_.back().find(":30010/"), std::string::npos);

  int64_t error = 0;
  for (const char* bad : {"12345", "abcdef", "1234567"}) {
    error = 0;
    NXWebInterface::setNormalModeWithCastCode(bad, [&](bool ok, auto e) {
      EXPECT_FALSE(ok);
      error = e->code;
    });
    EXPECT_EQ(error, 4045) << bad;
  }
  EXPECT_EQ(sent_.size(), 11u);
}

TEST_F(WebInterfaceBoxTest, ClientReportNamesTheFixedEventPort) {
  int64_t result = 0;
  NXWebInterface::reportClientInfoCompleteBlock([&](int64_t r, auto e) {
    result = r;
    EXPECT_EQ(e->code, 4043);
  });
  EXPECT_EQ(result, 400);  // no current box

  auto box = quietBox();
  box->remotePort = 8443;
  core_.startGlimmerWithServiceModel(box, nullptr);
  ASSERT_NE(core_.receiveService().onPort(), 0);
  // The box's report site is HTTPS; answer here in its place.
  for (auto [body, expected] : {std::pair{std::string(R"({"mac":"AA:BB"})"), int64_t{200}},
                                std::pair{std::string(R"({"status":200})"), int64_t{400}}}) {
    NXWebInterface::setTransport([&, body = body](const std::string& method, const std::string& url,
                                                  const auto& headers, dispatch::Millis timeout,
                                                  HttpClient::Completion done) {
      sent_.push_back(url);
      EXPECT_EQ(method, "GET");
      EXPECT_EQ(timeout, dispatch::Millis(10000));
      EXPECT_EQ(headers,
                (std::vector<std::pair<std::string, std::string>>{{"Accept-Encoding", "deflate"}}));
      queue_.async([done, body] { done(HttpResponse{200, {body.begin(), body.end()}}, ""); });
    });
    result = 0;
    NXWebInterface::reportClientInfoCompleteBlock([&](int64_t r, auto) { result = r; });
    log_.clear();
    ASSERT_TRUE(pump([&] { return result != 0; }));
    EXPECT_EQ(result, expected);
    EXPECT_NE(logText().find("请求结果" + body + "-error:(null)"), std::string::npos) << logText();
  }
  const std::string version = NXCastFoundationTool::getSystemVersion().value_or("");
  EXPECT_EQ(
      sent_.back(),
      formatText("https://127.0.0.1:8443%s/tv/app/reportclientinfo?UserId=u-7&DeviceType=macOS-%s"
                 "&eventPort=53990",
                 NXWebInterface::kDefaultReportSite, version.c_str()));
  EXPECT_NE(core_.receiveService().onPort(), 53990);
  // A box known by its cast code alone has no remote port: 0 it is.
  core_.serviceModel()->remotePort = 0;
  result = 0;
  NXWebInterface::reportClientInfoCompleteBlock([&](int64_t r, auto) { result = r; });
  ASSERT_TRUE(pump([&] { return result != 0; }));
  EXPECT_EQ(sent_.back().rfind("https://127.0.0.1:0/", 0), 0u) << sent_.back();
  core_.stopGlimmerCompleteBlock(nullptr);
  settle();
}

using CastCodeStartTest = WebInterfaceBoxTest;

TEST_F(CastCodeStartTest, CodesOutsideTheirTypesRulesFailAtOnceAndChangeNothing) {
  struct Case {
    uint64_t type;
    const char* code;
    int64_t error;
    const char* text;
    bool logged;
  } cases[] = {
      {0, "", 4041, "投屏码为空", true},
      {1, "93782277", 4042, "投屏码长度不正确", false},
      {1, "337822773", 4045, "投屏码错误，非定义投屏码规则", true},
      {1, "537822773", 4045, "投屏码错误，非定义投屏码规则", true},
      {1, "x37822773", 4045, "投屏码错误，非定义投屏码规则", true},
      {2, "0683751", 4042, "投屏码长度不正确", true},
      {2, "06837a", 4045, "投屏码错误，非定义投屏码规则", true},
      {3, "068375", 4045, "投屏码错误，非定义投屏码规则", true},
      // Lengths count characters, not bytes.
      {1, "七三七八二二七七三", 4045, "投屏码错误，非定义投屏码规则", true},
      {1, "7é782277", 4042, "投屏码长度不正确", false},
      {2, "〇六八三七五", 4045, "投屏码错误，非定义投屏码规则", true},
      {2, "068é5", 4042, "投屏码长度不正确", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    core_.supportCastCodeType = c.type;
    log_.clear();
    levels_.clear();
    Outcome out;
    std::string info;
    core_.startGlimmerWithCastCode(c.code, [&](bool ok, const std::optional<LinkError>& e) {
      ++out.calls;
      out.ok = ok;
      out.code = e ? e->code : 0;
      info = e ? e->errorInfo : "";
    });
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.code, c.error);
    EXPECT_EQ(info, c.text);
    EXPECT_EQ(logText().find(std::string(c.text) + "code：") != std::string::npos ||
                  logText().find(std::string(c.text) + " code：") != std::string::npos,
              c.logged);
    // A refused code is a failure, and is logged as one.
    if (c.logged) EXPECT_EQ(levelOf(std::string(c.text)), 4u);
    EXPECT_FALSE(core_.serviceModel());
  }
  core_.supportCastCodeType = 0;
  core_.setServiceIp("", 0, "u", "d", false);
  Outcome out;
  core_.startGlimmerWithCastCode("abc", out.block());
  EXPECT_EQ(out.code, 4043);
  EXPECT_EQ(levelOf("服务器地址未设置 code：abc"), 4u);
  settle();
  EXPECT_TRUE(server_.requests().empty());
}

// The start first logs what the host application's bundle says about itself.
TEST_F(CastCodeStartTest, TheStartLogsTheHostsBundleInformation) {
  NXCastFoundationTool::setBundleInfo({"com.velacord.desktop", "1.0.0", "Velacord", ""});
  log_.clear();
  levels_.clear();
  Outcome out;
  core_.startGlimmerWithCastCode("", out.block());
  NXCastFoundationTool::setBundleInfo({});
  EXPECT_EQ(out.code, 4041);
  const std::string head = "RiravaDoruSDKVersion:2.5.8 NSBundle.infoDictionary:";
  auto line = std::find_if(log_.begin(), log_.end(),
                           [&](const std::string& l) { return l.find(head) != std::string::npos; });
  ASSERT_NE(line, log_.end()) << logText();
  const size_t from = line->find(head) + head.size();
  const std::string text = line->substr(from, line->find(" }--", from) - from);
  auto info = parseJsonValue(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_TRUE(info && info->isDict()) << text;
  ASSERT_TRUE(info->find("CFBundleIdentifier"));
  EXPECT_EQ(info->find("CFBundleIdentifier")->text(), "com.velacord.desktop");
  ASSERT_TRUE(info->find("CFBundleShortVersionString"));
  EXPECT_EQ(info->find("CFBundleShortVersionString")->text(), "1.0.0");
  ASSERT_TRUE(info->find("CFBundleDisplayName"));
  EXPECT_EQ(info->find("CFBundleDisplayName")->text(), "Velacord");
  EXPECT_EQ(levelOf(head), 2u);
  EXPECT_EQ(levelOf("NSBundle.Path:"), 2u);
  EXPECT_EQ(levelOf("sysVersionDic:"), 2u);
}

TEST_F(CastCodeStartTest, DecodedCodesStartOnTheBoxTheyName) {
  auto six = NXIpConvertTool::ipAndPortConvertToSixChar("127.0.0.1", "50012");
  auto nine = NXIpConvertTool::ipConvertToLowChar("127.0.0.1", "52247");
  ASSERT_TRUE(six && nine);
  for (auto [type, code, port] : {std::tuple{uint64_t{2}, *six, int64_t{50012}},
                                  std::tuple{uint64_t{1}, *nine, int64_t{52247}}}) {
    SCOPED_TRACE(code);
    core_.supportCastCodeType = type;
    core_.startGlimmerWithCastCode(code, nullptr);
    auto m = core_.serviceModel();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ipAddress, "127.0.0.1");
    EXPECT_EQ(m->codeNumber, code);
    EXPECT_EQ(m->raopPort, port);
    EXPECT_EQ(m->tolmPort, port);
    EXPECT_EQ(m->mivoPlayPort, port);
    core_.stopGlimmerCompleteBlock(nullptr);
    settle();
  }
}

// The management server knows every code as the box at `ip`, on port 1.
void knowEveryCodeAt(ScriptedHttpServer& server, const std::string& ip) {
  server.route("/apicode/codeAuth", [ip](const ScriptedHttpRequest&) {
    return json(R"({"status":200,"data":{"ip":")" + ip +
                R"(","airplayPort":1,"raopPort":1,"linkPort":1}})");
  });
}

// The decoded box is the core's box before its start is tried, so a start
// refused for want of screen recording still leaves it there.
TEST_F(CastCodeStartTest, ADecodedBoxIsKeptWhenItsStartIsRefused) {
  auto six = NXIpConvertTool::ipAndPortConvertToSixChar("127.0.0.1", "50012");
  ASSERT_TRUE(six);
  core_.supportCastCodeType = 2;
  casting::testing::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  Outcome refused;
  core_.startGlimmerWithCastCode(*six, refused.block());
  settle();
  EXPECT_EQ(refused.calls, 1);
  EXPECT_EQ(refused.code, 4009);
  auto m = core_.serviceModel();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ipAddress, "127.0.0.1");
  EXPECT_EQ(m->codeNumber, *six);
  EXPECT_EQ(m->tolmPort, 50012);

  // So is the box the server names for a code.
  core_.supportCastCodeType = 0;
  knowEveryCodeAt(server_, "127.0.0.2");
  Outcome looked;
  core_.startGlimmerWithCastCode("R00M", looked.block());
  ASSERT_TRUE(pump([&] { return looked.calls == 1; }));
  EXPECT_EQ(looked.code, 4009);
  m = core_.serviceModel();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ipAddress, "127.0.0.2");
  EXPECT_EQ(m->codeNumber, "R00M");
}

TEST_F(CastCodeStartTest, ServerCodesFollowTheLookupsResult) {
  core_.supportCastCodeType = 0;
  struct Case {
    const char* name;
    ScriptedHttpReply reply;
    int64_t error;
    const char* text;
    const char* logged;
  } cases[] = {
      {"unknown code", json(R"({"status":201})"), 4045, "投屏码错误,服务器查找不存在",
       "投屏码错误,服务器查找不存在code:R00M"},
      {"incomplete record", json(R"({"status":200,"data":{"ip":"127.0.0.1"}})"), 4046,
       "服务器响应信息不完整", "服务器响应信息不完整"},
      {"no reply", {500, "down", "text/plain"}, 4044, "向后台服务器请求失败", "请求失败"},
      // The lookup's own error goes on unchanged.
      {"other status", json(R"({"status":404,"msg":"gone"})"), 4046, "gone",
       "服务请求错误 error：gone"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/apicode/codeAuth", [&](const ScriptedHttpRequest&) { return c.reply; });
    log_.clear();
    levels_.clear();
    Outcome out;
    std::string info;
    core_.startGlimmerWithCastCode("R00M", [&](bool ok, const std::optional<LinkError>& e) {
      ++out.calls;
      out.ok = ok;
      out.code = e ? e->code : 0;
      info = e ? e->errorInfo : "";
    });
    ASSERT_TRUE(pump([&] { return out.calls == 1; }));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, c.error);
    EXPECT_EQ(info, c.text);
    EXPECT_EQ(levelOf(c.logged), 4u) << logText();
    EXPECT_FALSE(core_.serviceModel());
  }

  auto box = quietBox();
  server_.route("/apicode/codeAuth", [&](const ScriptedHttpRequest&) {
    return json(formatText(
        R"({"status":200,"data":{"ip":"127.0.0.1","airplayPort":%d,"raopPort":%d,"linkPort":%d}})",
        int(box->raopPort), int(box->raopPort), int(box->tolmPort)));
  });
  core_.startGlimmerWithCastCode("R00M", nullptr);
  ASSERT_TRUE(pump([&] { return core_.serviceModel() != nullptr; }));
  auto m = core_.serviceModel();
  EXPECT_EQ(m->codeNumber, "R00M");
  ASSERT_TRUE(m->mivoPlayTxt.find("deviceid"));
  EXPECT_EQ(m->mivoPlayTxt.find("deviceid")->text(), core_.publishServiceDeviceId());
  core_.stopGlimmerCompleteBlock(nullptr);
  settle();
}

// A code the server knows starts on its box; the caller hears that start's
// own result, once.
TEST_F(CastCodeStartTest, AServerCodeEndsWithTheResultOfItsStart) {
  core_.supportCastCodeType = 0;
  knowEveryCodeAt(server_, "127.0.0.1");
  Outcome out;
  core_.startGlimmerWithCastCode("R00M", out.block());
  ASSERT_TRUE(pump([&] { return core_.serviceModel() != nullptr; }));
  EXPECT_EQ(out.calls, 0);
  queue_.advance(NXMivoMirrorTool::kResultTimeout);
  settle();
  EXPECT_EQ(out.calls, 1);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.code, 4001);
  EXPECT_EQ(core_.serviceModel()->codeNumber, "R00M");
  core_.stopGlimmerCompleteBlock(nullptr);
  settle();
}

}  // namespace
}  // namespace casting::testing
