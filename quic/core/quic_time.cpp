/*
 * Formats times and spans, and does wall-clock arithmetic that stops at the ends of its range.
 * Wall-clock values are unsigned and a Delta is signed, so results are computed in unsigned 64-bit
 * math and checked before use.
 */
#include "quic/core/quic_time.h"

#include <cstdlib>

#include "quic/base/string_printf.h"

namespace net {

std::string QuicTime::Delta::ToDebugValue() const {
  const int64_t one_ms = 1000;
  const int64_t one_s = 1000 * one_ms;
  int64_t absolute_value = std::llabs(time_offset_);
  // The comparison is strict and the division must be exact: 2,000,000 prints as 2s, 1,000,000 as
  // 1000ms and 1,500 as 1500us.
  if (absolute_value > one_s && absolute_value % one_s == 0) {
    return base::StringPrintf("%llds", static_cast<long long>(time_offset_ / one_s));
  }
  if (absolute_value > one_ms && absolute_value % one_ms == 0) {
    return base::StringPrintf("%lldms", static_cast<long long>(time_offset_ / one_ms));
  }
  return base::StringPrintf("%lldus", static_cast<long long>(time_offset_));
}

QuicTime::Delta QuicWallTime::AbsoluteDifference(QuicWallTime other) const {
  uint64_t d = microseconds_ > other.microseconds_ ? microseconds_ - other.microseconds_
                                                   : other.microseconds_ - microseconds_;
  // Larger distances become the biggest Delta, the value IsInfinite tests for.
  if (d > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    d = std::numeric_limits<int64_t>::max();
  return QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(d));
}

QuicWallTime QuicWallTime::Add(QuicTime::Delta delta) const {
  uint64_t microseconds = microseconds_ + static_cast<uint64_t>(delta.ToMicroseconds());
  // An unsigned sum that wraps is smaller than where it began, which is how overflow is noticed.
  if (microseconds < microseconds_) microseconds = std::numeric_limits<uint64_t>::max();
  return QuicWallTime(microseconds);
}

QuicWallTime QuicWallTime::Subtract(QuicTime::Delta delta) const {
  uint64_t microseconds = microseconds_ - static_cast<uint64_t>(delta.ToMicroseconds());
  // Taking 5 from 3 wraps to a number larger than 3, and the result becomes zero.
  if (microseconds > microseconds_) microseconds = 0;
  return QuicWallTime(microseconds);
}

std::ostream& operator<<(std::ostream& output, QuicTime t) {
  return output << t.ToDebuggingValue();
}
std::ostream& operator<<(std::ostream& output, QuicTime::Delta delta) {
  return output << delta.ToDebugValue();
}

}  // namespace net
