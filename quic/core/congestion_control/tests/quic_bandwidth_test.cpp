/*
 * Checks the arithmetic of QuicBandwidth: conversions between units of rate, bytes over a span of
 * time and back, and the text form with its change of units. Tables hold inputs beside expected
 * results, and a loop runs each row.
 */
#include "quic/core/congestion_control/quic_bandwidth.h"

#include <gtest/gtest.h>

namespace net {
namespace {

// Negative input becomes zero. 1000 bytes in 60000 us are 16666 whole bytes per second, and eight
// times that is 133328 bits, not the 133333 of an exact quotient.
TEST(QuicBandwidthTest, Conversions) {
  struct Case {
    QuicBandwidth bandwidth;
    int64_t bits;
  } cases[] = {
      {QuicBandwidth(-5), 0},
      {QuicBandwidth::FromBytesPerSecond(1250), 10000},
      {QuicBandwidth::FromKBitsPerSecond(3), 3000},
      {QuicBandwidth::FromKBytesPerSecond(2), 16000},
      {QuicBandwidth::FromBytesAndTimeDelta(1000, QuicTime::Delta::FromMicroseconds(60000)),
       133328},
      {QuicBandwidth::FromBytesAndTimeDelta(2000, QuicTime::Delta::FromMilliseconds(60)), 266664},
      {QuicBandwidth::FromBitsPerSecond(10000000) * 1.25f, 12500000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bits, c.bandwidth.ToBitsPerSecond());
  // 10007 bits are 1250.875 bytes, and the fraction is dropped.
  EXPECT_EQ(1250, QuicBandwidth::FromBitsPerSecond(10007).ToBytesPerSecond());
  EXPECT_EQ(62500u, QuicBandwidth::FromBitsPerSecond(10000000).ToBytesPerPeriod(
                        QuicTime::Delta::FromMicroseconds(50000)));
  EXPECT_EQ(QuicTime::Delta::Zero(), QuicBandwidth::Zero().TransferTime(1460));
  // 1460 bytes are 11680 bits, a hundredth of a second at this rate.
  EXPECT_EQ(QuicTime::Delta::FromMicroseconds(10000),
            QuicBandwidth::FromBitsPerSecond(1168000).TransferTime(1460));
}

// Every caller measures over a positive span; an empty one is not divided by.
TEST(QuicBandwidthTest, AnEmptySpanIsNotDividedBy) {
  EXPECT_EQ(QuicBandwidth::Infinite(),
            QuicBandwidth::FromBytesAndTimeDelta(1000, QuicTime::Delta::Zero()));
  EXPECT_EQ(QuicBandwidth::Infinite(),
            QuicBandwidth::FromBytesAndTimeDelta(1000, QuicTime::Delta::FromMicroseconds(-1)));
}

// 79999 bits stay in plain units, with 9999.875 bytes cut to 9999, while 100000 already changes to
// kbits.
TEST(QuicBandwidthTest, DebugValue) {
  struct Case {
    int64_t bits;
    const char* text;
  } cases[] = {
      {79999, "79999 bits/s (9999 bytes/s)"},
      {100000, "100.00 kbits/s (12.50 kbytes/s)"},
      {8000000, "8.00 Mbits/s (1.00 Mbytes/s)"},
      {8000000000, "8.00 Gbits/s (1.00 Gbytes/s)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, QuicBandwidth::FromBitsPerSecond(c.bits).ToDebugValue());
  }
}

}  // namespace
}  // namespace net
