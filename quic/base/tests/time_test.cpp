/*
 * Checks the time types at their edges as well as at ordinary values: null, maximum, saturated and
 * overflowing inputs. Most tests walk a table of rows and compare raw microsecond counts, so a
 * factory and the accessor that undoes it are checked separately. The clocks cannot be given fixed
 * expectations, so their readings are checked by order or sign alone. The broken-down calendar
 * form and the stream output are compared with literal values.
 */
#include "quic/base/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace base {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// 1970-01-01 as a Time count, which starts in 1601: 11644473600 seconds in microseconds.
constexpr int64_t kEpoch = 11644473600000000LL;

TEST(TimeTest, ConversionTable) {
  struct Case {
    const char* what;
    int64_t got;
    int64_t want;
  };
  // FromTimeT(9223372036855) is one past kMax / 1000000, so scaling saturates to kMax and adding
  // the 1970 offset overflows to the maximum time. FromDoubleT(-1e300) saturates to -kMax before
  // the offset is added, which leaves kEpoch - kMax. FromTimeT(0) is the null time, while
  // FromJsTime(0) and FromJavaTime(0) are 1970 itself.
  const Case cases[] = {
      {"FromTimeT(0)", Time::FromTimeT(0).ToInternalValue(), 0},
      {"ToTimeT(null)", Time().ToTimeT(), 0},
      {"FromTimeT(1)", Time::FromTimeT(1).ToInternalValue(), kEpoch + 1000000},
      {"FromTimeT(max)", Time::FromTimeT(kMax).ToInternalValue(), kMax},
      {"FromTimeT(huge)", Time::FromTimeT(9223372036855).ToInternalValue(), kMax},
      {"FromJsTime(0)", Time::FromJsTime(0.0).ToInternalValue(), kEpoch},
      {"FromJavaTime(0)", Time::FromJavaTime(0).ToInternalValue(), kEpoch},
      {"FromJavaTime(1500)", Time::FromJavaTime(1500).ToInternalValue(), kEpoch + 1500000},
      {"FromDoubleT(nan)", Time::FromDoubleT(NAN).ToInternalValue(), 0},
      {"FromDoubleT(1e300)", Time::FromDoubleT(1e300).ToInternalValue(), kMax},
      {"FromDoubleT(-1e300)", Time::FromDoubleT(-1e300).ToInternalValue(), kEpoch - kMax},
      {"FromDoubleT(1.5)", Time::FromDoubleT(1.5).ToInternalValue(), kEpoch + 1500000},
      {"FromCFAbsoluteTime(0)", Time::FromCFAbsoluteTime(0.0).ToInternalValue(), 0},
      {"FromCFAbsoluteTime(1)", Time::FromCFAbsoluteTime(1.0).ToInternalValue(),
       kEpoch + 978307201000000LL},
      {"ToJavaTime(max)", Time::Max().ToJavaTime(), kMax},
      {"ToTimeT(max)", Time::Max().ToTimeT(), kMax},
      {"ToTimeT(overflow)", Time::FromInternalValue(kMax - 1).ToTimeT(), kMax},
      {"ToTimeT(epoch+2.5s)", Time::FromInternalValue(kEpoch + 2500000).ToTimeT(), 2},
      {"FromTimeSpec(0)", Time::FromTimeSpec(timespec{0, 0}).ToInternalValue(), 0},
      {"FromTimeSpec(2.5)", Time::FromTimeSpec(timespec{2, 500000000}).ToInternalValue(),
       kEpoch + 2500000},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and c.what names the
  // row that failed.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(std::isinf(Time::Max().ToDoubleT()));
  EXPECT_TRUE(std::isinf(Time::Max().ToJsTime()));
  EXPECT_TRUE(std::isinf(Time::Max().ToCFAbsoluteTime()));
  EXPECT_EQ(Time().ToDoubleT(), 0.0);
  // 1500 microseconds after 1970 are 1.5 milliseconds; the fraction survives because this form is
  // a double.
  EXPECT_DOUBLE_EQ(Time::FromInternalValue(kEpoch + 1500).ToJsTime(), 1.5);
}

TEST(TimeDeltaTest, QueriesAndSaturation) {
  TimeDelta max = TimeDelta::Max();
  EXPECT_EQ(max.InDays(), 2147483647);
  EXPECT_EQ(max.InMilliseconds(), kMax);
  EXPECT_TRUE(std::isinf(max.InSecondsF()));
  struct Case {
    int64_t us;
    int64_t rounded_up_ms;
  };
  // kMax - 1 is 9223372036854775 whole milliseconds with 806 microseconds left over, so it rounds
  // up to ...776 without overflowing on the way.
  const Case cases[] = {{1, 1},    {1000, 1}, {-1500, 0},
                        {1001, 2}, {0, 0},    {kMax - 1, 9223372036854776}};
  for (const Case& c : cases)
    EXPECT_EQ(TimeDelta::FromMicroseconds(c.us).InMillisecondsRoundedUp(), c.rounded_up_ms);
  using time_internal::SaturatedAdd;
  using time_internal::SaturatedSub;
  EXPECT_EQ(SaturatedAdd(TimeDelta::FromMicroseconds(kMax - 1), 5), kMax);
  // The low end saturates at -kMax, not at the int64_t minimum.
  EXPECT_EQ(SaturatedAdd(TimeDelta::FromMicroseconds(-kMax), -5), -kMax);
  EXPECT_EQ(SaturatedSub(TimeDelta::FromMicroseconds(-kMax), 5), -kMax);
  // 0 - INT64_MIN would be 2^63, one more than int64_t holds, so it saturates upward.
  EXPECT_EQ(SaturatedSub(TimeDelta(), std::numeric_limits<int64_t>::min()), kMax);
  EXPECT_EQ(SaturatedSub(TimeDelta::FromMicroseconds(10), 3), 7);
  EXPECT_EQ((Time::FromInternalValue(100) - TimeDelta::FromMicroseconds(30)).ToInternalValue(), 70);
}

TEST(TimeTest, InstantMinusDurationSaturates) {
  struct Case {
    int64_t t, d, want;
  };
  // 5 - kMax still fits and comes back exact, whereas -10 - kMax does not fit and stops at -kMax.
  const Case cases[] = {
      {100, 30, 70},      {kMax, -1, kMax},    {kMax - 5, -10, kMax},
      {-10, kMax, -kMax}, {5, kMax, 5 - kMax}, {0, std::numeric_limits<int64_t>::min(), kMax},
  };
  // Time and TimeTicks have separate subtraction operators, so every row is run through both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const TimeDelta d = TimeDelta::FromMicroseconds(c.d);
    EXPECT_EQ((Time::FromInternalValue(c.t) - d).ToInternalValue(), c.want);
    EXPECT_EQ((TimeTicks::FromInternalValue(c.t) - d).ToInternalValue(), c.want);
  }
}

TEST(TimeTicksTest, SnapAndMonotonicNow) {
  struct Case {
    int64_t t, phase, interval, want;
  };
  // In the first row the ticks fall at 3, 8, 13, so 10 moves on to 13. In the second, 10 is
  // already on the grid of 15 and stays put. In the third, the phase 12 is itself the next tick.
  const Case cases[] = {{10, 3, 5, 13}, {10, 15, 5, 10}, {10, 12, 5, 12}, {10, 10, 5, 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(TimeTicks::FromInternalValue(c.t)
                  .SnappedToNextTick(TimeTicks::FromInternalValue(c.phase),
                                     TimeDelta::FromMicroseconds(c.interval))
                  .ToInternalValue(),
              c.want);
  }
  struct Raw {
    uint64_t raw;
    int64_t us;
  };
  // Raw readings are nanoseconds and the remainder is dropped: 1999 gives 1. Even UINT64_MAX fits
  // int64_t once divided by 1000.
  const Raw raws[] = {{0, 0},
                      {999, 0},
                      {1999, 1},
                      {1000000, 1000},
                      {UINT64_MAX, static_cast<int64_t>(UINT64_MAX / 1000)}};
  for (const Raw& r : raws)
    EXPECT_EQ(TimeTicks::FromMachAbsoluteTime(r.raw).ToInternalValue(), r.us) << r.raw;
  EXPECT_EQ(TimeTicks::GetClock(), 3);
  TimeTicks a = TimeTicks::Now();
  TimeTicks b = TimeTicks::Now();
  // Less-or-equal, because two readings may fall within the same microsecond.
  EXPECT_LE(a, b);
  EXPECT_GE(ThreadTicks::Now().ToInternalValue(), 0);
}

TEST(TimeTest, ExplodeAndValidity) {
  Time::Exploded e;
  // One microsecond before 1970 must borrow through every field, giving Wednesday 31 December
  // 1969, 23:59:59.999.
  Time::FromInternalValue(kEpoch - 1).UTCExplode(&e);
  EXPECT_EQ(e.year, 1969);
  EXPECT_EQ(e.month, 12);
  EXPECT_EQ(e.day_of_month, 31);
  EXPECT_EQ(e.hour, 23);
  EXPECT_EQ(e.minute, 59);
  EXPECT_EQ(e.second, 59);
  EXPECT_EQ(e.millisecond, 999);
  EXPECT_EQ(e.day_of_week, 3);
  EXPECT_TRUE(e.HasValidValues());
  Time::Exploded leap = e;
  // 60 is accepted to leave room for a leap second.
  leap.second = 60;
  EXPECT_TRUE(leap.HasValidValues());
  Time::Exploded bad = e;
  bad.millisecond = 1000;
  EXPECT_FALSE(bad.HasValidValues());
  // Starting again from the valid value leaves one bad field per check.
  bad = e;
  bad.month = 0;
  EXPECT_FALSE(bad.HasValidValues());
  bad = e;
  bad.day_of_week = 7;
  EXPECT_FALSE(bad.HasValidValues());
  bad = e;
  // The weekday is left out of the comparison, so a different one still compares equal.
  bad.day_of_week = 4;
  EXPECT_TRUE(Time::ExplodedMostlyEquals(e, bad));
}

TEST(TimeTest, StreamForms) {
  std::ostringstream a, b;
  a << TimeDelta::FromMicroseconds(1500000);
  b << TimeTicks::FromInternalValue(42);
  EXPECT_EQ(a.str(), "1.5 s");
  EXPECT_EQ(b.str(), "42 bogo-microseconds");
}

}  // namespace
}  // namespace base
