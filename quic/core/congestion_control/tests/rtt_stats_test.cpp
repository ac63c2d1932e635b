/*
 * Feeds RttStats fixed sequences of round-trip samples and compares its state with values worked
 * out by hand. State builds up inside one RttStats object, so the order of samples matters, and
 * each test or table row starts from a new object. Further tests cover the saved earlier average,
 * the widening of old metrics, the starting estimate and the reset on migration.
 */
#include "quic/core/congestion_control/rtt_stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace net {
namespace {

QuicTime::Delta Us(int64_t us) { return QuicTime::Delta::FromMicroseconds(us); }

struct Sample {
  int64_t send_delta_us;
  int64_t ack_delay_us;
  // Expected after the sample.
  int64_t latest_us;
  int64_t smoothed_us;
  int64_t mean_deviation_us;
  int64_t min_us;
  int64_t max_us;
};

// The expected values follow smoothed = 7/8 old + 1/8 new and deviation = 3/4 old + 1/4 of the
// distance from the old average; the first sample sets them to itself and half of itself. For
// 100000 then 60000 that is 87500 + 7500 = 95000 and 37500 + 10000 = 47500.
TEST(RttStatsTest, SmoothingSequences) {
  // In the last row 8750.875 + 1250.375 must come out as 10001; truncating each product would give
  // 10000.
  struct Case {
    const char* name;
    std::vector<Sample> samples;
  } cases[] = {
      {"first then faster",
       {{100000, 0, 100000, 100000, 50000, 100000, 100000},
        {60000, 0, 60000, 95000, 47500, 60000, 100000}}},
      {"ack delay larger than the sample is ignored",
       {{20000, 25000, 20000, 20000, 10000, 20000, 20000}}},
      {"ack delay taken off; extremes stay uncorrected",
       {{100000, 10000, 90000, 90000, 45000, 100000, 100000},
        {50000, 0, 50000, 85000, 43750, 50000, 100000}}},
      {"bad samples change nothing",
       {{0, 0, 0, 0, 0, 0, 0},
        {-5, 0, 0, 0, 0, 0, 0},
        {30000, 0, 30000, 30000, 15000, 30000, 30000},
        {QuicTime::Delta::Infinite().ToMicroseconds(), 0, 30000, 30000, 15000, 30000, 30000}}},
      {"rounding of each product before the sum",
       {{10001, 0, 10001, 10001, 5000, 10001, 10001},
        {10003, 0, 10003, 10001, 3750, 10001, 10003}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RttStats rtt;
    for (const Sample& s : c.samples) {
      rtt.UpdateRtt(Us(s.send_delta_us), Us(s.ack_delay_us), QuicTime::Zero());
      EXPECT_EQ(s.latest_us, rtt.latest_rtt().ToMicroseconds());
      EXPECT_EQ(s.smoothed_us, rtt.smoothed_rtt().ToMicroseconds());
      EXPECT_EQ(s.mean_deviation_us, rtt.mean_deviation().ToMicroseconds());
      EXPECT_EQ(s.min_us, rtt.min_rtt().ToMicroseconds());
      EXPECT_EQ(s.max_us, rtt.max_rtt().ToMicroseconds());
    }
  }
}

TEST(RttStatsTest, PreviousSmoothedRttTracksTheValueBeforeTheUpdate) {
  RttStats rtt;
  rtt.UpdateRtt(Us(100000), Us(0), QuicTime::Zero());
  // There was no average before the first sample, so the saved value is zero.
  EXPECT_EQ(0, rtt.previous_srtt().ToMicroseconds());
  rtt.UpdateRtt(Us(60000), Us(0), QuicTime::Zero());
  EXPECT_EQ(100000, rtt.previous_srtt().ToMicroseconds());
}

TEST(RttStatsTest, ExpireSmoothedMetricsWidensTowardsTheLatestSample) {
  RttStats rtt;
  rtt.UpdateRtt(Us(100000), Us(0), QuicTime::Zero());
  rtt.UpdateRtt(Us(400000), Us(0), QuicTime::Zero());
  // smoothed 87500 + 50000, deviation 0.75*50000 + 0.25*300000.
  EXPECT_EQ(137500, rtt.smoothed_rtt().ToMicroseconds());
  EXPECT_EQ(112500, rtt.mean_deviation().ToMicroseconds());
  // The deviation becomes the distance 400000 - 137500 = 262500, which is larger than 112500, and
  // the average rises to the latest sample.
  rtt.ExpireSmoothedMetrics();
  EXPECT_EQ(400000, rtt.smoothed_rtt().ToMicroseconds());
  EXPECT_EQ(262500, rtt.mean_deviation().ToMicroseconds());
}

TEST(RttStatsTest, InitialRttAndMigration) {
  RttStats rtt;
  EXPECT_EQ(100000, rtt.initial_rtt_us());
  // Zero and negative estimates are refused, so the default stays.
  rtt.set_initial_rtt_us(0);
  rtt.set_initial_rtt_us(-3);
  EXPECT_EQ(100000, rtt.initial_rtt_us());
  rtt.set_initial_rtt_us(300000);
  EXPECT_EQ(300000, rtt.initial_rtt_us());
  rtt.UpdateRtt(Us(50000), Us(0), QuicTime::Zero());
  rtt.UpdateRtt(Us(70000), Us(0), QuicTime::Zero());
  rtt.OnConnectionMigration();
  EXPECT_EQ(100000, rtt.initial_rtt_us());
  EXPECT_TRUE(rtt.smoothed_rtt().IsZero());
  EXPECT_TRUE(rtt.min_rtt().IsZero());
  EXPECT_TRUE(rtt.max_rtt().IsZero());
  EXPECT_TRUE(rtt.latest_rtt().IsZero());
  EXPECT_TRUE(rtt.mean_deviation().IsZero());
  // Migration leaves this value: it is the average from before the 70000 sample, not the final
  // 52500.
  EXPECT_EQ(50000, rtt.previous_srtt().ToMicroseconds());
}

}  // namespace
}  // namespace net
