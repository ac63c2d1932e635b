// Time types of the base layer: all plain signed 64-bit microsecond counts.
#ifndef QUIC_BASE_TIME_H_
#define QUIC_BASE_TIME_H_

#include <time.h>

#include <cstdint>
#include <iosfwd>
#include <limits>

namespace base {

// Declared ahead because the helpers below take it by value, while its own inline operators call
// them.
class TimeDelta;

namespace time_internal {
// Both helpers clamp an overflowing result to INT64_MAX or -INT64_MAX.
int64_t SaturatedAdd(TimeDelta delta, int64_t value);
int64_t SaturatedSub(TimeDelta delta, int64_t value);
}  // namespace time_internal

constexpr int64_t kMicrosecondsPerMillisecond = 1000;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kMicrosecondsPerMinute = 60000000;
// Too large for 32 bits, as is the day count below, so arithmetic with these must stay in int64_t.
constexpr int64_t kMicrosecondsPerHour = 3600000000;
constexpr int64_t kMicrosecondsPerDay = 86400000000;
constexpr int64_t kNanosecondsPerMicrosecond = 1000;
// Seconds from 1970-01-01 to 2001-01-01, the epoch of absolute time values.
constexpr double kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

// A signed length of time. INT64_MAX is kept as the "maximum" marker, which the unit conversions
// map to the largest value or infinity of their result type.
class TimeDelta {
 public:
  constexpr TimeDelta() : delta_(0) {}
  static constexpr TimeDelta FromMicroseconds(int64_t us) { return TimeDelta(us); }
  static constexpr TimeDelta FromInternalValue(int64_t v) { return TimeDelta(v); }
  static constexpr TimeDelta Max() { return TimeDelta(std::numeric_limits<int64_t>::max()); }
  bool is_max() const { return delta_ == std::numeric_limits<int64_t>::max(); }
  int64_t ToInternalValue() const { return delta_; }

  // The integer forms cut toward zero, apart from InMillisecondsRoundedUp.
  int InDays() const;
  int InHours() const;
  int InMinutes() const;
  // The maximum becomes infinity in the two floating-point forms.
  double InSecondsF() const;
  int64_t InSeconds() const;
  double InMillisecondsF() const;
  int64_t InMilliseconds() const;
  int64_t InMillisecondsRoundedUp() const;
  int64_t InMicroseconds() const { return delta_; }
  int64_t InNanoseconds() const;

  // Overflow lands on Max(), so is_max() holds for it. The marker does not stick, though: Max()
  // plus -5 microseconds is an ordinary span again.
  TimeDelta operator+(TimeDelta other) const {
    return TimeDelta(time_internal::SaturatedAdd(*this, other.delta_));
  }
  TimeDelta operator-(TimeDelta other) const {
    return TimeDelta(time_internal::SaturatedSub(*this, other.delta_));
  }
  bool operator==(TimeDelta o) const { return delta_ == o.delta_; }
  bool operator!=(TimeDelta o) const { return delta_ != o.delta_; }
  bool operator<(TimeDelta o) const { return delta_ < o.delta_; }
  bool operator<=(TimeDelta o) const { return delta_ <= o.delta_; }
  bool operator>(TimeDelta o) const { return delta_ > o.delta_; }
  bool operator>=(TimeDelta o) const { return delta_ >= o.delta_; }

 private:
  // Private and explicit, so a bare number cannot pass for a duration; callers go through a named
  // factory.
  explicit constexpr TimeDelta(int64_t delta_us) : delta_(delta_us) {}
  int64_t delta_;
};

// Wall-clock instant, microseconds since 1601-01-01 UTC; 0 is the null time and
// INT64_MAX the maximum time.
class Time {
 public:
  // Microseconds from 1601 to 1970: 134774 days of 86400 seconds. Add it to a 1970-based count to
  // get us_, subtract it to go back.
  static constexpr int64_t kTimeTToMicrosecondsOffset = 11644473600000000LL;

  // Calendar fields as people write them: month and day_of_month start at 1, while day_of_week
  // starts at 0 for Sunday.
  struct Exploded {
    int year;
    int month;
    int day_of_week;
    int day_of_month;
    int hour;
    int minute;
    int second;
    int millisecond;
    bool HasValidValues() const;
  };

  constexpr Time() : us_(0) {}
  static Time Now();
  static Time NowFromSystemTime() { return Now(); }
  // Not the null time: its count is the offset, so is_null() is false.
  static constexpr Time UnixEpoch() { return Time(kTimeTToMicrosecondsOffset); }
  static constexpr Time Max() { return Time(std::numeric_limits<int64_t>::max()); }
  // Takes a count since 1601 as it stands, without shift or range check.
  static constexpr Time FromInternalValue(int64_t v) { return Time(v); }

  // Zero means the null time in the first four of these factories, but 1970 in FromJsTime and
  // FromJavaTime.
  static Time FromCFAbsoluteTime(double t);
  static Time FromTimeT(int64_t tt);
  static Time FromDoubleT(double dt);
  static Time FromTimeSpec(const timespec& ts);
  static Time FromJsTime(double ms_since_epoch);
  static Time FromJavaTime(int64_t ms_since_epoch);

  // These five return 0 for the null time. For the four forms counted from 1970, that is also the
  // result for 1970 itself, so the two cannot be told apart afterwards.
  double ToCFAbsoluteTime() const;
  int64_t ToTimeT() const;
  double ToDoubleT() const;
  double ToJsTime() const;
  int64_t ToJavaTime() const;

  // Writes through exploded without a null check. The null time is not special here and is broken
  // down as 1601.
  void Explode(bool is_local, Exploded* exploded) const;
  void UTCExplode(Exploded* exploded) const { Explode(false, exploded); }
  void LocalExplode(Exploded* exploded) const { Explode(true, exploded); }
  static bool ExplodedMostlyEquals(const Exploded& lhs, const Exploded& rhs);

  bool is_null() const { return us_ == 0; }
  bool is_max() const { return us_ == std::numeric_limits<int64_t>::max(); }
  int64_t ToInternalValue() const { return us_; }

  // A sum past the end becomes Max() instead of wrapping to an early date.
  Time operator+(TimeDelta d) const { return Time(time_internal::SaturatedAdd(d, us_)); }
  // us_ - d, saturated: negating d - us_ would overflow when that is INT64_MIN.
  Time operator-(TimeDelta d) const {
    return Time(time_internal::SaturatedSub(TimeDelta::FromMicroseconds(us_), d.ToInternalValue()));
  }
  // Plain subtraction without saturation, so the difference between the two instants must fit
  // int64_t.
  TimeDelta operator-(Time other) const { return TimeDelta::FromMicroseconds(us_ - other.us_); }
  bool operator==(Time o) const { return us_ == o.us_; }
  bool operator!=(Time o) const { return us_ != o.us_; }
  bool operator<(Time o) const { return us_ < o.us_; }
  bool operator<=(Time o) const { return us_ <= o.us_; }
  bool operator>(Time o) const { return us_ > o.us_; }
  bool operator>=(Time o) const { return us_ >= o.us_; }

 private:
  explicit constexpr Time(int64_t us) : us_(us) {}
  int64_t us_;
};

// Monotonic instant in microseconds (CLOCK_MONOTONIC).
class TimeTicks {
 public:
  constexpr TimeTicks() : us_(0) {}
  static TimeTicks Now();
  // A raw reading of the monotonic clock in its own units (nanoseconds here,
  // a timebase of 1/1), whole microseconds first so the product cannot overflow.
  static TimeTicks FromMachAbsoluteTime(uint64_t mach_absolute_time);
  // The count has no calendar meaning; compare it with other readings of the same clock.
  static constexpr TimeTicks FromInternalValue(int64_t v) { return TimeTicks(v); }
  static bool IsHighResolution() { return true; }
  static bool IsConsistentAcrossProcesses() { return true; }
  // 3: the Mach absolute-time clock, for which CLOCK_MONOTONIC stands in.
  static int GetClock() { return 3; }
  int64_t ToInternalValue() const { return us_; }
  bool is_null() const { return us_ == 0; }

  // Returns this instant if it lies on a tick, otherwise the next one; ticks are tick_phase plus
  // multiples of tick_interval. tick_interval must not be zero, since it is used as a divisor.
  TimeTicks SnappedToNextTick(TimeTicks tick_phase, TimeDelta tick_interval) const;

  TimeTicks operator+(TimeDelta d) const { return TimeTicks(time_internal::SaturatedAdd(d, us_)); }
  TimeTicks operator-(TimeDelta d) const {
    return TimeTicks(
        time_internal::SaturatedSub(TimeDelta::FromMicroseconds(us_), d.ToInternalValue()));
  }
  // As with Time, the difference is not saturated.
  TimeDelta operator-(TimeTicks other) const {
    return TimeDelta::FromMicroseconds(us_ - other.us_);
  }
  bool operator==(TimeTicks o) const { return us_ == o.us_; }
  bool operator!=(TimeTicks o) const { return us_ != o.us_; }
  bool operator<(TimeTicks o) const { return us_ < o.us_; }
  bool operator<=(TimeTicks o) const { return us_ <= o.us_; }
  bool operator>(TimeTicks o) const { return us_ > o.us_; }
  bool operator>=(TimeTicks o) const { return us_ >= o.us_; }

 private:
  explicit constexpr TimeTicks(int64_t us) : us_(us) {}
  int64_t us_;
};

// CPU time consumed by the calling thread, in microseconds.
class ThreadTicks {
 public:
  constexpr ThreadTicks() : us_(0) {}
  // The reading belongs to the thread that calls it, so readings from two threads have no common
  // origin.
  static ThreadTicks Now();
  static constexpr ThreadTicks FromInternalValue(int64_t v) { return ThreadTicks(v); }
  int64_t ToInternalValue() const { return us_; }

 private:
  explicit constexpr ThreadTicks(int64_t us) : us_(us) {}
  int64_t us_;
};

// These print a span in seconds, but the two instant types as raw microsecond counts.
std::ostream& operator<<(std::ostream& os, TimeDelta time_delta);
std::ostream& operator<<(std::ostream& os, TimeTicks time_ticks);
std::ostream& operator<<(std::ostream& os, ThreadTicks thread_ticks);

}  // namespace base

#endif  // QUIC_BASE_TIME_H_
