// A bandwidth in bits per second, with the conversions congestion control needs.
#ifndef QUIC_CORE_CONGESTION_CONTROL_QUIC_BANDWIDTH_H_
#define QUIC_CORE_CONGESTION_CONTROL_QUIC_BANDWIDTH_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

// Defines a small value type for rates, with factories for the usual units, integer conversions
// back, comparisons and scaling. Infinity is simply the largest int64_t, so it compares above
// every other rate but gets no special treatment in arithmetic. Multiplying by a gain gives
// another rate, while multiplying by a time span gives a byte count.
constexpr int64_t kQuicInfiniteBandwidth = INT64_MAX;

// Cheap to copy and passed by value; no method changes an existing object except assignment.
class QuicBandwidth {
 public:
  static QuicBandwidth Zero() { return QuicBandwidth(0); }
  static QuicBandwidth Infinite() { return QuicBandwidth(kQuicInfiniteBandwidth); }
  static QuicBandwidth FromBitsPerSecond(int64_t bits_per_second);
  static QuicBandwidth FromKBitsPerSecond(int64_t k_bits_per_second);
  static QuicBandwidth FromBytesPerSecond(int64_t bytes_per_second);
  static QuicBandwidth FromKBytesPerSecond(int64_t k_bytes_per_second);
  // `delta` must be positive.
  static QuicBandwidth FromBytesAndTimeDelta(QuicByteCount bytes, QuicTime::Delta delta);

  // A negative count is logged and taken as zero.
  explicit QuicBandwidth(int64_t bits_per_second);

  int64_t ToBitsPerSecond() const { return bits_per_second_; }
  // This and the next two getters drop the remainder: 12345 bits/s reads as 12 kbit/s, 1543
  // bytes/s and 1 kilobyte/s. Converting back can therefore give a smaller rate.
  int64_t ToKBitsPerSecond() const { return bits_per_second_ / 1000; }
  int64_t ToBytesPerSecond() const { return bits_per_second_ / 8; }
  int64_t ToKBytesPerSecond() const { return bits_per_second_ / 8000; }
  QuicByteCount ToBytesPerPeriod(QuicTime::Delta time_period) const;
  int64_t ToKBytesPerPeriod(QuicTime::Delta time_period) const;
  bool IsZero() const { return bits_per_second_ == 0; }
  // Time needed to send `bytes` at this rate; zero when the rate itself is zero.
  QuicTime::Delta TransferTime(QuicByteCount bytes) const;
  std::string ToDebugValue() const;

  friend bool operator==(QuicBandwidth a, QuicBandwidth b) {
    return a.bits_per_second_ == b.bits_per_second_;
  }
  // The remaining comparisons are built from == and <, so a change to those two carries over to
  // all of them.
  friend bool operator!=(QuicBandwidth a, QuicBandwidth b) { return !(a == b); }
  friend bool operator<(QuicBandwidth a, QuicBandwidth b) {
    return a.bits_per_second_ < b.bits_per_second_;
  }
  friend bool operator>(QuicBandwidth a, QuicBandwidth b) { return b < a; }
  friend bool operator<=(QuicBandwidth a, QuicBandwidth b) { return !(b < a); }
  friend bool operator>=(QuicBandwidth a, QuicBandwidth b) { return !(a < b); }

 private:
  // Not negative, since the constructor clamps; the casts to unsigned in the conversions rely on
  // this.
  int64_t bits_per_second_;
};

// Gains are single precision; the product is rounded to the nearest bit per second.
QuicBandwidth operator*(QuicBandwidth bandwidth, float gain);
// Forwards to the other order of operands so both round alike.
inline QuicBandwidth operator*(float gain, QuicBandwidth bandwidth) { return bandwidth * gain; }
// The bytes transferred at `bandwidth` over `delta`.
inline QuicByteCount operator*(QuicBandwidth bandwidth, QuicTime::Delta delta) {
  return bandwidth.ToBytesPerPeriod(delta);
}

std::ostream& operator<<(std::ostream& output, QuicBandwidth bandwidth);

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_QUIC_BANDWIDTH_H_
