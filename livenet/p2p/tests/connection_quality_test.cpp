/*
 * Checks the path from single pings to a quality level, and the rule for reporting feedback loss.
 * Sent pings are kept in an ordered record with a count of answers, that record is cut into loss
 * groups with the newest first, and the groups together with the previous level give the new
 * level. The feedback test feeds packed loss samples to a record that remembers what it last
 * reported. Times are passed in as plain numbers, so no clock is needed.
 */
#include "livenet/p2p/connection_quality.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace cricket {
namespace {

// Packs a sample as the record expects it, the sample count in the high 32 bits and the percentage
// in the low 32. The cast to unsigned keeps a negative percentage from spreading its sign over the
// count.
int64_t Lost(int32_t percent, int32_t samples) {
  return (int64_t{samples} << 32) | static_cast<uint32_t>(percent);
}

// Groups of (pings, received), newest first, with their sums.
PingLostHistogram Histogram(const std::vector<std::pair<int, int>>& groups) {
  PingLostHistogram h;
  for (const auto& [pings, received] : groups) {
    PingLostHistogram::PingGroup g;
    g.pings = pings;
    g.received = received;
    h.groups.push_back(g);
  }
  for (size_t i = 0; i < h.groups.size(); ++i) {
    // A group among the newest three counts in both sums, since the short term is the front part
    // of the long term.
    if (i < 3) {
      h.short_term.pings += h.groups[i].pings;
      h.short_term.received += h.groups[i].received;
    }
    if (i < 10) {
      h.long_term.pings += h.groups[i].pings;
      h.long_term.received += h.groups[i].received;
    }
  }
  return h;
}

TEST(SentPingTest, OrderAndRecord) {
  SentPingCmp less;
  EXPECT_TRUE(less({9, 100}, {1, 101}));          // time first
  EXPECT_TRUE(less({5, 100}, {6, 100}));
  EXPECT_TRUE(less({0xFFFFFFFFu, 100}, {0, 100}));  // serial order across the wrap
  EXPECT_FALSE(less({0, 100}, {0xFFFFFFFFu, 100}));
  EXPECT_TRUE(less({0, 100}, {0x80000000u, 100}));  // exactly half way: the smaller first
  EXPECT_FALSE(less({0x80000000u, 100}, {0, 100}));

  SentPings pings;
  RecordSentPing(pings, 1, 1000, 200);
  RecordSentPing(pings, 2, 1000 + 15200, 200);
  EXPECT_EQ(pings.size(), 2u);  // 15000 + T exactly: kept
  // An answer has to match both the number and the send time of a ping, so the same number with
  // 16201 finds nothing.
  EXPECT_TRUE(MarkPingResponse(pings, 2, 16200));
  EXPECT_TRUE(MarkPingResponse(pings, 2, 16200));  // a duplicated answer counts twice
  EXPECT_FALSE(MarkPingResponse(pings, 2, 16201));
  RecordSentPing(pings, 2, 16200, 200);  // already there: keeps its count
  EXPECT_EQ(pings.at({2, 16200}), 2);
  // Recording a ping also drops old ones. The ping of 1000 is now 15201 ms old, one more than
  // 15000 + 200, and goes.
  RecordSentPing(pings, 3, 1000 + 15201, 200);
  EXPECT_EQ(pings.count({1, 1000}), 0u);
}

TEST(PingLostHistogramTest, WindowsOfTenPingsOrThreeSeconds) {
  // Every 90 ms for 12 s; every 7th lost; the newest three unanswered and younger than T.
  SentPings pings;
  const int64_t t = 200;
  int64_t now = 100000;
  int lost = 0;
  for (int i = 0; i < 133; ++i) {
    pings[{static_cast<uint32_t>(i), now + i * 90}] = (i % 7 == 3) ? 0 : 1;
    if (i % 7 == 3 && i < 130) ++lost;
  }
  // These three are at most 180 ms old at the final time, below T = 200, so they are still pending
  // and neither counted nor lost. That leaves 130 pings, which make 13 groups of ten.
  for (int i = 130; i < 133; ++i) pings[{static_cast<uint32_t>(i), now + i * 90}] = 0;
  now += 132 * 90;
  PingLostHistogram h;
  RebuildPingLostHistogram(h, pings, now, t);
  int counted = 0, lostSeen = 0;
  for (const auto& g : h.groups) {
    EXPECT_GE(g.pings, 10);
    EXPECT_LT(g.pings, 20);
    EXPECT_GE(g.first_ms, g.last_ms);  // newest first
    counted += g.pings;
    lostSeen += static_cast<int>(g.lost_seqs.size());
  }
  EXPECT_EQ(counted, 130);
  EXPECT_EQ(lostSeen, lost);
  EXPECT_EQ(h.groups.size(), 13u);
  EXPECT_EQ(h.short_term.pings, 30);
  EXPECT_EQ(h.long_term.pings, 100);
  // The sums carry only counts; their time fields stay 0.
  EXPECT_EQ(h.short_term.first_ms, 0);

  // Sparse pings: each closed window is short and joins the newer one.
  SentPings sparse;
  for (int i = 0; i < 20; ++i) sparse[{static_cast<uint32_t>(i), 1000 + i * 1000}] = 1;
  // The newest ping is 500 ms old, past T, so all 20 count. Passing the histogram already used
  // above also shows that a rebuild discards the earlier groups.
  RebuildPingLostHistogram(h, sparse, 1000 + 19 * 1000 + 500, t);
  ASSERT_EQ(h.groups.size(), 1u);
  EXPECT_EQ(h.groups[0].pings, 20);
}

TEST(TransportQualityTest, ByGroups) {
  const auto clean = std::make_pair(10, 10);
  struct Case {
    std::vector<std::pair<int, int>> groups;
    // The previous level is returned when the groups do not decide, so each undecided case expects
    // its own old value.
    TransportQuality old;
    TransportQuality expected;
  } cases[] = {
      {{clean, clean}, TRANSPORT_QUALITY_GOOD, TRANSPORT_QUALITY_GOOD},  // too few groups
      {{{10, 8}, clean, clean}, TRANSPORT_QUALITY_UNKNOWN, TRANSPORT_QUALITY_POOR},  // burst
      {{{10, 9}, clean, clean}, TRANSPORT_QUALITY_UNKNOWN, TRANSPORT_QUALITY_UNKNOWN},
      // A short term that lost everything is 5, not poor: with fewer than 10 groups it stays.
      {{{10, 0}, {10, 0}, {10, 0}}, TRANSPORT_QUALITY_GREAT, TRANSPORT_QUALITY_GREAT},
      {{{10, 9}, {10, 8}, {10, 7}, clean}, TRANSPORT_QUALITY_GREAT, TRANSPORT_QUALITY_POOR},
      {std::vector<std::pair<int, int>>(10, clean), TRANSPORT_QUALITY_UNKNOWN,
       TRANSPORT_QUALITY_GREAT},
      {{clean, clean, clean, clean, {10, 0}, {10, 0}, {10, 0}, clean, clean, clean},
       TRANSPORT_QUALITY_GREAT, TRANSPORT_QUALITY_DISCONNECTED},
      {{clean, clean, clean, clean, {10, 9}, {10, 8}, {10, 9}, clean, clean, clean},
       TRANSPORT_QUALITY_GREAT, TRANSPORT_QUALITY_MODERATE},
      {std::vector<std::pair<int, int>>(12, {10, 0}), TRANSPORT_QUALITY_GREAT,
       TRANSPORT_QUALITY_DISCONNECTED},
  };
  // With ten groups, any run of three in a row can set the level, not just the sum. Three lost
  // groups in the middle are 30 of 100 pings, which alone would be poor, yet the result is
  // disconnected. Likewise 4 lost of 30 in one run gives moderate, though 4 of 100 would be good.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(EvaluateTransportQuality(Histogram(cases[i].groups), cases[i].old),
              cases[i].expected)
        << "case " << i;
  }
}

TEST(FeedbackLossSampleTest, WhatIsWorthAReport) {
  FeedbackLostHistogram record;
  EXPECT_TRUE(SampleFeedbackLoss(record, Lost(5, 100)));  // first
  EXPECT_EQ(record.samples, 100);
  // A change is measured from the last reported value, not the last sample: 15 is 10 away from 5
  // and stays quiet but is stored, then 16 is 11 away from 5 and is reported.
  EXPECT_FALSE(SampleFeedbackLoss(record, Lost(15, 100)));
  EXPECT_EQ(record.lost_percent, 15);
  EXPECT_EQ(record.last_reported_percent, 5);
  EXPECT_TRUE(SampleFeedbackLoss(record, Lost(16, 100)));
  EXPECT_TRUE(SampleFeedbackLoss(record, Lost(0, 100)));
  EXPECT_FALSE(SampleFeedbackLoss(record, Lost(0, 100)));
  EXPECT_EQ(record.toString(), "lost[0% samples:100]");
}

}  // namespace
}  // namespace cricket
