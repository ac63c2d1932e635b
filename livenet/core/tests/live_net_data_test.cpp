// Received data and multipath, send arguments and counted errors, round-trip queries; on the
// virtual clock without transport thread.
#include <gtest/gtest.h>

#include <limits>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

namespace {

using livenet_test::LiveNetFixture;
using livenet_test::LogCapture;
using namespace zkrtn;

struct DataHost : livenet_test::HostRecorder {
  void on_data(uint32_t context, const uint8_t* data, uint64_t length) override {
    received.emplace_back(context, std::string(reinterpret_cast<const char*>(data), length));
  }
  std::vector<std::pair<uint32_t, std::string>> received;
};

class DataTest : public LiveNetFixture {
 protected:
  DataTest() {
    imp = std::make_unique<LiveNetImp>(options_, &data_host);
    imp->adopt_current_thread_for_testing();
  }
  ~DataTest() override { imp.reset(); }
  void receive(uint64_t seq, int64_t at_ms) {
    const uint8_t byte = static_cast<uint8_t>(seq);
    imp->deliver_for_testing(1, 7ull << 32, seq, &byte, 1, at_ms);
  }
  DataHost data_host;
};

TEST_F(DataTest, DuplicatesAreDroppedOnlyInMultipath) {
  receive(1, 100);
  receive(1, 101);
  EXPECT_EQ(data_host.received.size(), 2u);
  imp->second_network_id() = 2;
  receive(1, 200);
  receive(1, 201);
  receive(2, 202);
  EXPECT_EQ(data_host.received.size(), 4u);
  // Forgotten at the prune after the one that followed their arrival.
  receive(3, 200 + 10000);  // prune: entries at or before 200 go
  receive(2, 200 + 10001);  // 202 was after the prune time: still known
  EXPECT_EQ(data_host.received.size(), 5u);
  receive(4, 200 + 20000);  // prune: 202 and 10200 go
  receive(2, 200 + 20001);
  EXPECT_EQ(data_host.received.size(), 7u);
  // Multipath over: the tables go, every copy is delivered.
  imp->second_network_id() = 0;
  receive(2, 30000);
  imp->second_network_id() = 2;
  receive(2, 30001);
  EXPECT_EQ(data_host.received.size(), 9u);
}

TEST_F(DataTest, QualityOfTheMainNetworkDrivesMultipath) {
  LogCapture logs;
  imp->main_network_id() = 1;
  constexpr int64_t kForever = std::numeric_limits<int64_t>::max();
  imp->on_transport_quality(1, 3);  // moderate while off: nothing
  EXPECT_EQ(imp->multipath_deadline().load(), 0);
  imp->on_transport_quality(2, 4);  // another network: nothing
  EXPECT_EQ(imp->multipath_deadline().load(), 0);
  EXPECT_TRUE(logs.has(rtc::LS_VERBOSE, "unchanged. network id:2 state:poor"));
  imp->on_transport_quality(1, 4);
  EXPECT_EQ(imp->multipath_deadline().load(), kForever);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "[multipath persist - paths:1 - disable] start. network id:1 state:poor"));
  imp->on_transport_quality(1, 5);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "unchanged. network id:1 state:disconnected"));
  clock.Advance(std::chrono::seconds(4));
  imp->on_transport_quality(1, 3);
  EXPECT_EQ(imp->multipath_deadline().load(), rtc::TimeMillis() + 15000);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "prolonged 15s. already last 4s."));
  imp->on_transport_quality(1, 4);
  EXPECT_EQ(imp->multipath_deadline().load(), kForever);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "prolonged to ever."));
  imp->on_transport_quality(1, 1);
  EXPECT_EQ(imp->multipath_deadline().load(), 0);
  EXPECT_EQ(imp->multipath_start().load(), 0);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "[multipath close - paths:1 - disable] last 4s."));
}

TEST_F(DataTest, SendArgumentsAndCountedErrors) {
  LogCapture logs;
  std::vector<uint8_t> payload(1339, 1);
  EXPECT_EQ(imp->send_session(7, payload.data(), 1338), ZKRTN_OK);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[data send] empty transport"));
  for (uint64_t length : {uint64_t{0}, uint64_t{1339}}) {
    EXPECT_EQ(imp->send_session(7, payload.data(), length), ZKRTN_ERR_INVALID_PARAM);
  }
  EXPECT_EQ(imp->send_session(7, nullptr, 10), ZKRTN_ERR_INVALID_PARAM);
  EXPECT_EQ(logs.count("invalid parameters context:7"), 3u);

  for (int i = 1; i <= 21; ++i) imp->send_error_n(42, "failure " + std::to_string(i));
  std::vector<int> logged;
  for (int i = 1; i <= 21; ++i) {
    if (logs.has(rtc::LS_ERROR, "[data send 42 error " + std::to_string(i) + "]")) {
      logged.push_back(i);
    }
  }
  EXPECT_EQ(logged, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}));
  imp->send_recovered_n(42, "back");
  imp->send_recovered_n(42, "again");
  EXPECT_EQ(logs.count("[data send 42 recover]"), 1u);
  imp->send_error_n(42, "x");
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[data send 42 error 1]x"));
}

TEST_F(DataTest, RoundTripTimesWithoutTransport) {
  EXPECT_TRUE(imp->rtt(nullptr, nullptr, nullptr, 0));
  const uint32_t contexts[] = {7, 7};
  uint64_t rtts[2] = {1, 1};
  int64_t ages[2] = {0, 0};
  ASSERT_TRUE(imp->rtt(contexts, rtts, ages, 2));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rtts[i], std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(ages[i], rtc::TimeMillis() + 1);
  }
}

}  // namespace
