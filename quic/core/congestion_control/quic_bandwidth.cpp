/*
 * Implements construction, conversion and printing for a rate stored as whole bits per second. The
 * factories scale their unit to bits and go through the one constructor, which rules out negative
 * values. The conversions work in integers, multiplying before dividing to keep precision and
 * dropping the remainder.
 */
#include "quic/core/congestion_control/quic_bandwidth.h"

#include <cinttypes>
#include <cmath>

#include "quic/base/logging.h"
#include "quic/base/string_printf.h"

namespace net {

namespace {
constexpr int64_t kNumMicrosPerSecond = 1000000;
}  // namespace

// The clamp sits in the initializer so the stored value is valid even if execution continues past
// the log statement.
QuicBandwidth::QuicBandwidth(int64_t bits_per_second)
    : bits_per_second_(bits_per_second >= 0 ? bits_per_second : 0) {
  if (bits_per_second < 0) {
    QUIC_LOG(FATAL) << "Can't set negative bandwidth " << bits_per_second;
  }
}

QuicBandwidth QuicBandwidth::FromBitsPerSecond(int64_t bits_per_second) {
  return QuicBandwidth(bits_per_second);
}

QuicBandwidth QuicBandwidth::FromKBitsPerSecond(int64_t k_bits_per_second) {
  // This check and those in the next factories bound the argument so that the multiplication stays
  // within int64_t.
  QUIC_DCHECK(k_bits_per_second < kQuicInfiniteBandwidth / 1000);
  return QuicBandwidth(k_bits_per_second * 1000);
}

QuicBandwidth QuicBandwidth::FromBytesPerSecond(int64_t bytes_per_second) {
  QUIC_DCHECK(bytes_per_second < kQuicInfiniteBandwidth / 8);
  return QuicBandwidth(bytes_per_second * 8);
}

QuicBandwidth QuicBandwidth::FromKBytesPerSecond(int64_t k_bytes_per_second) {
  QUIC_DCHECK(k_bytes_per_second < kQuicInfiniteBandwidth / 8000);
  return QuicBandwidth(k_bytes_per_second * 8000);
}

QuicBandwidth QuicBandwidth::FromBytesAndTimeDelta(QuicByteCount bytes, QuicTime::Delta delta) {
  // Bounds the product of bytes, 8 and a million, which covers both multiplications below.
  QUIC_DCHECK_LT(bytes, static_cast<uint64_t>(kQuicInfiniteBandwidth / (8 * kNumMicrosPerSecond)));
  int64_t micros = delta.ToMicroseconds();
  if (micros <= 0) {
    // Every caller passes a positive span; a zero one would divide by zero.
    QUIC_LOG(FATAL) << "Bandwidth over a non-positive time span: " << micros;
    return Infinite();
  }
  // The rate is cut to whole bytes per second before conversion to bits, so the result is a
  // multiple of 8. 1000 bytes in 3000 us give 333333 bytes/s, hence 2666664 bits/s.
  int64_t bytes_per_second =
      static_cast<int64_t>((bytes * kNumMicrosPerSecond) / static_cast<uint64_t>(micros));
  return QuicBandwidth(bytes_per_second * 8);
}

// 8 Mbit/s is 1000000 bytes/s, so a period of 1500 us yields 1500 bytes.
QuicByteCount QuicBandwidth::ToBytesPerPeriod(QuicTime::Delta time_period) const {
  return static_cast<QuicByteCount>(ToBytesPerSecond()) *
         static_cast<QuicByteCount>(time_period.ToMicroseconds()) / kNumMicrosPerSecond;
}

// Starts from whole kilobytes per second, so a rate below 8000 bits/s yields zero however long the
// period.
int64_t QuicBandwidth::ToKBytesPerPeriod(QuicTime::Delta time_period) const {
  return static_cast<int64_t>(static_cast<uint64_t>(ToKBytesPerSecond()) *
                              static_cast<uint64_t>(time_period.ToMicroseconds()) /
                              kNumMicrosPerSecond);
}

QuicTime::Delta QuicBandwidth::TransferTime(QuicByteCount bytes) const {
  // Avoids dividing by zero. The result is no time at all rather than an endless one, so a pacer
  // given a zero rate adds no spacing.
  if (bits_per_second_ == 0) return QuicTime::Delta::Zero();
  // Rounded down to whole microseconds: 1460 bytes at 10 Mbit/s take 1168 us, and an infinite rate
  // gives zero for ordinary packet sizes.
  return QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(
      bytes * 8 * kNumMicrosPerSecond / static_cast<uint64_t>(bits_per_second_)));
}

std::string QuicBandwidth::ToDebugValue() const {
  // Below 10 kilobytes per second the exact integers are printed without a unit prefix.
  if (bits_per_second_ < 80000) {
    return base::StringPrintf("%" PRId64 " bits/s (%" PRId64 " bytes/s)", bits_per_second_,
                              bits_per_second_ / 8);
  }
  double divisor;
  char unit;
  // The limits are set by the byte rate: 8 Mbit/s is one megabyte per second. So 4000000 bits/s
  // prints as "4000.00 kbits/s (500.00 kbytes/s)", not as megabits.
  if (bits_per_second_ < 8 * 1000 * 1000) {
    divisor = 1e3;
    unit = 'k';
  } else if (bits_per_second_ < INT64_C(8) * 1000 * 1000 * 1000) {
    divisor = 1e6;
    unit = 'M';
  } else {
    divisor = 1e9;
    unit = 'G';
  }
  double bits_per_second_with_unit = bits_per_second_ / divisor;
  double bytes_per_second_with_unit = bits_per_second_with_unit / 8;
  return base::StringPrintf("%.2f %cbits/s (%.2f %cbytes/s)", bits_per_second_with_unit, unit,
                            bytes_per_second_with_unit, unit);
}

QuicBandwidth operator*(QuicBandwidth bandwidth, float gain) {
  float product = static_cast<float>(bandwidth.ToBitsPerSecond()) * gain;
  return QuicBandwidth(static_cast<int64_t>(std::llround(product)));
}

std::ostream& operator<<(std::ostream& output, QuicBandwidth bandwidth) {
  return output << bandwidth.ToDebugValue();
}

}  // namespace net
