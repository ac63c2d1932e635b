#include "casting/facade/http_session_mgr.h"

#include <gtest/gtest.h>

#include "casting/facade/box_info.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

using testing::ScriptedHttpReply;
using testing::ScriptedHttpRequest;
using testing::ScriptedHttpServer;

class HttpSessionMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen());
    BKPreferencesMgr::shared().serverAddr = "127.0.0.1:" + std::to_string(server_.port());
    mgr_.requestTimeout = std::chrono::milliseconds(400);
  }
  void TearDown() override { BKPreferencesMgr::shared().serverAddr.reset(); }
  bool pump(const std::function<bool()>& done) { return queue_.runUntil(done, dispatch::Millis(5000)); }

  dispatch::Queue queue_{"main"};
  dispatch::ScopedMainQueue main_{queue_};
  ScriptedHttpServer server_{queue_};
  BKHTTPSessionMgr mgr_;
};

TEST_F(HttpSessionMgrTest, ClientsGetTheSchemeAndTheFixedHeaders) {
  auto& prefs = BKPreferencesMgr::shared();
  for (auto [addr, base] : {std::pair{"cast.example", "http://cast.example/"},
                            std::pair{"https://cast.example/api", "https://cast.example/api/"},
                            std::pair{"http://cast.example/", "http://cast.example/"}}) {
    prefs.serverAddr = addr;
    auto c = mgr_.newClient();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->baseUrl, base);
    ASSERT_EQ(c->headers.size(), 3u);
    EXPECT_EQ(c->headers[0], (std::pair<std::string, std::string>{"Appname", "beamkitsdk"}));
    EXPECT_EQ(c->headers[2], (std::pair<std::string, std::string>{"Platform", "Mac"}));
    EXPECT_NEAR(std::stol(c->headers[1].second), static_cast<long>(std::time(nullptr)), 2);
  }
  EXPECT_EQ(mgr_.newClientWithUrl("http://box:50102").headers[0].second, "beamkit");
  prefs.serverAddr = "";
  EXPECT_FALSE(mgr_.newClient());
}

TEST_F(HttpSessionMgrTest, BoxLookupRepliesGiveTheirReasons) {
  struct Case {
    const char* name;
    ScriptedHttpReply reply;
    int64_t reason;  // 0: success
  } cases[] = {
      {"found", {200, R"({"status":200,"result":[{"tp_code":"Ab+1","lan_ip":"10.0.0.5"}]})"}, 0},
      {"status as text", {200, R"({"status":"200","result":[]})"}, 0},
      {"unknown code", {200, R"({"status":422,"result":null})"}, 1},
      {"object result", {200, R"({"status":200,"result":{"tp_code":"x"}})"}, 2},
      {"not an object", {200, R"([1,2])"}, 2},
      {"other status", {200, R"({"status":500})"}, 2},
      {"http error", {500, R"({"status":200,"result":[]})"}, 4},
      {"not json", {200, "hello", "text/plain"}, 4},
      {"timed out", {200, "", "application/json", false, true}, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/kornel/devices/tpcode/", [&](const ScriptedHttpRequest&) { return c.reply; });
    int64_t reason = -1;
    size_t rows = 99;
    mgr_.getScreenBoxInfo(
        "Ab+1",
        [&](const defaults::Value::Array& a) {
          EXPECT_TRUE(queue_.isCurrent());
          reason = 0;
          rows = a.size();
        },
        [&](int64_t r) { reason = r; });
    ASSERT_TRUE(pump([&] { return reason != -1; }));
    EXPECT_EQ(reason, c.reason);
    if (c.reason == 0 && std::string(c.name) == "found") EXPECT_EQ(rows, 1u);
  }
  const auto& q = server_.requests().front();
  EXPECT_EQ(q.method, "GET");
  EXPECT_EQ(q.query.at("tp_code"), "Ab+1");
  EXPECT_EQ(q.headers.at("appname"), "beamkitsdk");
  EXPECT_EQ(q.headers.at("platform"), "Mac");
}

TEST_F(HttpSessionMgrTest, NothingIsSentWithoutACodeOrAServer) {
  bool called = false;
  mgr_.getScreenBoxInfo("", [&](auto&) { called = true; }, [&](int64_t) { called = true; });
  mgr_.queryScreenBoxInformation("", [&](auto&) { called = true; }, [&](auto) { called = true; });
  BKPreferencesMgr::shared().serverAddr.reset();
  mgr_.getScreenBoxInfo("abc", [&](auto&) { called = true; }, [&](int64_t) { called = true; });
  queue_.runUntil([] { return false; }, dispatch::Millis(100));
  EXPECT_FALSE(called);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpSessionMgrTest, SearchPassesTheRowsOnOrFails) {
  server_.route("/kornel/devices/code/", [](const ScriptedHttpRequest& r) {
    if (r.query.at("q") == "R&D #1") return ScriptedHttpReply{200, R"({"status":200,"result":[{},{}]})"};
    return ScriptedHttpReply{200, R"({"status":404})"};
  });
  for (auto [query, rows] : {std::pair{"R&D #1", 2}, std::pair{"other", -1}}) {
    int got = -2;
    mgr_.queryScreenBoxInformation(
        query, [&](const defaults::Value::Array& a) { got = static_cast<int>(a.size()); },
        [&](std::optional<BKHttpError> e) {
          EXPECT_FALSE(e);
          got = -1;
        });
    ASSERT_TRUE(pump([&] { return got != -2; }));
    EXPECT_EQ(got, rows);
  }
}

}  // namespace
}  // namespace casting
