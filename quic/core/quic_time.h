// Points in time, time spans and wall-clock time of the transport, in microseconds.
#ifndef QUIC_CORE_QUIC_TIME_H_
#define QUIC_CORE_QUIC_TIME_H_

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace net {

// A point on a clock's own scale, held as one signed count. The types keep points and spans apart:
// a point minus a point is a Delta, a point plus or minus a Delta is a point, and two points
// cannot be added.
class QuicTime {
 public:
  // A signed span, so subtracting a later time from an earlier one gives a negative value.
  class Delta {
   public:
    constexpr Delta() : time_offset_(0) {}
    static constexpr Delta Zero() { return Delta(0); }
    static constexpr Delta Infinite() { return Delta(kQuicInfiniteTimeUs); }
    // The factors are applied without a range check, so secs must stay within what a signed 64-bit
    // count of microseconds can hold.
    static constexpr Delta FromSeconds(int64_t secs) { return Delta(secs * 1000 * 1000); }
    static constexpr Delta FromMilliseconds(int64_t ms) { return Delta(ms * 1000); }
    static constexpr Delta FromMicroseconds(int64_t us) { return Delta(us); }

    // Conversions to coarser units truncate toward zero: 1,999,999 microseconds are 1 second, and
    // -1,500 are -1 millisecond.
    constexpr int64_t ToSeconds() const { return time_offset_ / 1000 / 1000; }
    constexpr int64_t ToMilliseconds() const { return time_offset_ / 1000; }
    constexpr int64_t ToMicroseconds() const { return time_offset_; }
    constexpr bool IsZero() const { return time_offset_ == 0; }
    constexpr bool IsInfinite() const { return time_offset_ == kQuicInfiniteTimeUs; }
    std::string ToDebugValue() const;

    friend constexpr bool operator==(Delta a, Delta b) { return a.time_offset_ == b.time_offset_; }
    friend constexpr bool operator!=(Delta a, Delta b) { return a.time_offset_ != b.time_offset_; }
    friend constexpr bool operator<(Delta a, Delta b) { return a.time_offset_ < b.time_offset_; }
    friend constexpr bool operator>(Delta a, Delta b) { return a.time_offset_ > b.time_offset_; }
    friend constexpr bool operator<=(Delta a, Delta b) { return a.time_offset_ <= b.time_offset_; }
    friend constexpr bool operator>=(Delta a, Delta b) { return a.time_offset_ >= b.time_offset_; }
    // Infinity is an ordinary number to the arithmetic operators, so test IsInfinite first: adding
    // even 1 to Infinite() leaves the signed range, and subtracting a positive span from it gives
    // a finite value.
    friend constexpr Delta operator+(Delta a, Delta b) {
      return Delta(a.time_offset_ + b.time_offset_);
    }
    friend constexpr Delta operator-(Delta a, Delta b) {
      return Delta(a.time_offset_ - b.time_offset_);
    }
    friend constexpr Delta operator*(Delta a, int i) { return Delta(a.time_offset_ * i); }
    // The product loses its fraction: 3 microseconds times 0.5 gives 1.
    friend Delta operator*(Delta a, double d) {
      return Delta(static_cast<int64_t>(static_cast<double>(a.time_offset_) * d));
    }

   private:
    friend class QuicTime;
    static constexpr int64_t kQuicInfiniteTimeUs = std::numeric_limits<int64_t>::max();
    // Private, so a bare integer has to go through a factory that names its unit.
    explicit constexpr Delta(int64_t time_offset) : time_offset_(time_offset) {}
    int64_t time_offset_;
  };

  static constexpr QuicTime Zero() { return QuicTime(0); }
  // Uses the same largest value as Delta::Infinite(), so no other time sorts after it.
  static constexpr QuicTime Infinite() { return QuicTime(Delta::Infinite().ToMicroseconds()); }
  constexpr QuicTime() : time_(0) {}
  constexpr int64_t ToDebuggingValue() const { return time_; }
  // Zero doubles as the unset value, which is also what the default constructor gives.
  constexpr bool IsInitialized() const { return time_ != 0; }

  friend constexpr bool operator==(QuicTime a, QuicTime b) { return a.time_ == b.time_; }
  friend constexpr bool operator!=(QuicTime a, QuicTime b) { return a.time_ != b.time_; }
  friend constexpr bool operator<(QuicTime a, QuicTime b) { return a.time_ < b.time_; }
  friend constexpr bool operator>(QuicTime a, QuicTime b) { return a.time_ > b.time_; }
  friend constexpr bool operator<=(QuicTime a, QuicTime b) { return a.time_ <= b.time_; }
  friend constexpr bool operator>=(QuicTime a, QuicTime b) { return a.time_ >= b.time_; }
  friend constexpr QuicTime operator+(QuicTime t, Delta d) {
    return QuicTime(t.time_ + d.ToMicroseconds());
  }
  friend constexpr QuicTime operator-(QuicTime t, Delta d) {
    return QuicTime(t.time_ - d.ToMicroseconds());
  }
  friend constexpr Delta operator-(QuicTime a, QuicTime b) {
    return Delta::FromMicroseconds(a.time_ - b.time_);
  }

 private:
  // The raw constructor is private, so other code gets its times from the clocks befriended here,
  // from Zero() and Infinite(), or by arithmetic on existing times.
  friend class QuicClock;
  friend class QuicEpollClock;
  explicit constexpr QuicTime(int64_t time) : time_(time) {}
  int64_t time_;
};

// Wall-clock time as microseconds since the UNIX epoch.
class QuicWallTime {
 public:
  static constexpr QuicWallTime FromUNIXSeconds(uint64_t seconds) {
    return QuicWallTime(seconds * 1000000);
  }
  static constexpr QuicWallTime FromUNIXMicroseconds(uint64_t microseconds) {
    return QuicWallTime(microseconds);
  }
  static constexpr QuicWallTime Zero() { return QuicWallTime(0); }

  uint64_t ToUNIXSeconds() const { return microseconds_ / 1000000; }
  uint64_t ToUNIXMicroseconds() const { return microseconds_; }
  bool IsAfter(QuicWallTime other) const { return microseconds_ > other.microseconds_; }
  bool IsBefore(QuicWallTime other) const { return microseconds_ < other.microseconds_; }
  bool IsZero() const { return microseconds_ == 0; }
  // The result is the same whichever of the two times is later.
  QuicTime::Delta AbsoluteDifference(QuicWallTime other) const;
  QuicWallTime Add(QuicTime::Delta delta) const;
  QuicWallTime Subtract(QuicTime::Delta delta) const;

 private:
  explicit constexpr QuicWallTime(uint64_t microseconds) : microseconds_(microseconds) {}
  uint64_t microseconds_;
};

// Prints the raw count without a unit, unlike the Delta overload, which adds s, ms or us.
std::ostream& operator<<(std::ostream& output, QuicTime t);
std::ostream& operator<<(std::ostream& output, QuicTime::Delta delta);

}  // namespace net

#endif  // QUIC_CORE_QUIC_TIME_H_
