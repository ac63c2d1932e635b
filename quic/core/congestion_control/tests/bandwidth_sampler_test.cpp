/*
 * Drives the bandwidth sampler with hand-made send and acknowledgement times, then checks two
 * helper containers on their own: a queue indexed by packet number and a windowed maximum filter.
 * The fixture owns one sampler per test and forwards sends to it, while the tests feed
 * acknowledgements and losses directly and compare the returned samples with hand-computed rates.
 * The sampler tests run under both values of a global flag, which the fixture sets before it
 * builds the sampler and restores afterwards.
 */
#include "quic/core/congestion_control/bandwidth_sampler.h"

#include <gtest/gtest.h>

#include "quic/core/congestion_control/packet_number_indexed_queue.h"
#include "quic/core/congestion_control/windowed_filter.h"
#include "quic/core/quic_flags.h"

namespace net {
namespace {

QuicTime AtMs(int64_t ms) { return QuicTime::Zero() + QuicTime::Delta::FromMilliseconds(ms); }

// Both containers of the sampler must behave the same.
class BandwidthSamplerTest : public ::testing::TestWithParam<bool> {
 protected:
  // saved_ is read in the initializer list, before the body overwrites the flag. The sampler is
  // held by pointer so that it can be built once the flag has its test value.
  BandwidthSamplerTest() : saved_(FLAGS_quic_reloadable_flag_quic_faster_bandwidth_sampler) {
    FLAGS_quic_reloadable_flag_quic_faster_bandwidth_sampler = GetParam();
    sampler_ = std::make_unique<BandwidthSampler>();
  }
  ~BandwidthSamplerTest() override {
    // The flag is global, so a changed value would leak into later tests of the same process.
    FLAGS_quic_reloadable_flag_quic_faster_bandwidth_sampler = saved_;
  }
  void Send(int64_t ms, QuicPacketNumber n, QuicByteCount in_flight, QuicByteCount bytes = 1000) {
    sampler_->OnPacketSent(AtMs(ms), n, bytes, in_flight, HAS_RETRANSMITTABLE_DATA);
  }
  const bool saved_;
  std::unique_ptr<BandwidthSampler> sampler_;
};

TEST_P(BandwidthSamplerTest, SendAndAckRatesOfTwoPackets) {
  Send(100, 1, 0);
  Send(101, 2, 1000);
  BandwidthSample first = sampler_->OnPacketAcknowledged(AtMs(150), 1);
  // 1000 bytes over the 50 ms from send to acknowledgement make 20000 bytes/s, which is 160000
  // bits/s.
  EXPECT_EQ(160000, first.bandwidth.ToBitsPerSecond());
  EXPECT_EQ(50000, first.rtt.ToMicroseconds());
  EXPECT_FALSE(first.is_app_limited);
  BandwidthSample second = sampler_->OnPacketAcknowledged(AtMs(160), 2);
  // Both packets, 2000 bytes, are acknowledged within 60 ms of packet 1's send at 100 ms. That is
  // 33333 whole bytes/s, and times 8 gives 266664, not 266666.
  EXPECT_EQ(266664, second.bandwidth.ToBitsPerSecond());
  EXPECT_EQ(59000, second.rtt.ToMicroseconds());
  EXPECT_EQ(2000u, sampler_->total_bytes_acked());
}

TEST_P(BandwidthSamplerTest, UntrackedPacketsGiveTheEmptySample) {
  Send(0, 1, 0);
  Send(1, 2, 1000);
  Send(2, 3, 2000);
  sampler_->OnPacketLost(2);
  EXPECT_EQ(2u, sampler_->tracked_packet_count());
  BandwidthSample lost = sampler_->OnPacketAcknowledged(AtMs(60), 2);
  EXPECT_TRUE(lost.bandwidth.IsZero());
  EXPECT_TRUE(lost.rtt.IsZero());
  // Not retransmittable: never tracked.
  sampler_->OnPacketSent(AtMs(3), 4, 50, 3000, NO_RETRANSMITTABLE_DATA);
  EXPECT_TRUE(sampler_->OnPacketAcknowledged(AtMs(60), 4).rtt.IsZero());
  EXPECT_EQ(0u, sampler_->total_bytes_acked());
  // Packets 1 and 3 are still tracked here, and both lie below 4.
  sampler_->RemoveObsoletePackets(4);
  EXPECT_EQ(0u, sampler_->tracked_packet_count());
}

TEST_P(BandwidthSamplerTest, AppLimitedPhaseEndsWithALaterPacketsAck) {
  QuicPacketNumber n = 1;
  for (; n <= 20; ++n) Send(static_cast<int64_t>(n), n, n == 1 ? 0 : 1000 * (n - 1));
  sampler_->OnAppLimited();
  EXPECT_TRUE(sampler_->is_app_limited());
  EXPECT_EQ(20u, sampler_->end_of_app_limited_phase());
  for (; n <= 25; ++n) Send(static_cast<int64_t>(n), n, 1000);
  for (QuicPacketNumber acked = 1; acked <= 25; ++acked) {
    BandwidthSample sample = sampler_->OnPacketAcknowledged(AtMs(100 + acked), acked);
    // A sample is marked by when its packet was sent: 21 to 25 went out during the phase, so they
    // stay marked although the acknowledgement of 21 has already ended it.
    EXPECT_EQ(acked > 20, sample.is_app_limited) << acked;
    EXPECT_EQ(acked <= 20, sampler_->is_app_limited()) << acked;
  }
}

TEST_P(BandwidthSamplerTest, AckTimeGoingBackwardsGivesNoSample) {
  Send(0, 1, 0);
  Send(10, 2, 1000);
  sampler_->OnPacketAcknowledged(AtMs(50), 1);
  BandwidthSample sample = sampler_->OnPacketAcknowledged(AtMs(40), 2);
  EXPECT_TRUE(sample.bandwidth.IsZero());
}

INSTANTIATE_TEST_SUITE_P(Containers, BandwidthSamplerTest, ::testing::Bool());

TEST(PacketNumberIndexedQueueTest, OrderGapsAndCleanup) {
  PacketNumberIndexedQueue<int> queue;
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(queue.Emplace(5, 50));
  EXPECT_FALSE(queue.Emplace(5, 51));
  EXPECT_FALSE(queue.Emplace(3, 30));
  EXPECT_TRUE(queue.Emplace(9, 90));
  EXPECT_EQ(9u, queue.last_packet());
  // Slots are counted from the first to the last packet, gaps included: 5 to 9 takes five for two
  // entries.
  EXPECT_EQ(5u, queue.entry_slots_used());
  EXPECT_EQ(nullptr, queue.GetEntry(7));
  EXPECT_EQ(nullptr, queue.GetEntry(4));
  EXPECT_EQ(nullptr, queue.GetEntry(10));
  ASSERT_NE(nullptr, queue.GetEntry(9));
  EXPECT_EQ(90, *queue.GetEntry(9));
  EXPECT_FALSE(queue.Remove(7));
  EXPECT_TRUE(queue.Remove(5));
  // The absent gap in front is dropped with it.
  EXPECT_EQ(9u, queue.first_packet());
  EXPECT_EQ(1u, queue.entry_slots_used());
  EXPECT_TRUE(queue.Remove(9));
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(0u, queue.first_packet());
  // An emptied queue forgets its old range, so 2 is accepted although 9 was stored before.
  EXPECT_TRUE(queue.Emplace(2, 20));
  EXPECT_EQ(2u, queue.first_packet());
}

TEST(WindowedFilterTest, BestOfTheWindowWithExpiry) {
  // Window 10: lesser samples are taken as second best only after a quarter
  // window, as third best after half a window.
  WindowedFilter<int, MaxFilter<int>, uint64_t, uint64_t> filter(10, 0, 0);
  struct Step {
    int sample;
    uint64_t time;
    int best, second, third;
  } steps[] = {
      {10, 1, 10, 10, 10},   // the first sample fills all three
      {8, 2, 10, 10, 10},    // too soon after the best
      {8, 4, 10, 8, 8},      // a quarter window later
      {6, 5, 10, 8, 8},      // too soon after the second
      {6, 10, 10, 8, 6},     // half a window later
      {7, 11, 10, 8, 7},     // at least the third
      {5, 12, 8, 7, 5},      // the best expired: the later ones move up
      {12, 13, 12, 12, 12},  // a new best resets
      {9, 24, 9, 9, 9},      // even the third expired: reset
  };
  for (const Step& s : steps) {
    filter.Update(s.sample, s.time);
    EXPECT_EQ(s.best, filter.GetBest()) << s.time;
    EXPECT_EQ(s.second, filter.GetSecondBest()) << s.time;
    EXPECT_EQ(s.third, filter.GetThirdBest()) << s.time;
  }
}

}  // namespace
}  // namespace net
