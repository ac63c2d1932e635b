// The dev host's scriptable reachability: the setting's text, and the answer
// an engine gets for "network_reachability_status".
#include "platform/host/network_check_scenarios.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableValue;

// The text must parse to its end: "1x" and "2.5" start with digits yet give nullopt, not 1 or 2.
// The result is optional because 0 and -1 are statuses themselves, so no number is left over to
// mean "not set".
TEST(NetworkReachabilitySettingTest, OnlyWholeIntegersAreStatuses) {
  const struct {
    const char* text;
    std::optional<int64_t> status;
  } cases[] = {{"0", 0}, {"1", 1}, {"4", 4}, {"-1", -1}, {"", std::nullopt},
               {"on", std::nullopt}, {"1x", std::nullopt}, {"2.5", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(reachabilityStatusOf(c.text), c.status) << c.text;
}

TEST(NetworkReachabilitySettingTest, TheHostAnswersTheScriptedStatus) {
  engine::testing::qtApp();
  QTemporaryDir data;
  HostSettings settings;
  settings.dataDir = data.path().toStdString();
  DevHost host(settings);
  HostApiService api(host);
  installNetworkReachability(api);
  // The scripted status outlives this test, so its value is kept here and put back after the loop
  // for whatever runs next.
  const int64_t before = scriptedNetworkReachability();
  // The handler is installed once, before either status is set, so the second pass shows that it
  // reads the status at each request.
  for (int64_t status : {int64_t{0}, int64_t{3}}) {
    scriptedNetworkReachability() = status;
    // The callback shares ownership of the slot, so an answer that comes after the wait has given
    // up still writes to live memory. An error leaves the slot empty and shows up as a failed
    // wait.
    auto answer = std::make_shared<std::optional<EncodableValue>>();
    api.toHostMessage(1, Front2NAMessage{"front_msg_type_normal", "network_reachability_status", {}},
                      [answer](EncodableValue value, std::optional<HostApiError> error) {
                        if (!error) *answer = std::move(value);
                      });
    ASSERT_TRUE(engine::testing::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, EncodableValue(status));
  }
  scriptedNetworkReachability() = before;
}

// Without a network the meeting engine has no core login, no registered
// voice engine and no media server to report.
TEST(NetworkCheckFeedTest, OfflineTheEngineReportsNothingReached) {
  // The row with bad quality while online tells the two inputs apart: netQuality becomes "bad"
  // while the three flags stay true.
  const struct {
    bool qualityGood;
    bool online;
    const char* quality;
  } cases[] = {{true, true, "good"}, {false, false, "bad"}, {false, true, "bad"}};
  // Event name and the key inside its map are paired because they differ: tekl_sdk_regist_state
  // carries onRegistState.
  const std::pair<const char*, const char*> flags[] = {{"qecore_state", "qecoreState"},
                                                       {"tekl_sdk_regist_state", "onRegistState"},
                                                       {"media_server_state", "mediaServerState"}};
  for (const auto& c : cases) {
    const auto feed = networkCheckFeed(c.qualityGood, c.online);
    // The size is asserted because the checks below index up to feed[4], reached with i = 2 in the
    // flag loop.
    ASSERT_EQ(feed.size(), 5u);
    EXPECT_EQ(feed[0].first, "conf_info");
    EXPECT_EQ(feed[1].first, "net_quality");
    EXPECT_EQ(EncodableValue(feed[1].second), EncodableValue(channels::EncodableMap{
                                                  {EncodableValue("netQuality"),
                                                   EncodableValue(c.quality)}}));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(feed[2 + i].first, flags[i].first);
      EXPECT_EQ(EncodableValue(feed[2 + i].second),
                EncodableValue(channels::EncodableMap{
                    {EncodableValue(flags[i].second), EncodableValue(c.online)}}))
          << flags[i].first << " online " << c.online;
    }
  }
}

}  // namespace
}  // namespace devhost
