// The host asks the main meeting engine to post a live broadcast's link to
// chats: the signed request to the live-show service on loopback, and what
// the user sees of each answer.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>

#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_live_broadcast_share_service.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/live_show_web_routes.h"
#include "platform/service/loopback_http_server.h"

namespace {

using namespace meeting_testing;

constexpr char kShows[] = "/voip/live/api/shows";

class LiveShareTest : public MeetingWorldTest {
 protected:
  LiveShareTest() {
    engine::testing::qtApp();
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      const std::string key = p["qecoreKey"];
      if (key == "live_lss_api_auth_code/ak") return Value(std::string("ak-1"));
      if (key == "live_lss_api_auth_code/sk") return Value(std::string("sk-1"));
      return Value();
    });
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      return Value(server.baseUrl() + p["path"].get<std::string>());
    });
  }
  void answer(int status, const std::string& body) {
    server.route(kShows, [status, body](auto ex) { ex->respondJson(status, body); });
  }
  // Hands the host's command over and waits for the outcome's log line.
  void share(const Json& params) {
    logs.clear();
    const size_t failures = uncaught.size();
    service().handleHostMessage("share_live_config_info_to_chat", params);
    QDeadlineTimer deadline(5000);
    while (!logged("直播分享") && uncaught.size() == failures && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    clock.flush();
  }
  static Json event(const std::string& isAutoShare) {
    return Json{{"liveId", "L1"},
                {"liveUrl", "https://live/L1"},
                {"subject", "All hands"},
                {"isAutoShare", isAutoShare},
                {"sharedUser", {{{"chatId", 5}, {"chatType", 2}, {"chatName", "Team"}}}}};
  }

  service::LoopbackHttpServer server;
};

TEST_F(LiveShareTest, TheSignedRequestCarriesTheUserTheLinkAndTheChats) {
  answer(200, R"({"code":200,"data":{"status":3}})");
  share(event("0"));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests().front();
  EXPECT_NE(request.target.find("op=share_live"), std::string::npos) << request.target;
  const Json body = Json::parse(request.body);
  EXPECT_EQ(body["user"],
            (Json{{"uid", "10001"}, {"name", ""}, {"email", ""}, {"phone", 0}, {"corp_id", 0}}));
  EXPECT_EQ(body["userAgent"]["multi_ver"], "9.1");
  EXPECT_EQ(body["userAgent"]["plat"], "mac");
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"user", "userAgent", "liveId", "liveUrl", "subject",
                                            "corpOnly", "sharedUser"}));
  EXPECT_EQ(body["sharedUser"],
            (Json::array({{{"chatId", 5}, {"chatType", 2}, {"chatName", "Team"}}})));
  // "v1/ak/time/md5(ak sk time body)" over the very text that was sent.
  const std::string auth = request.header("Authorization").value_or("");
  ASSERT_EQ(auth.rfind("v1/ak-1/", 0), 0u) << auth;
  const std::string rest = auth.substr(8);
  const std::string time = rest.substr(0, rest.find('/'));
  const std::string digest =
      QCryptographicHash::hash(QByteArray::fromStdString("ak-1sk-1" + time + request.body),
                               QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  EXPECT_EQ(rest.substr(rest.find('/') + 1), digest);
  EXPECT_EQ(toasts(), std::vector<std::string>{S().link_share_success()});
  EXPECT_TRUE(logged("直播分享成功: {\"status\":3}"));
}

TEST_F(LiveShareTest, OnlyARequestedShareTellsTheUser) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string isAutoShare;
    std::vector<std::string> toasts;
    bool result;
  };
  const S s;
  const Case cases[] = {
      // Refused by its code: no result, and nothing is shown.
      {"refused by code", 200, R"({"code":500,"data":{}})", "0", {}, false},
      {"refused by code, no code", 200, R"({"data":{}})", "0", {}, false},
      // An error status gives no result, even with a "data" map.
      {"error status with a reason",
       500,
       R"({"msg":"not live","data":{"status":1}})",
       "0",
       {"not live"},
       false},
      {"error status without a reason", 500, R"({"data":{}})", "0", {s.link_share_failed()}, false},
      {"error status without data", 500, R"({"msg":"x"})", "0", {"x"}, false},
      {"error status, no json", 502, "Bad Gateway", "0", {s.link_share_failed()}, false},
      {"automatic, taken", 200, R"({"code":200,"data":{}})", "1", {}, true},
      {"automatic, refused by code", 200, R"({"code":500,"data":{}})", "1", {}, false},
      {"automatic, failed", 500, R"({"msg":"x","data":{}})", "1", {}, false},
      {"not json", 200, "<html>", "0", {}, false},
  };
  for (const auto& c : cases) {
    answer(c.status, c.body);
    host.clearSent();
    share(event(c.isAutoShare));
    EXPECT_EQ(toasts(), c.toasts) << c.name;
    EXPECT_EQ(logged("直播分享成功"), c.result) << c.name;
    EXPECT_EQ(logged("直播分享失败"), !c.result) << c.name;
  }
}

// The scripted live-show service checks the signature the way the real one
// does: a share signed with its keys is taken, any other is refused.
TEST_F(LiveShareTest, TheLiveShowServiceTakesOnlyARightlySignedShare) {
  service::LiveShowWebRoutes shows(server);
  shows.setKeys("ak-1", "sk-1");
  share(event("0"));
  EXPECT_EQ(shows.shares(), std::vector<std::string>{"L1"});
  EXPECT_EQ(toasts(), std::vector<std::string>{S().link_share_success()});
  EXPECT_TRUE(logged("直播分享成功: {\"status\":1}"));

  shows.setKeys("ak-1", "another secret");
  host.clearSent();
  share(event("0"));
  EXPECT_EQ(shows.shares().size(), 1u);
  EXPECT_EQ(toasts(), std::vector<std::string>{"签名校验失败"});
  EXPECT_TRUE(logged("直播分享失败"));
}

TEST_F(LiveShareTest, AChatThatCannotBeReadStopsTheShare) {
  answer(200, R"({"code":200,"data":{}})");
  Json params = event("0");
  params["sharedUser"].push_back(Json{{"chatType", 2}});
  uncaught.clear();
  share(params);
  EXPECT_EQ(uncaught.size(), 1u);  // the engine's report gets it
  EXPECT_FALSE(logged("直播分享"));
  EXPECT_TRUE(server.requests().empty());
  // Texts of another kind, and targets that are no list, fail it the same way.
  for (const auto& [key, value] : std::vector<std::pair<std::string, Json>>{
           {"liveId", 7}, {"subject", false}, {"isAutoShare", 0}, {"sharedUser", Json::object()}}) {
    SCOPED_TRACE(key);
    Json wrong = event("0");
    wrong[key] = value;
    uncaught.clear();
    share(wrong);
    EXPECT_EQ(uncaught.size(), 1u);
    EXPECT_TRUE(server.requests().empty());
  }
  // No list at all: the share goes to nobody, with an empty list.
  params.erase("sharedUser");
  share(params);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(Json::parse(server.requests().back().body)["sharedUser"], Json::array());
}

}  // namespace
