#include "casting/session/cast_network_tool.h"

#include <gtest/gtest.h>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/tests/session_fixture.h"
#include "casting/test_tools/http/scripted_http_server.h"

namespace casting {
namespace {

using V = defaults::Value;

class NetworkToolTest : public ::testing::Test {
 protected:
  void TearDown() override { NXCastNetworkTool::setSettings({}); }
  void storeList(std::vector<std::pair<std::string, std::string>> entries) {
    V list = V::newArray();
    for (auto& [name, url] : entries)
      list.array()->push_back(V(V::Dict{{"name", V(name)}, {"url", V(url)}}));
    defaults::UserDefaults::standard().set("MVTolmKit_serviceList", V(V::Dict{{"url_list", list}}));
  }
  // Sends a monitoring report and waits up to `wait` for its answer: whether
  // it came, and the error it carried.
  std::pair<bool, std::optional<LinkError>> report(dispatch::Millis wait) {
    bool called = false;
    std::optional<LinkError> result;
    NXCastNetworkTool::setMonitorActionWithU(std::string("u"), 5, std::string("http://m"),
                                             std::nullopt, std::nullopt, {},
                                             [&](std::optional<LinkError> e) {
                                               called = true;
                                               result = e;
                                             });
    queue_.runUntil([&] { return called; }, wait);
    return {called, result};
  }
  testing::DefaultsDirectory defaults_;
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
};

TEST_F(NetworkToolTest, StoredListOverridesTheDefaults) {
  CastServiceSettings s;
  s.defaults = {{"report", "http://report.example"}, {"gslb", "http://gslb.example"}};
  NXCastNetworkTool::setSettings(s);
  EXPECT_EQ(NXCastNetworkTool::report_interface(), "http://report.example");
  EXPECT_FALSE(NXCastNetworkTool::devicemgr_interface());
  storeList({{"gslb", "10.0.0.1:8080"}, {"gslb", "http://second"}, {"imdns", "https://im"}});
  EXPECT_EQ(NXCastNetworkTool::gslb_interface(), "http://10.0.0.1:8080");
  EXPECT_EQ(NXCastNetworkTool::imdns_interface(), "https://im");
  // The scheme's case does not matter; what does not start with it gets one.
  struct Case {
    std::string stored;
    std::string url;
  };
  const Case cases[] = {
      {"HTTPS://dm.example/x", "HTTPS://dm.example/x"},
      {"Http://dm.example/x", "Http://dm.example/x"},
      {"hTTp", "hTTp"},
      {"htt", "http://htt"},
      {"dm.example/http", "http://dm.example/http"},
  };
  for (const Case& c : cases) {
    storeList({{"devicemgr", c.stored}});
    EXPECT_EQ(NXCastNetworkTool::devicemgr_interface(), c.url) << c.stored;
  }
  storeList({{"gslb", "10.0.0.1:8080"}, {"gslb", "http://second"}, {"imdns", "https://im"}});
  EXPECT_EQ(NXCastNetworkTool::report_interface(), "http://report.example");
  defaults::UserDefaults::standard().set("MVIMHostKey", "im.host:9000");
  EXPECT_EQ(NXCastNetworkTool::push_interface(), "http://im.host:9000");
}

TEST_F(NetworkToolTest, IdsAndTime) {
  EXPECT_EQ(NXCastNetworkTool::getTid(), 0);
  defaults::UserDefaults::standard().set("MVTolmKit_account",
                                         V(V::Dict{{"tid", V("42")}, {"token", V("t")}}));
  EXPECT_EQ(NXCastNetworkTool::getTid(), 42);
  NXCastNetworkTool::setUserId(std::string("u1"));
  NXCastNetworkTool::setUserId(std::nullopt);
  EXPECT_EQ(NXCastNetworkTool::getUserId(), "u1");
  EXPECT_EQ(NXCastFoundationTool::getTuid(), "u1");
  EXPECT_EQ(NXCastNetworkTool::timestampSwitchTime(1709618829), "Mar 5, 2024, 2:07 PM");
}

TEST_F(NetworkToolTest, MonitorReportBodyAndStatuses) {
  auto body = NXCastNetworkTool::monitorReportBody(
      std::string("u"), 5, std::string("http://m/a b?x=1"), std::string("S"), std::string("U"),
      {{3, "http://mon/1"}});
  ASSERT_TRUE(body);
  auto v = parseJsonValue(reinterpret_cast<const uint8_t*>(body->data()), body->size());
  EXPECT_EQ(v->find("url")->text(), "http%3A%2F%2Fm%2Fa%20b%3Fx%3D1");
  EXPECT_EQ(v->find("tid")->text(), "0");
  EXPECT_EQ(v->find("ver")->text(), "1.0");
  EXPECT_EQ(v->find("monitors")->array()->at(0).find("sn")->intValue(), 3);
  // The media address: exactly the listed characters are escaped, in UTF-8;
  // every other one, a Chinese file name's too, stays as it is.
  const std::pair<std::string, std::string> urls[] = {
      {"http://m/投屏 1.mp4", "http%3A%2F%2Fm%2F投屏%201.mp4"},
      {"a,b|c\\d~e-f_g.h", "a%2Cb%7Cc%5Cd~e-f_g.h"},
      {"?!@#$^&%*+:;='\"`<>()[]{}", "%3F%21%40%23%24%5E%26%25%2A%2B%3A%3B%3D%27%22%60%3C%3E%28%29%5B%5D%7B%7D"},
  };
  for (const auto& [url, escaped] : urls) {
    auto b = NXCastNetworkTool::monitorReportBody(std::nullopt, 2, url, std::nullopt,
                                                  std::nullopt, {});
    ASSERT_TRUE(b);
    auto parsed = parseJsonValue(reinterpret_cast<const uint8_t*>(b->data()), b->size());
    EXPECT_EQ(parsed->find("url")->text(), escaped) << url;
  }

  struct Case {
    std::string reply;
    std::optional<int64_t> code;
    bool called;
  } cases[] = {
      {"{\"status\":200}\n", std::nullopt, true}, {"{\"status\":410}", -5006, true},
      {"{\"status\":999}", -5007, true},          {"", -5000, true},
      {"not json", std::nullopt, false},
  };
  dispatch::ScopedMainQueue main(queue_);
  for (auto& c : cases) {
    testing::ScriptedHttpServer monitor(queue_);
    ASSERT_TRUE(monitor.listen());
    monitor.route("/Monitor3rd", [&](const testing::ScriptedHttpRequest&) {
      return testing::ScriptedHttpReply{200, c.reply};
    });
    storeList({{"gslb", "127.0.0.1:" + std::to_string(monitor.port())}});
    const auto [called, result] = report(dispatch::Millis(c.called ? 5000 : 300));
    EXPECT_EQ(called, c.called) << c.reply;
    ASSERT_EQ(monitor.requests().size(), 1u);
    EXPECT_EQ(monitor.requests()[0].method, "POST");
    EXPECT_EQ(monitor.requests()[0].path, "/Monitor3rd");
    // The request builder's fixed header fields, each once.
    EXPECT_EQ(monitor.requests()[0].headers.at("accept"), "*/*");
    EXPECT_EQ(monitor.requests()[0].headers.at("connection"), "Keep-Alive");
    EXPECT_EQ(monitor.requests()[0].headers.at("user-agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1;SV1)");
    if (c.code) {
      ASSERT_TRUE(result) << c.reply;
      EXPECT_EQ(result->code, *c.code);
      EXPECT_EQ(result->domain, "MVTolmPlayerErrorDomain");
    } else {
      EXPECT_FALSE(result);
    }
  }
}

TEST_F(NetworkToolTest, AMonitorReportWithoutAServiceListAddressReportsATransportError) {
  storeList({{"im", "http://im.example"}});
  ASSERT_FALSE(NXCastNetworkTool::gslb_interface());
  dispatch::ScopedMainQueue main(queue_);
  const auto [called, result] = report(dispatch::Millis(5000));
  ASSERT_TRUE(called);
  ASSERT_TRUE(result);
  // The platform's own URL error, as every request of the kit reports one.
  EXPECT_EQ(result->domain, "NSURLErrorDomain");
  EXPECT_EQ(result->code, -1000);
}

TEST_F(NetworkToolTest, AMonitorReportThatReachesNoServerReportsTheUrlError) {
  storeList({{"gslb", "127.0.0.1:9"}});  // nothing listens on the discard port
  dispatch::ScopedMainQueue main(queue_);
  const auto [called, result] = report(dispatch::Millis(5000));
  ASSERT_TRUE(called);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->domain, "NSURLErrorDomain");
  EXPECT_EQ(result->code, -1004);  // could not connect
}

}  // namespace
}  // namespace casting
