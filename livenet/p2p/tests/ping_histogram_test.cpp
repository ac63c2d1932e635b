#include "livenet/p2p/ping_histogram.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

TEST(PingHistogramTest, SmoothingWithinABucket) {
  PingHistogram h;
  EXPECT_EQ(h.current_rtt(), 3000);
  EXPECT_EQ(h.timeout_ms(), 6000);
  EXPECT_FALSE(h.AddSample(1000, 100));  // the first bucket reports nothing
  EXPECT_EQ(h.current_rtt(), 100);
  EXPECT_FALSE(h.AddSample(2000, 200));
  EXPECT_EQ(h.current_rtt(), 125);
  EXPECT_FALSE(h.AddSample(3000, 126));
  EXPECT_EQ(h.current_rtt(), 125);  // (375 + 126) / 4, truncated
  EXPECT_EQ(h.samples, 3);
  ASSERT_EQ(h.buckets.size(), 1u);
  EXPECT_EQ(h.buckets[0].samples, 3);
  EXPECT_EQ(h.ToString(5500), "ping[125|histogram ahead_s:samples:rtt_ms 3:3:125]");

  PingHistogram fast;
  fast.AddSample(0, 40);
  EXPECT_EQ(fast.timeout_ms(), 100);
  PingHistogram slow;
  slow.default_rtt_ms = 40000;
  EXPECT_EQ(slow.timeout_ms(), 60000);
}

TEST(PingHistogramTest, BucketsAndReports) {
  PingHistogram h;
  h.AddSample(0, 100);
  // Ten seconds after the bucket's start a new one opens, carrying the last value on.
  EXPECT_TRUE(h.AddSample(10000, 200));
  EXPECT_EQ(h.current_rtt(), 125);
  EXPECT_EQ(h.last_reported_rtt_ms, 125);
  EXPECT_FALSE(h.AddSample(20000, 130));  // 126: within 31 ms of what was reported
  EXPECT_EQ(h.current_rtt(), 126);
  EXPECT_TRUE(h.AddSample(30000, 300));  // 169
  EXPECT_EQ(h.last_reported_rtt_ms, 169);
  // The last sample over 10 s ago: the new bucket starts afresh.
  EXPECT_TRUE(h.AddSample(50001, 50));
  EXPECT_EQ(h.current_rtt(), 50);
  EXPECT_EQ(h.buckets.size(), 5u);

  for (int i = 1; i <= 20; ++i) h.AddSample(50001 + i * 10000, 50);
  EXPECT_LE(h.buckets.size(), PingHistogram::kMaxBuckets);
  EXPECT_EQ(h.buckets.back().start_ms, 50001 + 20 * 10000);
}

TEST(PingHistogramTest, ForgettingKeepsTheLastEstimate) {
  PingHistogram h;
  h.AddSample(0, 100);
  h.AddSample(10000, 300);  // 150
  h.Forget();
  EXPECT_EQ(h.current_rtt(), 150);
  EXPECT_EQ(h.samples, 0);
  EXPECT_TRUE(h.buckets.empty());
  EXPECT_EQ(h.last_reported_rtt_ms, -1);
  EXPECT_FALSE(h.AddSample(20000, 80));
  EXPECT_EQ(h.current_rtt(), 80);
}

}  // namespace
}  // namespace cricket
