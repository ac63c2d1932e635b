/*
 * Checks how the pacer spaces packets on top of a scripted congestion controller, and when the
 * sustained bandwidth recorder accepts an estimate. The scripted sender supplies the window, rate
 * and recovery state, and the pacer adds a burst allowance and an ideal time for the next send.
 * Tests alternate between reporting sends and asking how long to wait, and the order matters
 * because each send uses up burst tokens or moves the schedule. The recorder is tested separately,
 * with a table of timed samples.
 */
#include "quic/core/congestion_control/pacing_sender.h"

#include <gtest/gtest.h>

#include "quic/core/congestion_control/quic_sustained_bandwidth_recorder.h"
#include "quic/test_tools/recording_send_algorithm.h"

namespace net {
namespace {

const QuicTime kStart = QuicTime::Zero() + QuicTime::Delta::FromSeconds(1);
QuicTime AtUs(int64_t us) { return kStart + QuicTime::Delta::FromMicroseconds(us); }

using ScriptedSender = test::RecordingSendAlgorithm;

class PacingSenderTest : public ::testing::Test {
 protected:
  // The pacer works on the fixture's own sender, so a test can change the window, rate or recovery
  // state and the next call sees it.
  PacingSenderTest() { pacing_.set_sender(&sender_); }
  // Sends a full packet at `now`, with `in_flight` bytes already out.
  void Send(QuicTime now, QuicByteCount in_flight, QuicPacketNumber n) {
    pacing_.OnPacketSent(now, in_flight, n, 1460, HAS_RETRANSMITTABLE_DATA);
  }
  ScriptedSender sender_;
  PacingSender pacing_;
};

TEST_F(PacingSenderTest, BurstFromIdleIsSizedByTheWindow) {
  // Packets that go out at once after idle: the burst, then one paced packet
  // that sets the schedule, unless the window stops them first.
  struct Case {
    // The burst is at most 10 packets. The large window allows those plus one paced packet, 14600
    // stops after 10, and 5840 after 5840 / 1460 = 4. A window of 1000 still lets one packet out,
    // because nothing is in flight when it is checked.
    QuicByteCount window;
    int sent_at_once;
  } cases[] = {{100 * 1460, 11}, {14600, 10}, {5840, 4}, {1000, 1}};
  for (const Case& c : cases) {
    ScriptedSender sender;
    sender.window = c.window;
    PacingSender pacing;
    pacing.set_sender(&sender);
    QuicByteCount in_flight = 0;
    int sent = 0;
    // The bound of 30 ends the loop even if the pacer does not ask for a wait.
    while (sent < 30 && pacing.TimeUntilSend(AtUs(0), in_flight).IsZero()) {
      pacing.OnPacketSent(AtUs(0), in_flight, sent + 1, 1460, HAS_RETRANSMITTABLE_DATA);
      in_flight += 1460;
      ++sent;
    }
    EXPECT_EQ(c.sent_at_once, sent) << c.window;
  }
}

TEST_F(PacingSenderTest, PacedPacketsFollowTheTransferTime) {
  // Burst of 10 from idle.
  Send(AtUs(0), 0, 1);
  for (QuicPacketNumber n = 2; n <= 10; ++n) Send(AtUs(0), 1460 * (n - 1), n);
  EXPECT_EQ(0u, pacing_.burst_tokens());
  // The eleventh goes now and sets the schedule 10 ms ahead.
  EXPECT_TRUE(pacing_.TimeUntilSend(AtUs(0), 14600).IsZero());
  Send(AtUs(0), 14600, 11);
  EXPECT_EQ(AtUs(10000), pacing_.ideal_next_packet_send_time());
  // A wait of up to 1 ms counts as none. At 8999 us the slot at 10000 is 1001 us away and must be
  // waited for; at 9000 it is 1000 us away and the packet may go.
  struct Step {
    int64_t now_us;
    int64_t wait_us;
  } steps[] = {{0, 10000}, {8999, 1001}, {9000, 0}, {9500, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(s.wait_us, pacing_.TimeUntilSend(AtUs(s.now_us), 16060).ToMicroseconds()) << s.now_us;
  }
  // Sent late while delayed: the schedule advances by the transfer time alone.
  Send(AtUs(9500), 16060, 12);
  // Counted from the previous slot, 10000 + 10000. Counting from the send at 9500 would give 19500
  // and let the schedule drift.
  EXPECT_EQ(AtUs(20000), pacing_.ideal_next_packet_send_time());
}

TEST_F(PacingSenderTest, LossEndsTheBurstAndWindowLimitPassesThrough) {
  Send(AtUs(0), 0, 1);
  // The first send from idle grants ten tokens and uses one of them.
  EXPECT_EQ(9u, pacing_.burst_tokens());
  pacing_.OnCongestionEvent(false, 1460, AtUs(100), {}, {{1, 1460}});
  EXPECT_EQ(0u, pacing_.burst_tokens());
  ASSERT_EQ(1u, sender_.events.size());
  EXPECT_EQ(1u, sender_.events[0].lost.size());
  Send(AtUs(100), 1460, 2);
  // With the tokens gone and bytes still in flight there is no new burst, so this send is paced:
  // 100 us plus the 10 ms transfer time.
  EXPECT_EQ(AtUs(10100), pacing_.ideal_next_packet_send_time());
  // A full window is for the controller to decide, and the pacer hands on its infinite wait
  // instead of a time of its own.
  EXPECT_TRUE(pacing_.TimeUntilSend(AtUs(200), sender_.window).IsInfinite());
  // Non-retransmittable packets are not paced.
  pacing_.OnPacketSent(AtUs(200), 2920, 3, 50, NO_RETRANSMITTABLE_DATA);
  EXPECT_EQ(AtUs(10100), pacing_.ideal_next_packet_send_time());
}

TEST_F(PacingSenderTest, NoBurstFromIdleInRecovery) {
  sender_.in_recovery = true;
  pacing_.OnCongestionEvent(false, 1460, AtUs(0), {}, {{1, 1460}});
  // Nothing is in flight, which would normally grant a burst; in recovery the packet is paced at
  // once.
  Send(AtUs(0), 0, 2);
  EXPECT_EQ(0u, pacing_.burst_tokens());
  EXPECT_EQ(AtUs(10000), pacing_.ideal_next_packet_send_time());
}

TEST_F(PacingSenderTest, MaxPacingRateCapsTheControllersRate) {
  sender_.rate = QuicBandwidth::FromBitsPerSecond(5000000);
  EXPECT_EQ(5000000, pacing_.PacingRate(0).ToBitsPerSecond());
  pacing_.set_max_pacing_rate(QuicBandwidth::FromBitsPerSecond(1000000));
  EXPECT_EQ(1000000, pacing_.PacingRate(0).ToBitsPerSecond());
  sender_.rate = QuicBandwidth::FromBitsPerSecond(500000);
  // The cap is only an upper limit, so a slower controller keeps its own rate.
  EXPECT_EQ(500000, pacing_.PacingRate(0).ToBitsPerSecond());
}

TEST(PacingSenderWithoutSenderTest, RefusesToActWithoutASender) {
  PacingSender pacing;
  EXPECT_FALSE(pacing.OnPacketSent(AtUs(0), 0, 1, 1460, HAS_RETRANSMITTABLE_DATA));
  EXPECT_TRUE(pacing.TimeUntilSend(AtUs(0), 0).IsInfinite());
  EXPECT_TRUE(pacing.PacingRate(0).IsZero());
}

TEST(QuicSustainedBandwidthRecorderTest, NeedsThreeSmoothedRttsOutsideRecovery) {
  const QuicTime::Delta srtt = QuicTime::Delta::FromMilliseconds(100);
  const QuicWallTime wall = QuicWallTime::FromUNIXSeconds(1700000000);
  // With a smoothed RTT of 100 ms a stretch must last 300 ms: 299 is too short, 300 is enough. The
  // estimate is the sample at that moment, 150, not the higher 200 seen before. After the recovery
  // at 310 a new stretch starts at 320, so the next estimate comes at 620.
  struct Step {
    int64_t at_ms;
    bool in_recovery;
    int64_t kbps;
    bool has_estimate;
    int64_t estimate_kbps;
  } steps[] = {
      {0, false, 100, false, 0},    {299, false, 200, false, 0},  {300, false, 150, true, 150},
      {310, true, 900, true, 150},  // recovery stops the stretch, no max either
      {320, false, 400, true, 150}, {619, false, 500, true, 150}, {620, false, 450, true, 450},
  };
  QuicSustainedBandwidthRecorder recorder;
  for (const Step& s : steps) {
    recorder.RecordEstimate(s.in_recovery, false, QuicBandwidth::FromKBitsPerSecond(s.kbps),
                            AtUs(s.at_ms * 1000), wall, srtt);
    EXPECT_EQ(s.has_estimate, recorder.HasEstimate()) << s.at_ms;
    EXPECT_EQ(s.estimate_kbps, recorder.BandwidthEstimate().ToKBitsPerSecond()) << s.at_ms;
  }
  // The maximum is the sample at 619 ms, taken although its stretch was still too short for an
  // estimate. The 900 seen in recovery does not count.
  EXPECT_EQ(500, recorder.MaxBandwidthEstimate().ToKBitsPerSecond());
  EXPECT_EQ(1700000000, recorder.MaxBandwidthTimestamp());
}

}  // namespace
}  // namespace net
