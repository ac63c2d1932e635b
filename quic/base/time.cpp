/*
 * Implements conversions between microsecond counts and other time forms, plus the clock readings
 * behind Now. Time counts from 1601 while most outside forms count from 1970 or 2001, so
 * conversions scale to microseconds and then shift by a fixed offset. The null and maximum values
 * are handled before any arithmetic, since shifting them would turn a marker into an ordinary
 * date. The saturating helpers also carry the inline operators of the time types.
 */
#include "quic/base/time.h"

#include <cmath>
#include <ostream>

#include "quic/base/logging.h"

namespace base {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Drops the part of the reading below one microsecond.
int64_t ClockMicros(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kMicrosecondsPerSecond +
         ts.tv_nsec / kNanosecondsPerMicrosecond;
}

// x microseconds since 1970 as a double: saturate, truncate, then shift to 1601.
Time FromDoubleMicros(double x) {
  int64_t us;
  if (std::isnan(x)) {
    // NaN must be caught first: it fails both range tests below, and casting it to an integer is
    // undefined.
    us = std::numeric_limits<int64_t>::min();
  } else if (x >= 9223372036854775808.0) {
    // The bound is 2^63, which a double holds exactly; INT64_MAX has no exact double.
    us = kInt64Max;
  } else if (x < -9223372036854775808.0) {
    us = -kInt64Max;
  } else {
    us = static_cast<int64_t>(x);
  }
  int64_t result;
  // The offset is positive, so the sum can overflow only upward, and Max is the right end.
  if (__builtin_add_overflow(us, Time::kTimeTToMicrosecondsOffset, &result)) return Time::Max();
  return Time::FromInternalValue(result);
}

Time FromScaledInteger(int64_t value, int64_t scale) {
  int64_t us;
  // Dividing the limit instead of multiplying the value keeps the test itself from overflowing.
  // With a scale of 1000000 the limit is 9223372036854, so 9223372036855 saturates. scale must be
  // positive.
  if (value > kInt64Max / scale)
    us = kInt64Max;
  else if (value < -kInt64Max / scale)
    us = -kInt64Max;
  else
    us = value * scale;
  int64_t result;
  if (__builtin_add_overflow(us, Time::kTimeTToMicrosecondsOffset, &result)) return Time::Max();
  return Time::FromInternalValue(result);
}

}  // namespace

namespace time_internal {

// A sum overflows only when both operands have the same sign, so the sign of value alone tells
// which end was passed.
int64_t SaturatedAdd(TimeDelta delta, int64_t value) {
  int64_t result;
  if (__builtin_add_overflow(delta.ToInternalValue(), value, &result))
    return value >= 0 ? kInt64Max : -kInt64Max;
  return result;
}

// Here a negative value pushes the result up, so the ends are swapped compared with SaturatedAdd.
int64_t SaturatedSub(TimeDelta delta, int64_t value) {
  int64_t result;
  if (__builtin_sub_overflow(delta.ToInternalValue(), value, &result))
    return value < 0 ? kInt64Max : -kInt64Max;
  return result;
}

}  // namespace time_internal

// The maximum is a marker rather than a length, so it maps to the largest int. The longest
// ordinary span is 106751991 days, which fits.
int TimeDelta::InDays() const {
  if (is_max()) return std::numeric_limits<int>::max();
  return static_cast<int>(delta_ / kMicrosecondsPerDay);
}
int TimeDelta::InHours() const {
  if (is_max()) return std::numeric_limits<int>::max();
  return static_cast<int>(delta_ / kMicrosecondsPerHour);
}
int TimeDelta::InMinutes() const {
  if (is_max()) return std::numeric_limits<int>::max();
  return static_cast<int>(delta_ / kMicrosecondsPerMinute);
}
double TimeDelta::InSecondsF() const {
  if (is_max()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(delta_) / kMicrosecondsPerSecond;
}
// Division truncates toward zero, so 1999999 microseconds give 1 and -1999999 give -1.
int64_t TimeDelta::InSeconds() const {
  if (is_max()) return kInt64Max;
  return delta_ / kMicrosecondsPerSecond;
}
double TimeDelta::InMillisecondsF() const {
  if (is_max()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(delta_) / kMicrosecondsPerMillisecond;
}
int64_t TimeDelta::InMilliseconds() const {
  if (is_max()) return kInt64Max;
  return delta_ / kMicrosecondsPerMillisecond;
}
int64_t TimeDelta::InMillisecondsRoundedUp() const {
  if (is_max()) return kInt64Max;
  // Adding 999 first would overflow within a millisecond of the maximum.
  if (delta_ > 0)
    return delta_ / kMicrosecondsPerMillisecond + (delta_ % kMicrosecondsPerMillisecond != 0);
  // Reached for zero and negative spans; zero gives 999 / 1000 = 0.
  return (delta_ + kMicrosecondsPerMillisecond - 1) / kMicrosecondsPerMillisecond;
}
int64_t TimeDelta::InNanoseconds() const {
  if (is_max()) return kInt64Max;
  // Multiplying as unsigned makes a span beyond about 292 years wrap instead of overflowing signed
  // arithmetic, which is undefined.
  return static_cast<int64_t>(static_cast<uint64_t>(delta_) * kNanosecondsPerMicrosecond);
}

Time Time::Now() { return Time(ClockMicros(CLOCK_REALTIME) + kTimeTToMicrosecondsOffset); }

Time Time::FromCFAbsoluteTime(double t) {
  // Zero stands for the null time here, not for the first instant of 2001; ToCFAbsoluteTime
  // returns 0 for null to match.
  if (t == 0) return Time();
  if (t == std::numeric_limits<double>::infinity()) return Max();
  // Moves the count from 2001 to 1970 first: an input of 1 becomes 978307201 seconds, then
  // microseconds.
  double product = (t + kCFAbsoluteTimeIntervalSince1970) * kMicrosecondsPerSecond;
  int64_t us;
  if (std::isnan(product) || product >= 9223372036854775808.0 || product < -9223372036854775808.0) {
    us = std::numeric_limits<int64_t>::min();
  } else {
    us = static_cast<int64_t>(product);
  }
  return Time(static_cast<int64_t>(static_cast<uint64_t>(us) +
                                   static_cast<uint64_t>(kTimeTToMicrosecondsOffset)));
}

double Time::ToCFAbsoluteTime() const {
  if (is_null()) return 0;
  if (is_max()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(us_ - kTimeTToMicrosecondsOffset) / kMicrosecondsPerSecond -
         kCFAbsoluteTimeIntervalSince1970;
}

Time Time::FromTimeT(int64_t tt) {
  // Zero becomes the null time, so this does not yield UnixEpoch().
  if (tt == 0) return Time();
  if (tt == kInt64Max) return Max();
  return FromScaledInteger(tt, kMicrosecondsPerSecond);
}

int64_t Time::ToTimeT() const {
  if (is_null()) return 0;
  if (is_max()) return kInt64Max;
  // Counts within the offset of the maximum are logged and reported as the maximum.
  if (kInt64Max - kTimeTToMicrosecondsOffset <= us_) {
    QUIC_LOG(WARNING) << "Overflow when converting base::Time with internal "
                      << "value " << us_ << " to time_t.";
    return kInt64Max;
  }
  // The fraction is cut: 2500000 microseconds after 1970 give 2.
  return (us_ - kTimeTToMicrosecondsOffset) / kMicrosecondsPerSecond;
}

Time Time::FromDoubleT(double dt) {
  if (dt == 0 || std::isnan(dt)) return Time();
  return FromDoubleMicros(dt * kMicrosecondsPerSecond);
}

double Time::ToDoubleT() const {
  if (is_null()) return 0;
  if (is_max()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(us_ - kTimeTToMicrosecondsOffset) / kMicrosecondsPerSecond;
}

Time Time::FromTimeSpec(const timespec& ts) {
  // Two seconds and 500000000 nanoseconds become 2.5. A zero timespec becomes the null time
  // through FromDoubleT.
  return FromDoubleT(ts.tv_nsec / 1e9 + static_cast<double>(ts.tv_sec));
}

Time Time::FromJsTime(double ms_since_epoch) {
  // Unlike FromDoubleT there is no test for zero, so 0 is 1970 and not null.
  return FromDoubleMicros(ms_since_epoch * kMicrosecondsPerMillisecond);
}

double Time::ToJsTime() const {
  if (is_null()) return 0;
  if (is_max()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(us_ - kTimeTToMicrosecondsOffset) / kMicrosecondsPerMillisecond;
}

Time Time::FromJavaTime(int64_t ms_since_epoch) {
  // Zero is 1970 here too; 1500 becomes 1500000 microseconds plus the offset.
  return FromScaledInteger(ms_since_epoch, kMicrosecondsPerMillisecond);
}

int64_t Time::ToJavaTime() const {
  if (is_null()) return 0;
  if (is_max()) return kInt64Max;
  return (us_ - kTimeTToMicrosecondsOffset) / kMicrosecondsPerMillisecond;
}

void Time::Explode(bool is_local, Exploded* exploded) const {
  int64_t micro = us_ % kMicrosecondsPerSecond;
  // The remainder of a negative count is negative; adding a second makes the split round down. For
  // us_ = -1 it becomes 999999, and the whole seconds go one lower.
  if (micro < 0) micro += kMicrosecondsPerSecond;
  // With the fraction removed and an offset of whole seconds, this division is exact. One
  // microsecond before 1970 gives -1, which is 23:59:59.
  int64_t seconds = (us_ - micro - kTimeTToMicrosecondsOffset) / kMicrosecondsPerSecond;
  time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  if (is_local)
    localtime_r(&t, &parts);
  else
    gmtime_r(&t, &parts);
  // struct tm counts years from 1900 and months from 0.
  exploded->year = parts.tm_year + 1900;
  exploded->month = parts.tm_mon + 1;
  exploded->day_of_week = parts.tm_wday;
  exploded->day_of_month = parts.tm_mday;
  exploded->hour = parts.tm_hour;
  exploded->minute = parts.tm_min;
  exploded->second = parts.tm_sec;
  exploded->millisecond = static_cast<int>(micro / kMicrosecondsPerMillisecond);
}

// day_of_week is not compared, as the date already determines it.
bool Time::ExplodedMostlyEquals(const Exploded& lhs, const Exploded& rhs) {
  return lhs.year == rhs.year && lhs.month == rhs.month && lhs.day_of_month == rhs.day_of_month &&
         lhs.hour == rhs.hour && lhs.minute == rhs.minute && lhs.second == rhs.second &&
         lhs.millisecond == rhs.millisecond;
}

bool Time::Exploded::HasValidValues() const {
  auto in = [](int v, unsigned lo, unsigned hi) {
    // As unsigned, a negative field becomes a huge number and fails the upper bound.
    return static_cast<unsigned>(v) >= lo && static_cast<unsigned>(v) <= hi;
  };
  // Fields are checked one by one and not against each other, so 31 February passes.
  return in(month, 1, 12) && in(day_of_week, 0, 6) && in(day_of_month, 1, 31) && in(hour, 0, 23) &&
         in(minute, 0, 59) && in(second, 0, 60) && in(millisecond, 0, 999);
}

TimeTicks TimeTicks::Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Joins seconds and nanoseconds in 64 unsigned bits before the division to microseconds.
  return FromMachAbsoluteTime(static_cast<uint64_t>(ts.tv_sec) * 1000000000u +
                              static_cast<uint64_t>(ts.tv_nsec));
}

TimeTicks TimeTicks::FromMachAbsoluteTime(uint64_t mach_absolute_time) {
  // CLOCK_MONOTONIC's timebase is 1/1; any u64 reading over 1000 fits int64_t.
  return TimeTicks(static_cast<int64_t>(mach_absolute_time / 1000));
}

TimeTicks TimeTicks::SnappedToNextTick(TimeTicks tick_phase, TimeDelta tick_interval) const {
  // The remainder takes the sign of the dividend. From 10 with phase 3 and interval 5 it is -7 % 5
  // = -2.
  int64_t offset = (tick_phase.us_ - us_) % tick_interval.ToInternalValue();
  // An earlier phase leaves the offset pointing at the tick behind, so one interval is added: -2 +
  // 5 = 3, giving 13. A zero offset means the instant is on a tick and stays.
  if (offset != 0 && tick_phase < *this) {
    offset = time_internal::SaturatedAdd(TimeDelta::FromMicroseconds(offset),
                                         tick_interval.ToInternalValue());
  }
  return *this + TimeDelta::FromMicroseconds(offset);
}

ThreadTicks ThreadTicks::Now() { return ThreadTicks(ClockMicros(CLOCK_THREAD_CPUTIME_ID)); }

std::ostream& operator<<(std::ostream& os, TimeDelta time_delta) {
  // Printed as fractional seconds, so 1500000 microseconds read "1.5 s" and the maximum prints as
  // infinity.
  return os << time_delta.InSecondsF() << " s";
}
std::ostream& operator<<(std::ostream& os, TimeTicks time_ticks) {
  return os << time_ticks.ToInternalValue() << " bogo-microseconds";
}
std::ostream& operator<<(std::ostream& os, ThreadTicks thread_ticks) {
  return os << thread_ticks.ToInternalValue() << " bogo-thread-microseconds";
}

}  // namespace base
