/*
 * Checks rate arithmetic against figures worked out by hand, and that random ids hardly repeat. A
 * virtual clock puts the samples at exact times, so bucket edges can be tested to the millisecond.
 */
#include "platform/rtcbase/rate_tracker.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/rtcbase/virtual_clock.h"

namespace rtc {
namespace {

using std::chrono::milliseconds;

TEST(RateTrackerTest, OneSampleThroughTheWindow) {
  VirtualClock clock;
  // Thirty buckets of 100 ms make a window of 3000 ms.
  RateTracker tracker(100, 30);
  EXPECT_EQ(tracker.ComputeRate(), 0);
  tracker.AddSamples(1000);
  EXPECT_EQ(tracker.ComputeRate(), 0);  // no time has passed
  clock.Advance(milliseconds(1000));
  EXPECT_DOUBLE_EQ(tracker.ComputeRate(), 1000);  // young: over the time since the sample
  clock.Advance(milliseconds(2000));
  // At 3000 ms the 1000 samples are spread over the full 3 s window, while the last 500 ms hold
  // none.
  EXPECT_NEAR(tracker.ComputeRate(), 1000.0 / 3, 1e-9);
  EXPECT_NEAR(tracker.ComputeRateForInterval(500), 0, 1e-9);
  clock.Advance(milliseconds(99));
  EXPECT_GT(tracker.ComputeRate(), 300);  // its bucket is still the window's oldest
  // At 3100 ms the bucket that covered 0 to 99 ms leaves the window. The totals keep the sample,
  // now over 3.1 s.
  clock.Advance(milliseconds(1));
  EXPECT_EQ(tracker.ComputeRate(), 0);
  EXPECT_EQ(tracker.TotalSampleCount(), 1000);
  EXPECT_NEAR(tracker.ComputeTotalRate(), 1000.0 / 3.1, 1e-9);
}

TEST(RateTrackerTest, SteadyFlowAndSilence) {
  VirtualClock clock;
  RateTracker tracker(100, 30);
  // 100 samples every 10 ms for 5 s make 10000 a second and 50000 in all.
  for (int i = 0; i < 500; ++i) {
    tracker.AddSamples(100);
    clock.Advance(milliseconds(10));
  }
  EXPECT_NEAR(tracker.ComputeRate(), 10000, 150);
  EXPECT_NEAR(tracker.ComputeRateForInterval(1000), 10000, 150);
  EXPECT_EQ(tracker.TotalSampleCount(), 50000);
  // A long silence empties every bucket; counting starts again on the next sample.
  clock.Advance(milliseconds(60000));
  EXPECT_EQ(tracker.ComputeRate(), 0);
  tracker.AddSamples(300);
  clock.Advance(milliseconds(100));
  EXPECT_NEAR(tracker.ComputeRateForInterval(100), 3000, 1e-9);
}

TEST(RandomIdTest, Differ) {
  std::set<uint64_t> ids;
  for (int i = 0; i < 100; ++i) ids.insert(CreateRandomId64());
  EXPECT_EQ(ids.size(), 100u);
  std::set<uint32_t> small;
  for (int i = 0; i < 100; ++i) small.insert(CreateRandomId());
  // Ids of 32 bits may collide by chance, so up to four repeats are allowed.
  EXPECT_GT(small.size(), 95u);
}

}  // namespace
}  // namespace rtc
