/*
 * Checks how connection statistics become text and how a loss ratio becomes a quality level. A
 * table of values around the unit changes fixes the rate and byte formats; the record tests then
 * fill whole records by hand and compare strings that reuse those formats. No thread, clock or
 * socket is involved.
 */
#include "livenet/p2p/connection_info.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cricket {
namespace {

TEST(ConnectionTextsTest, RatesAndBytes) {
  struct {
    // One value in bytes feeds both texts, the rate showing eight times as many bits. A unit gives
    // way only above 1000, not at it: 125 makes 1000 bits and stays 1000bps, 126 makes 1008 and
    // becomes 1.01Kbps.
    uint64_t value;
    const char* rate;
    const char* bytes;
  } cases[] = {
      {0, "0bps", "0B"},
      {125, "1000bps", "125B"},
      {126, "1.01Kbps", "126B"},
      {1000, "8.00Kbps", "1000B"},
      {1001, "8.01Kbps", "1.00KB"},
      {125000, "1000.00Kbps", "125.00KB"},
      {125001, "1.00Mbps", "125.00KB"},
      {1000000, "8.00Mbps", "1000.00KB"},
      {1500000, "12.00Mbps", "1.50MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BitRateText(c.value), c.rate) << c.value;
    EXPECT_EQ(ByteText(c.value), c.bytes) << c.value;
  }
  // A fractional rate is rounded to whole bytes before the factor of eight: 125.4 becomes 125 and
  // 1000 bits. Multiplying first would give 1003.2 and the text 1.00Kbps.
  EXPECT_EQ(BitRateText(125.4), "1000bps");
  EXPECT_EQ(BitRateText(125.6), "1.01Kbps");
}

TEST(ConnectionTextsTest, QualityThresholds) {
  struct {
    // A lower bound belongs to its level, so 0.1 is already moderate, while disconnected takes
    // exactly 1.0. NaN compares false with everything, so its row also fixes the fallback.
    float loss;
    TransportQuality quality;
  } cases[] = {{0.0f, TRANSPORT_QUALITY_GREAT},     {-0.5f, TRANSPORT_QUALITY_GREAT},
               {NAN, TRANSPORT_QUALITY_GREAT},      {0.05f, TRANSPORT_QUALITY_GOOD},
               {0.1f, TRANSPORT_QUALITY_MODERATE},  {0.19f, TRANSPORT_QUALITY_MODERATE},
               {0.2f, TRANSPORT_QUALITY_POOR},      {0.99f, TRANSPORT_QUALITY_POOR},
               {1.0f, TRANSPORT_QUALITY_DISCONNECTED}, {1.5f, TRANSPORT_QUALITY_POOR}};
  for (const auto& c : cases) {
    EXPECT_EQ(TransportQualityFromLost(c.loss), c.quality) << c.loss;
  }
  EXPECT_STREQ(TransportQualityToString(TRANSPORT_QUALITY_MODERATE), "moderate");
  EXPECT_STREQ(TransportQualityToString(9), "unknown");
}

TEST(ConnectionTextsTest, RecordTexts) {
  ConnectionInfo baseline;
  baseline.sent_total_bytes = 5000;
  baseline.sent_total_packets = 4;
  baseline.recv_total_bytes = 100;
  // Starting as a copy makes the totals equal to the baseline's. toString prints totals relative
  // to the baseline, hence 0B here, while toLongTermString prints them whole: 5000 + 1495000 bytes
  // read 1.50MB.
  ConnectionInfo info = baseline;
  info.rtt = 42;
  info.send_lost_rate = 3;
  info.sent_bytes_second = 125001;
  info.recv_bytes_second = 126;
  // Right after the snapshot: no totals, the rates as they are.
  EXPECT_EQ(info.toString(baseline),
            "ConnectionInfo[rtt:42ms send_lost_rate:3% sent_bytes_second:1.00Mbps "
            "sent_total_bytes:0B sent_total_packets:0 sent_discarded_packets:0 "
            "recv_lost_rate:NaN recv_bytes_second:1.01Kbps recv_total_bytes:0B]");
  info.sent_total_bytes += 1495000;
  info.sent_total_packets += 1000;
  EXPECT_EQ(info.toLongTermString(),
            "ConnectionInfo[rtt:42ms send_lost_rate:3% sent_total_bytes:1.50MB "
            "sent_total_packets:1004 sent_discarded_packets:0 recv_lost_rate:NaN "
            "recv_total_bytes:100B]");
  EXPECT_EQ(ConnectionInfo().spare_int_a, -1);
  EXPECT_FLOAT_EQ(ConnectionInfo().spare_float, -1.0f);
}

TEST(ConnectionTextsTest, LossRecords) {
  PingLostHistogram::PingGroup group;
  EXPECT_EQ(group.toString(), "<0.00% 0:0>");
  group.pings = 8;
  group.received = 7;
  EXPECT_EQ(group.toString(), "<12.50% 7:8>");
  group.received = 9;  // more answers than pings: no loss
  EXPECT_EQ(group.loss(), 0);

  PingLostHistogram histogram;
  for (int i = 0; i < 12; ++i) {
    PingLostHistogram::PingGroup g;
    g.pings = 10;
    g.received = i % 2 ? 10 : 9;
    histogram.groups.push_back(g);
  }
  const std::string text = histogram.toString();
  EXPECT_EQ(text.rfind("pinglost[groups:12 ", 0), 0u);
  size_t groups = 0;
  // Each group text opens with one '<'. The two sums are fields of their own that pushing groups
  // does not fill, so they print 0:0.
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) ++groups;
  EXPECT_EQ(groups, 12u);  // ten groups, then short and long term
  EXPECT_NE(text.find(" short term:<0.00% 0:0> long term:<0.00% 0:0>]"), std::string::npos);

  FeedbackLostHistogram lost;
  lost.lost_percent = 5;
  lost.samples = 20;
  EXPECT_EQ(lost.toString(), "lost[5% samples:20]");
}

}  // namespace
}  // namespace cricket
