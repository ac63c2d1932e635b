#include <gtest/gtest.h>

#include <set>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/packet.h"
#include "livenet/test_tools/log_capture.h"
#include "platform/rtcbase/virtual_clock.h"

namespace zkrtn {
namespace {

using livenet_test::LogCapture;

FeedbackProxy::ProbePacket arrival(uint32_t number, int64_t time_us) {
  FeedbackProxy::ProbePacket packet;
  packet.sequence_number = number;
  packet.arrival_time_us = time_us;
  packet.has_sequence_number = true;
  return packet;
}

// (number, received) in the order a frame reports them.
std::vector<std::pair<uint32_t, bool>> statuses(const FeedbackFrame& frame) {
  std::vector<std::pair<uint32_t, bool>> out;
  for (const auto& packet : frame.all_packets) out.emplace_back(packet.sequence_number, packet.received);
  return out;
}

TEST(FeedbackProxyTest, PeriodicFeedbackCoversTheWindowOnce) {
  FeedbackProxy proxy;
  EXPECT_FALSE(proxy.send_periodic_feedbacks().has_value());
  for (uint32_t n : {5u, 6u, 8u}) EXPECT_FALSE(proxy.incoming_packet(arrival(n, 1000000 + n * 1000)));

  auto frames = proxy.send_periodic_feedbacks();
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 1u);
  const FeedbackFrame& frame = *frames->front();
  EXPECT_EQ(frame.base_sequence_number, 5u);
  EXPECT_EQ(frame.status_count, 4);
  EXPECT_FALSE(frame.has_deltas);
  EXPECT_EQ(frame.feedback_count, 0);
  EXPECT_EQ(frame.reference_time, 1005000 / FeedbackFrame::kReferenceTickUs);
  EXPECT_EQ(statuses(frame), (std::vector<std::pair<uint32_t, bool>>{
                                 {5, true}, {6, true}, {7, false}, {8, true}}));
  EXPECT_EQ(proxy.window_start, 9);

  auto again = proxy.send_periodic_feedbacks();
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->empty());

  // The next window starts at the next arrival and its frame counts on.
  proxy.incoming_packet(arrival(9, 1100000));
  frames = proxy.send_periodic_feedbacks();
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ(frames->front()->base_sequence_number, 9u);
  EXPECT_EQ(frames->front()->feedback_count, 1);
}

TEST(FeedbackProxyTest, ArrivalMapEdges) {
  LogCapture logs;
  FeedbackProxy proxy;
  EXPECT_FALSE(proxy.incoming_packet(arrival(3, -1)));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "Arrival time out of bounds: -1"));
  EXPECT_FALSE(proxy.arrivals.added);

  // Only the first arrival counts.
  proxy.incoming_packet(arrival(100, 5000));
  proxy.incoming_packet(arrival(100, 9000));
  EXPECT_EQ(proxy.arrivals.arrival(100), 5000);
  EXPECT_EQ(proxy.arrivals.arrival_times.size(), 1u);

  // Ten before the first slot: ten slots in front, the first holding the arrival.
  proxy.incoming_packet(arrival(90, 6000));
  EXPECT_EQ(proxy.arrivals.first_sequence, 90);
  EXPECT_EQ(proxy.arrivals.arrival_times.size(), 11u);
  EXPECT_TRUE(proxy.arrivals.has_arrival(90));
  EXPECT_FALSE(proxy.arrivals.has_arrival(91));
  EXPECT_EQ(proxy.window_start, 90);

  // 40,000 ahead of the first slot: nothing of the old window can stay.
  proxy.incoming_packet(arrival(90 + 40000, 7000));
  EXPECT_EQ(proxy.arrivals.first_sequence, 90 + 40000);
  EXPECT_EQ(proxy.arrivals.arrival_times.size(), 1u);
}

TEST(FeedbackProxyTest, ArrivalMapStaysWithinItsSlots) {
  PacketArrivalTimeMap map;
  map.add_packet(0, 1);
  map.add_packet(20, 1);
  // Two slots must go; the empty ones behind them go too, so the window starts at 20.
  map.add_packet(32769, 1);
  EXPECT_EQ(map.first_sequence, 20);
  EXPECT_EQ(map.end_sequence(), 32770);
  EXPECT_LE(map.arrival_times.size(), PacketArrivalTimeMap::kMaxSlots);
  EXPECT_TRUE(map.has_arrival(20));

  // In front of the window only while the map stays within its slots.
  PacketArrivalTimeMap full;
  full.add_packet(100, 1);
  full.add_packet(100 + 32767 - 5, 1);
  full.add_packet(90, 1);
  EXPECT_EQ(full.first_sequence, 100);
  full.add_packet(95, 1);
  EXPECT_EQ(full.first_sequence, 95);
  EXPECT_EQ(full.arrival_times.size(), PacketArrivalTimeMap::kMaxSlots);
}

TEST(FeedbackProxyTest, OldArrivalsLeaveWhenANewWindowStarts) {
  FeedbackProxy proxy;
  proxy.incoming_packet(arrival(1, 1000000));
  proxy.incoming_packet(arrival(2, 1100000));
  proxy.send_periodic_feedbacks();
  // Everything was reported and is older than the 5 s window.
  proxy.incoming_packet(arrival(3, 7000000));
  EXPECT_EQ(proxy.arrivals.first_sequence, 3);
  EXPECT_EQ(proxy.window_start, 3);
}

TEST(FeedbackProxyTest, RequestedFeedbackCarriesDeltasAndTrimsTheMap) {
  FeedbackProxy proxy;
  for (uint32_t n = 10; n < 14; ++n) proxy.incoming_packet(arrival(n, 2000000 + n * 1000));
  FeedbackProxy::ProbePacket request = arrival(14, 2014000);
  request.has_request = true;
  request.request_count = 3;
  request.request_deltas = true;
  auto frames = proxy.incoming_packet(request);
  ASSERT_TRUE(frames.has_value());
  ASSERT_EQ(frames->size(), 1u);
  const FeedbackFrame& frame = *frames->front();
  EXPECT_TRUE(frame.has_deltas);
  EXPECT_EQ(frame.base_sequence_number, 12u);
  EXPECT_EQ(frame.status_count, 3);
  ASSERT_EQ(frame.received_packets.size(), 3u);
  EXPECT_EQ(frame.received_packets[1].delta, 4);  // 1 ms in 250 us ticks
  EXPECT_EQ(proxy.arrivals.first_sequence, 12);
  // Periodic frames never carry deltas and count on.
  auto periodic = proxy.send_periodic_feedbacks();
  ASSERT_EQ(periodic->size(), 1u);
  EXPECT_FALSE(periodic->front()->has_deltas);
  EXPECT_EQ(periodic->front()->feedback_count, 1);
}

TEST(FeedbackProxyTest, LongWindowsSplitIntoFramesThatEachFitAPacket) {
  FeedbackProxy proxy;
  std::set<uint32_t> arrived;
  // Every third packet lost over a whole map: far more status than one packet holds.
  for (uint32_t n = 0; n < 30000; ++n) {
    if (n % 3 == 1) continue;
    proxy.incoming_packet(arrival(n, 1000000 + n * 10));
    arrived.insert(n);
  }
  auto frames = proxy.send_periodic_feedbacks();
  ASSERT_TRUE(frames.has_value());
  ASSERT_GT(frames->size(), 1u);
  std::set<uint32_t> reported;
  uint32_t next = 0;
  for (auto& frame : *frames) {
    // Windows follow each other without gap or overlap.
    EXPECT_EQ(frame->base_sequence_number, next);
    next = frame->base_sequence_number + frame->status_count;
    for (const auto& packet : frame->received_packets) reported.insert(packet.sequence_number);
    Packet packet(1500);
    std::unique_ptr<BaseFrame> base = std::move(frame);
    EXPECT_TRUE(packet.push_frame(base)) << "a feedback frame does not fit a fresh packet";
  }
  EXPECT_EQ(reported, arrived);
  EXPECT_EQ(proxy.window_start, 30000);
}

class FeedbackAdapterTest : public ::testing::Test {
 protected:
  void send(uint32_t from, uint32_t to) {
    for (uint32_t n = from; n < to; ++n) {
      EXPECT_EQ(adapter.on_sent_packet({n, rtc::TimeMicros(), 1200}), 0);
    }
  }
  // Reports `from`..`to` (exclusive) received but for `lost`, arriving at `receive_us`.
  void report(uint32_t from, uint32_t to, const std::set<uint32_t>& lost, int64_t receive_us,
              int32_t reference_ticks = 100) {
    FeedbackFrame frame(true, true);
    frame.base_sequence_number = from;
    frame.reference_time = reference_ticks;
    frame.last_time_us = int64_t{reference_ticks} * FeedbackFrame::kReferenceTickUs +
                         FeedbackFrame::kWrapPeriodUs;
    for (uint32_t n = from; n < to; ++n) {
      if (!lost.count(n)) ASSERT_TRUE(frame.add_received_packet(n, frame.last_time_us - FeedbackFrame::kWrapPeriodUs + (n - from) * 1000));
    }
    adapter.on_receive_pkg(std::vector<BaseFrame*>{&frame}, receive_us);
  }

  rtc::VirtualClock clock;
  FeedbackAdapter adapter;
};

TEST_F(FeedbackAdapterTest, LossOfOneFeedback) {
  EXPECT_EQ(adapter.lost(), 0);  // nothing sent
  send(0, 20);
  report(0, 20, {7}, rtc::TimeMicros());
  EXPECT_EQ(LossPercent(adapter.lost()), 5);
  EXPECT_EQ(LossSamples(adapter.lost()), 20);

  FeedbackAdapter three;
  for (uint32_t n = 0; n < 3; ++n) three.on_sent_packet({n, 0, 100});
  FeedbackFrame frame(true, false);
  frame.add_received_packet(0, 1000);
  frame.add_received_packet(2, 2000);
  three.on_receive_pkg(std::vector<BaseFrame*>{&frame}, rtc::TimeMicros());
  EXPECT_EQ(LossPercent(three.lost()), 33);
  EXPECT_EQ(LossSamples(three.lost()), 3);
}

TEST_F(FeedbackAdapterTest, LostThenReceivedCountsBoth) {
  send(0, 3);
  report(0, 3, {1}, rtc::TimeMicros());
  ASSERT_EQ(adapter.history.count(1), 1u);  // still open for a later report
  clock.Advance(std::chrono::seconds(1));
  report(1, 2, {}, rtc::TimeMicros(), 116);
  const auto& samples = adapter.feedback.samples;
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[1].sequence_number, 1);
  EXPECT_EQ(samples[1].receive_time_us, INT64_MAX);
  EXPECT_EQ(samples[3].sequence_number, 1);
  EXPECT_NE(samples[3].receive_time_us, INT64_MAX);
  EXPECT_EQ(adapter.feedback.lost_with_send_info().size(), 1u);
  EXPECT_TRUE(adapter.history.empty());
  EXPECT_EQ(adapter.last_acked_sequence, 2);
  EXPECT_EQ(adapter.feedback.feedback_time_us, rtc::TimeMicros());
}

TEST_F(FeedbackAdapterTest, CleanRecentReportsForgetOlderLoss) {
  LogCapture logs;
  // Twenty reports of ten, a second apart; each of the first seventeen lost one.
  for (uint32_t r = 0; r < 20; ++r) {
    send(r * 10, r * 10 + 10);
    std::set<uint32_t> lost;
    if (r < 17) lost.insert(r * 10 + 3);
    report(r * 10, r * 10 + 10, lost, rtc::TimeMicros(), 100 + r * 16);
    clock.Advance(std::chrono::seconds(1));
  }
  ASSERT_EQ(adapter.feedback.samples.size(), 200u);
  const int64_t lost = adapter.lost();
  EXPECT_EQ(LossPercent(lost), 0);
  EXPECT_EQ(LossSamples(lost), 30);
  EXPECT_EQ(adapter.feedback.samples.size(), 30u);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING,
                       "]no packet loss in last 3 feedbacks. total samples prev:200 new:30"));

  // A loss among the newest reports keeps every sample.
  send(200, 210);
  report(200, 210, {205}, rtc::TimeMicros(), 500);
  EXPECT_EQ(LossSamples(adapter.lost()), 40);
  EXPECT_EQ(LossPercent(adapter.lost()), 2);
}

TEST_F(FeedbackAdapterTest, SilenceAndAge) {
  send(0, 10);
  report(0, 10, {2}, rtc::TimeMicros());
  clock.Advance(std::chrono::seconds(90));
  EXPECT_EQ(LossPercent(adapter.lost()), 10);
  clock.Advance(std::chrono::seconds(1));
  EXPECT_EQ(LossPercent(adapter.lost()), 100);
  EXPECT_EQ(LossSamples(adapter.lost()), 0);
  EXPECT_TRUE(adapter.feedback.samples.empty());

  // Sent entries older than 60 s leave the history: a late report cannot find them.
  LogCapture logs;
  FeedbackAdapter aged;
  aged.node_name = "7";
  aged.on_sent_packet({0, 0, 1});
  aged.on_sent_packet({1, 0, 1});
  EXPECT_EQ(aged.on_sent_packet({1, 5, 1}), 0);  // known already: unchanged
  EXPECT_EQ(aged.history.at(1).send_time_us, 0);
  clock.Advance(std::chrono::seconds(61));
  aged.on_sent_packet({2, 0, 1});
  EXPECT_EQ(aged.history.size(), 1u);
  FeedbackFrame frame(true, false);
  frame.add_received_packet(0, 1000);
  frame.add_received_packet(1, 2000);
  frame.add_received_packet(2, 3000);
  aged.on_receive_pkg(std::vector<BaseFrame*>{&frame}, rtc::TimeMicros());
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[node_id:7][fails_count:2][fails:0,1,][Failed to lookup]"));
  EXPECT_EQ(aged.feedback.samples.size(), 1u);
}

TEST_F(FeedbackAdapterTest, LateLossIsReportedAtThePreviousReportsTime) {
  send(0, 1);
  report(0, 1, {}, rtc::TimeMicros());
  const int64_t first = rtc::TimeMicros();
  const int64_t sent = rtc::TimeMicros();
  send(1, 3);
  clock.Advance(std::chrono::seconds(16));
  report(1, 3, {1}, rtc::TimeMicros());
  const auto& samples = adapter.feedback.samples;
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[1].send_time_us, sent);
  EXPECT_EQ(samples[1].report_time_us, first);           // lost, sent over 15 s before
  EXPECT_EQ(samples[2].report_time_us, rtc::TimeMicros());  // received
}

TEST_F(FeedbackAdapterTest, ReceiveTimesFollowTheReferenceAcrossItsWrap) {
  LogCapture logs;
  send(0, 4);
  constexpr int32_t kLastTick = (1 << 24) - 1;
  report(0, 1, {}, 5000000, kLastTick);
  EXPECT_EQ(adapter.receive_base_us, 5000000);
  // One tick later, across the wrap: the base moves 64 ms, not back by the period.
  report(1, 2, {}, 5070000, 0);
  EXPECT_EQ(adapter.receive_base_us, 5000000 + FeedbackFrame::kReferenceTickUs);
  EXPECT_EQ(adapter.feedback.samples.back().receive_time_us, 5064000);
  // A reference 6.4 s back, further than the base itself: the base restarts at the report's
  // time.
  report(2, 3, {}, 6000000, (1 << 24) - 100);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "][Unexpected feedback timestamp received.]"));
  EXPECT_EQ(adapter.receive_base_us, 6000000);
}

TEST(FeedbackRoundTripTest, ProxyFramesThroughPacketsReachTheAdapter) {
  rtc::VirtualClock clock;
  FeedbackAdapter adapter;
  FeedbackProxy proxy;
  for (uint32_t n = 0; n < 100; ++n) {
    adapter.on_sent_packet({n, rtc::TimeMicros(), 1000});
    if (n % 10 != 9) proxy.incoming_packet(arrival(n, 3000000 + n * 2000));
  }
  auto frames = proxy.send_periodic_feedbacks();
  ASSERT_TRUE(frames.has_value());
  for (auto& frame : *frames) {
    Packet out(1500);
    std::unique_ptr<BaseFrame> base = std::move(frame);
    ASSERT_TRUE(out.push_frame(base));
    Packet in(1500);
    ASSERT_GT(in.parse(out.data(), out.length()), 0u);
    adapter.on_receive_pkg(in, rtc::TimeMicros());
  }
  // 99 is the last lost and after the last arrival: not reported yet.
  EXPECT_EQ(LossSamples(adapter.lost()), 99);
  EXPECT_EQ(LossPercent(adapter.lost()), 9);
}

}  // namespace
}  // namespace zkrtn
