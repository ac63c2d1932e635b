/*
 * Drives a monitor that records calls in two directions, app to host and host to app, and uploads
 * an alarm when a time window holds too many calls or one payload is too large. Each direction
 * keeps its own deque of call times, while the limits are shared and come from dynamic
 * configuration. Alarms leave as "event_log_upload" messages, so the tests read them back from the
 * fixture's host. Time is the fixture's clock: advancing it moves the window, and a flush runs
 * pending fetches and uploads before a check. Tests that go through the proxy or Api2FrontImpl
 * reach the shared instance, not a local monitor.
 */
#include "app/services/channel_host_api_monitor.h"

#include "app/services/api2_front_impl.h"
#include "app/services/api2_host_proxy.h"

#include <map>

#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class ChannelHostApiMonitorTest : public ServicesTest {
 protected:
  // The alarms uploaded so far, as their "info" maps.
  std::vector<Json> alarms() const {
    // Checks instead of filtering: an upload with another type or body_event fails the calling
    // test.
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("event_log_upload")) {
      const auto params = Json::parse(*m.params);
      EXPECT_EQ(params.at("type"), 3);
      EXPECT_EQ(params.at("body_event"), "front_chn_alarm");
      out.push_back(params.at("info"));
    }
    return out;
  }
  // A monitor whose limits are fresh, so that alarms do not refresh them.
  void settle(ChannelHostApiMonitor& monitor) {
    // The flush must come first. It finishes the limit fetch that a new monitor starts, which
    // would otherwise set lastParamUpdate later and leave its own requests among the sent
    // messages.
    clock.flush();
    // The clock counts milliseconds and lastParamUpdate seconds.
    monitor.lastParamUpdate = clock.now() / 1000;
    host.clearSent();
  }
};

TEST_F(ChannelHostApiMonitorTest, The1001stCallInAWindowRaisesARateAlarmAndClearsTheList) {
  // Member pointers let one test body run both directions, which differ just in reason code and
  // message prefix.
  struct Direction {
    void (ChannelHostApiMonitor::*record)(const std::string&, int64_t);
    std::deque<int64_t> ChannelHostApiMonitor::*times;
    int reason;
    std::string message;
  };
  const Direction directions[] = {
      {&ChannelHostApiMonitor::recordFrontCallNA, &ChannelHostApiMonitor::frontToNACallTimes, 5,
       "f_2_na_freq_alarm:ev"},
      {&ChannelHostApiMonitor::recordNACallFront, &ChannelHostApiMonitor::naToFrontCallTimes, 6,
       "na_2_f_freq_alarm:ev"},
  };
  for (const auto& d : directions) {
    ChannelHostApiMonitor monitor;
    settle(monitor);
    AppRuntime::instance().lastRoutePath = "/ConfMainWindow";
    for (int i = 0; i < 1000; ++i) (monitor.*d.record)("ev", 10);
    // The limit is inclusive: 1000 calls at one instant stay in the list and raise nothing.
    EXPECT_EQ((monitor.*d.times).size(), 1000u);
    clock.flush();
    EXPECT_TRUE(alarms().empty());

    (monitor.*d.record)("ev", 10);
    // Call 1001 exceeds 1000, so the whole list is emptied at once, before any flush. The alarm
    // still reports 1001, so the count has to be taken before the clearing.
    EXPECT_TRUE((monitor.*d.times).empty());
    clock.flush();
    ASSERT_EQ(alarms().size(), 1u) << d.message;
    EXPECT_EQ(alarms()[0], (Json{{"reason", d.reason},
                                 {"result", 1001},
                                 {"page", "/ConfMainWindow"},
                                 {"message", d.message}}));
    // Without this the second direction would find two alarms where it expects one.
    host.clearSent();
  }
}

TEST_F(ChannelHostApiMonitorTest, CallsOlderThanTheWindowDropOut) {
  ChannelHostApiMonitor monitor;
  settle(monitor);
  for (int i = 0; i < 1000; ++i) monitor.recordFrontCallNA("ev", 1);
  clock.advance(100);  // exactly one interval later: all of them are out
  // The new call prunes the 1000 old ones and then stays itself, which leaves 1. Had the old ones
  // still counted, this would be call 1001 and an alarm.
  monitor.recordFrontCallNA("ev", 1);
  EXPECT_EQ(monitor.frontToNACallTimes.size(), 1u);
  clock.flush();
  EXPECT_TRUE(alarms().empty());
}

TEST_F(ChannelHostApiMonitorTest, RateAlarmsComeAtMostOnceInTenSecondsPerDirection) {
  ChannelHostApiMonitor monitor;
  settle(monitor);
  auto burst = [&] {
    for (int i = 0; i < 1001; ++i) monitor.recordFrontCallNA("ev", 1);
    clock.flush();
  };
  burst();
  ASSERT_EQ(alarms().size(), 1u);
  // The other direction has its own alarm time.
  for (int i = 0; i < 1001; ++i) monitor.recordNACallFront("in", 1);
  clock.flush();
  ASSERT_EQ(alarms().size(), 2u);

  // One millisecond short of the ten seconds, so this burst is silent. The later step of 1 ms
  // makes the gap exactly 10,000 ms, which is enough for the third alarm.
  clock.advance(9'999);
  monitor.lastParamUpdate = clock.now() / 1000;
  burst();
  EXPECT_EQ(alarms().size(), 2u);
  // The list was still cleared, though no alarm went out.
  EXPECT_LE(monitor.frontToNACallTimes.size(), 1u);
  clock.advance(1);
  monitor.lastParamUpdate = clock.now() / 1000;
  burst();
  EXPECT_EQ(alarms().size(), 3u);
}

TEST_F(ChannelHostApiMonitorTest, APayloadAboveTheLimitRaisesASizeAlarmAndIsNotCounted) {
  ChannelHostApiMonitor monitor;
  settle(monitor);
  // One above the limit alarms and leaves no call time behind, while exactly 1,000,000 passes and
  // is counted as an ordinary call.
  monitor.recordFrontCallNA("big", 1'000'001);
  EXPECT_TRUE(monitor.frontToNACallTimes.empty());
  monitor.recordFrontCallNA("limit", 1'000'000);
  EXPECT_EQ(monitor.frontToNACallTimes.size(), 1u);
  monitor.recordNACallFront("big_in", 2'000'000);
  EXPECT_TRUE(monitor.naToFrontCallTimes.empty());
  clock.flush();
  ASSERT_EQ(alarms().size(), 2u);
  // Size alarms carry "size" where rate alarms carry "result", and use reasons 3 and 4 where those
  // use 5 and 6.
  EXPECT_EQ(alarms()[0], (Json{{"reason", 3},
                               {"size", 1'000'001},
                               {"page", "Unknown"},
                               {"message", "f_2_na_data_alarm:big"}}));
  EXPECT_EQ(alarms()[1].at("reason"), 4);
  EXPECT_EQ(alarms()[1].at("message"), "na_2_f_data_alarm:big_in");
}

TEST_F(ChannelHostApiMonitorTest, LimitsComeFromDynamicConfigurationAndNonPositiveValuesKeepThem) {
  struct Case {
    std::map<std::string, Value> answers;
    int64_t dataMax, callInterval, callTimesMax;
  };
  // The first case shows that 32-bit and 64-bit integers are both accepted. In the second, 0, -5
  // and a text each leave the built-in limit in place: 1,000,000 characters, 100 ms and 1000
  // calls.
  const Case cases[] = {
      {{{":front_chn_monitor/@chn_data_max", Value(int64_t{500})},
        {":front_chn_monitor/@chn_call_interval", Value(int32_t{250})},
        {":front_chn_monitor/@chn_call_times_max", Value(int64_t{20})}},
       500, 250, 20},
      {{{":front_chn_monitor/@chn_data_max", Value(int64_t{0})},
        {":front_chn_monitor/@chn_call_interval", Value(int64_t{-5})},
        {":front_chn_monitor/@chn_call_times_max", Value("7")}},  // not an integer
       1'000'000, 100, 1000},
  };
  for (const auto& c : cases) {
    // Integer answers are cached by key, so without this the second case would read the first
    // one's 500, 250 and 20.
    dynamics_manager::cleanCache();
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [&](const Front2NAMessage& m) {
      const auto params = Json::parse(*m.params);
      EXPECT_EQ(params.at("type"), "configInt64");
      auto it = c.answers.find(params.at("qecoreKey").get<std::string>());
      return it == c.answers.end() ? Value() : it->second;
    });
    // Construction alone starts the fetch; the flush lets its three answers arrive.
    ChannelHostApiMonitor monitor;
    clock.flush();
    EXPECT_EQ(monitor.dataMax, c.dataMax);
    EXPECT_EQ(monitor.callInterval, c.callInterval);
    EXPECT_EQ(monitor.callTimesMax, c.callTimesMax);
    // The time is stamped even when every answer was refused, so bad values do not cause a new
    // fetch at each alarm.
    EXPECT_EQ(monitor.lastParamUpdate, clock.now() / 1000);
  }
}

TEST_F(ChannelHostApiMonitorTest, LimitsRefreshAtMostOnceAnHour) {
  int asked = 0;
  host.answerHostEvent("front_call_native_qecore_dynaConfig", [&](const Front2NAMessage&) {
    ++asked;
    return Value(int64_t{2000});
  });
  ChannelHostApiMonitor monitor;
  clock.flush();
  // One request for each of the three limits.
  EXPECT_EQ(asked, 3);
  // With the cache emptied, a refresh would have to ask the host, so an unchanged count proves
  // that none took place.
  dynamics_manager::cleanCache();
  clock.advance(3599'000);
  monitor.recordFrontCallNA("big", 5000);  // a size alarm refreshes, if due
  clock.flush();
  EXPECT_EQ(asked, 3);
  // 3599 s plus 1 s makes the full hour, at which the refresh is due. The payload of 5000 is above
  // the fetched limit of 2000, so both calls raise a size alarm.
  clock.advance(1000);
  monitor.recordFrontCallNA("big", 5000);
  clock.flush();
  EXPECT_EQ(asked, 6);
}

TEST_F(ChannelHostApiMonitorTest, CallersCountCharactersAsUtf16AndNameUnnamedCalls) {
  struct Case {
    std::string params;
    bool alarm;
  };
  // The first text has 1,500,003 bytes but 500,001 units, so counting bytes would wrongly alarm.
  // The second has 500,001 code points but 1,000,002 units, so counting code points would miss it.
  std::string cjk, emoji;
  for (int i = 0; i < 500'001; ++i) {
    cjk += "中";       // three bytes, one unit
    emoji += "\U0001F600";  // four bytes, two units
  }
  for (const Case& c : {Case{cjk, false}, Case{emoji, true}}) {
    host.clearSent();
    // The message has no event name, so the alarm calls it "Unknown1"; a TCP response below is
    // called "Unknown2" and takes its size from contentLength.
    engine::detach(Api2HostProxy::getInstance().toHostMessage(
        Front2NAMessage{"front_msg_type_normal", std::nullopt, c.params}));
    clock.flush();
    ASSERT_EQ(alarms().size(), c.alarm ? 1u : 0u);
    if (c.alarm) {
      EXPECT_EQ(alarms()[0].at("size"), 1'000'002);
      EXPECT_EQ(alarms()[0].at("message"), "f_2_na_data_alarm:Unknown1");
    }
  }
  host.clearSent();
  Api2FrontImpl impl;
  impl.onTCPResponse(BaseResponse{.type = "R", .contentLength = 1'000'001});
  clock.flush();
  ASSERT_EQ(alarms().size(), 1u);
  EXPECT_EQ(alarms()[0].at("message"), "na_2_f_data_alarm:Unknown2");
}

TEST_F(ChannelHostApiMonitorTest, ARateAlarmsUploadIsCountedAsACallToTheHost) {
  auto& monitor = ChannelHostApiMonitor::instance();
  struct Case {
    void (ChannelHostApiMonitor::*record)(const std::string&, int64_t);
    std::deque<int64_t> ChannelHostApiMonitor::*times;
  };
  for (const Case& c : {Case{&ChannelHostApiMonitor::recordFrontCallNA,
                             &ChannelHostApiMonitor::frontToNACallTimes},
                        Case{&ChannelHostApiMonitor::recordNACallFront,
                             &ChannelHostApiMonitor::naToFrontCallTimes}}) {
    settle(monitor);
    // Cleared after settle, whose flush may itself record calls on the shared instance.
    monitor.frontToNACallTimes.clear();
    monitor.naToFrontCallTimes.clear();
    for (int i = 0; i < 1001; ++i) (monitor.*c.record)("ev", 1);
    // No flush precedes this check, so the upload must already be sent when the last record call
    // returns.
    ASSERT_EQ(host.sentMessages("event_log_upload").size(), 1u);
    // The window was cleared; then the alarm went to the host, one app-to-host call.
    EXPECT_EQ(monitor.frontToNACallTimes.size(), 1u);
    // For host-to-app calls the upload lands in the other direction's list, so their own list
    // stays empty.
    if (c.times == &ChannelHostApiMonitor::naToFrontCallTimes) {
      EXPECT_TRUE(monitor.naToFrontCallTimes.empty());
    }
  }
}

TEST_F(ChannelHostApiMonitorTest, ADataLimitBelowAnAlarmsSizeRaisesOneAlarmACall) {
  // The service may set the limit lower than the alarm's own upload; the
  // upload is not checked again, so each oversized call gives one alarm.
  auto& monitor = ChannelHostApiMonitor::instance();
  settle(monitor);
  // The shared instance outlives this test. Its limit is put back before the ASSERT below, which
  // would leave the test early on failure and keep the limit at 10 for later tests.
  const int64_t kept = monitor.dataMax;
  monitor.dataMax = 10;
  // Each payload has 11 characters against a limit of 10. The alarm's upload is longer still, so
  // checking it too would raise further alarms.
  for (const char* event : {"first", "second"}) {
    engine::detach(Api2HostProxy::getInstance().toHostMessage(
        Front2NAMessage{"front_msg_type_normal", event, std::string(11, 'x')}));
  }
  clock.flush();
  monitor.dataMax = kept;
  ASSERT_EQ(alarms().size(), 2u);
  EXPECT_EQ(alarms()[0].at("message"), "f_2_na_data_alarm:first");
  EXPECT_EQ(alarms()[1].at("message"), "f_2_na_data_alarm:second");
  EXPECT_EQ(alarms()[1].at("size"), 11);
}

}  // namespace
