#include "quic/core/fec/general_loss_prediction_algorithm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace net {
namespace {

using test::MakeAck;

const QuicTime kStart = QuicTime::Zero() + QuicTime::Delta::FromSeconds(1);
QuicTime AtMs(int64_t ms) { return kStart + QuicTime::Delta::FromMilliseconds(ms); }

TEST(GeneralLossPredictionAlgorithmTest, AckBasedOrderRisesWithLossAndDecaysWithSuccess) {
  GeneralLossPredictionAlgorithm predictor;
  struct Step {
    QuicPacketNumber top_end;  // acks [1, 5) and [7, top_end)
    int32_t order;
    uint64_t success_burst;
  } steps[] = {
      {10, 2, 3},  {20, 2, 13}, {21, 1, 14},
      {22, 1, 15}, {23, 0, 16}, {23, 0, 16},  // not advancing: never lowers
  };
  for (const Step& s : steps) {
    predictor.on_ack_received(MakeAck({{1, 5}, {7, s.top_end}}));
    EXPECT_EQ(s.order, predictor.ack_based_order()) << s.top_end;
    EXPECT_EQ(s.success_burst, predictor.length_success_burst()) << s.top_end;
    EXPECT_EQ(2u, predictor.length_loss_burst());
  }
}

TEST(GeneralLossPredictionAlgorithmTest, LongGapsCapTheOrderAtTen) {
  struct Case {
    QuicPacketNumber gap;
    int32_t order;
  } cases[] = {{1, 1}, {10, 10}, {11, 10}, {40, 10}};
  for (const Case& c : cases) {
    GeneralLossPredictionAlgorithm predictor;
    predictor.on_ack_received(MakeAck({{1, 5}, {5 + c.gap, 8 + c.gap}}));
    EXPECT_EQ(c.order, predictor.ack_based_order()) << c.gap;
  }
}

TEST(GeneralLossPredictionAlgorithmTest, OrderStaysAtAHigherLevelForASmallerNewLoss) {
  GeneralLossPredictionAlgorithm predictor;
  predictor.on_ack_received(MakeAck({{1, 5}, {9, 12}}));
  EXPECT_EQ(4, predictor.ack_based_order());
  predictor.on_ack_received(MakeAck({{1, 5}, {9, 14}, {15, 16}}));
  EXPECT_EQ(4, predictor.ack_based_order());
}

TEST(GeneralLossPredictionAlgorithmTest, WaitingTimes) {
  RttStats rtt;
  rtt.UpdateRtt(QuicTime::Delta::FromMicroseconds(3000), QuicTime::Delta::Zero(), kStart);
  rtt.UpdateRtt(QuicTime::Delta::FromMicroseconds(2000), QuicTime::Delta::Zero(), kStart);
  ASSERT_EQ(2000, rtt.latest_rtt().ToMicroseconds());
  ASSERT_EQ(3000, rtt.previous_srtt().ToMicroseconds());
  const int64_t expected[] = {5000, 5000, 5000, 5000, 12000};
  for (int policy = 0; policy < GeneralLossPredictionAlgorithm::kNumPolicies; ++policy) {
    EXPECT_EQ(expected[policy], GeneralLossPredictionAlgorithm::WaitingTimeUs(policy, rtt))
        << policy;
  }
  RttStats slow;
  slow.UpdateRtt(QuicTime::Delta::FromMilliseconds(100), QuicTime::Delta::Zero(), kStart);
  slow.UpdateRtt(QuicTime::Delta::FromMilliseconds(41), QuicTime::Delta::Zero(), kStart);
  // latest 41, max 100, previous 100.
  const int64_t slow_expected[] = {100000, 100000, 61500, 125000, 400000};
  for (int policy = 0; policy < GeneralLossPredictionAlgorithm::kNumPolicies; ++policy) {
    EXPECT_EQ(slow_expected[policy], GeneralLossPredictionAlgorithm::WaitingTimeUs(policy, slow));
  }
}

TEST(GeneralLossPredictionAlgorithmTest, PredictedRunsAndRates) {
  GeneralLossPredictionAlgorithm predictor;
  for (QuicPacketNumber n = 1; n <= 10; ++n) predictor.on_packet_sent(n, AtMs(0));
  // Policy 4 keeps only the unacknowledged ones: 3, 4, 5 and 8.
  predictor.on_ack_received(MakeAck({{1, 3}, {6, 8}, {9, 11}}));
  RttStats rtt;  // no samples: every waiting time is 5 ms
  PredictedLossInfo info;
  predictor.predict_losses(AtMs(5), rtt, &info);
  EXPECT_EQ(4u, predictor.lost_packet_count(4));
  // Runs of 3 and 1: the run of 3 is recorded again when the next run starts.
  EXPECT_EQ(3u, predictor.time_length_loss_burst(4));
  EXPECT_FLOAT_EQ(3.f, predictor.max_lost_gap(4));
  // lost_gap: 0.875, 1.859375, 2.857421875, then the repeat of 3.
  EXPECT_FLOAT_EQ(0.125f * 2.857421875f + 0.875f * 3.f, predictor.lost_gap(4));
  // Policies 0 to 3 dropped everything up to the largest acknowledged (10).
  EXPECT_EQ(0u, predictor.lost_packet_count(2));
  EXPECT_EQ(0, info.ack_based_order - predictor.ack_based_order());
  EXPECT_FLOAT_EQ(0.f, info.packet_lost_rate);
  // Each packet is predicted lost at most once.
  predictor.predict_losses(AtMs(50), rtt, &info);
  EXPECT_EQ(4u, predictor.lost_packet_count(4));
  EXPECT_EQ(0u, predictor.policy_packet_count(4));
}

TEST(GeneralLossPredictionAlgorithmTest, NotYetDuePacketsStay) {
  GeneralLossPredictionAlgorithm predictor;
  predictor.on_packet_sent(1, AtMs(0));
  predictor.on_packet_sent(2, AtMs(10));
  RttStats rtt;
  PredictedLossInfo info;
  predictor.predict_losses(AtMs(6), rtt, &info);
  EXPECT_EQ(1u, predictor.lost_packet_count(2));
  EXPECT_FLOAT_EQ(0.5f, info.packet_lost_rate);
  EXPECT_EQ(1u, predictor.policy_packet_count(2));
}

// A peer may acknowledge nothing (a first block of length 0): there is no top range to read, so
// the order, the bursts and the records stay; the real loss is taken again up to the ack's
// largest observed.
TEST(GeneralLossPredictionAlgorithmTest, AnAckWithoutRangesRetakesOnlyTheRealLoss) {
  GeneralLossPredictionAlgorithm predictor;
  for (QuicPacketNumber n = 1; n <= 12; ++n) predictor.on_packet_sent(n, AtMs(0));
  predictor.on_ack_received(MakeAck({{1, 5}, {7, 10}}));
  ASSERT_EQ(2u, predictor.max_real_loss_burst()) << "5 and 6, up to 9";
  QuicAckFrame empty;
  empty.largest_observed = 12;
  predictor.on_ack_received(empty);
  EXPECT_EQ(2, predictor.ack_based_order());
  EXPECT_EQ(3u, predictor.length_success_burst());
  EXPECT_EQ(2u, predictor.length_loss_burst());
  EXPECT_EQ(5u, predictor.recorded_unacked_packet_count()) << "5, 6, 10, 11 and 12";
  EXPECT_EQ(3u, predictor.max_real_loss_burst()) << "10, 11 and 12, up to 12";
  EXPECT_FLOAT_EQ(static_cast<float>(5 / 12.01), predictor.real_loss_rate());
  float rate = 0;
  std::string pattern;
  predictor.get_real_sent_packet_lost(rate, pattern);
  EXPECT_EQ("000011000", pattern) << "still up to the largest acknowledged, 9";
}

TEST(GeneralLossPredictionAlgorithmTest, RealLossFiguresAndPattern) {
  GeneralLossPredictionAlgorithm predictor;
  for (QuicPacketNumber n = 1; n <= 20; ++n) predictor.on_packet_sent(n, AtMs(0));
  predictor.on_ack_received(MakeAck({{1, 4}, {6, 9}, {10, 21}}));
  EXPECT_EQ(2u, predictor.max_real_loss_burst());
  EXPECT_FLOAT_EQ(static_cast<float>(3 / 20.01), predictor.real_loss_rate());
  RealUpLossInfo real;
  predictor.get_real_lost_info(real);
  EXPECT_EQ(2, real.max_loss_burst);
  float rate = 0;
  std::string pattern;
  predictor.get_real_sent_packet_lost(rate, pattern);
  EXPECT_EQ("00011000100000000000", pattern);
  EXPECT_FLOAT_EQ(static_cast<float>(3 / 20.01), rate);
  IntervalSet<QuicPacketNumber> intervals;
  predictor.get_real_sent_packet_lost_interval(intervals);
  EXPECT_EQ(2u, intervals.Size());
  predictor.clear_recorded_sent_packets();
  predictor.get_real_lost_info(real);
  EXPECT_EQ(0, real.max_loss_burst);
  EXPECT_FLOAT_EQ(0.f, real.loss_rate);
  EXPECT_EQ(0u, predictor.recorded_unacked_packet_count());
}

TEST(GeneralLossPredictionAlgorithmTest, NumbersSentOutOfOrderAreKeptInOrderAndOnce) {
  GeneralLossPredictionAlgorithm predictor;
  for (QuicPacketNumber n : {1, 2, 5, 3, 5}) predictor.on_packet_sent(n, AtMs(0));
  EXPECT_EQ(4u, predictor.recorded_unacked_packet_count());
  EXPECT_EQ(4u, predictor.policy_packet_count(4));
  predictor.on_ack_received(MakeAck({{1, 2}, {5, 6}}));
  EXPECT_EQ(2u, predictor.recorded_unacked_packet_count());
  IntervalSet<QuicPacketNumber> intervals;
  predictor.get_real_sent_packet_lost_interval(intervals);
  EXPECT_EQ(1u, intervals.Size());
  EXPECT_TRUE(intervals.Contains(2));
  EXPECT_TRUE(intervals.Contains(3));
  float rate = 0;
  std::string pattern;
  predictor.get_real_sent_packet_lost(rate, pattern);
  EXPECT_EQ("01100", pattern);
}

TEST(GeneralLossPredictionAlgorithmTest, EmptyPredictorAndBounds) {
  GeneralLossPredictionAlgorithm predictor;
  float rate = 1;
  std::string pattern;
  predictor.get_real_sent_packet_lost(rate, pattern);
  EXPECT_EQ("0", pattern);
  EXPECT_FLOAT_EQ(0.f, rate);
  // Every packet sent is recorded until acknowledged, however many wait; an acknowledgement
  // with a huge range is handled by range, not by number. The pattern covers every packet up
  // to the largest acknowledged one.
  for (QuicPacketNumber n = 1; n <= 100000; ++n) predictor.on_packet_sent(n, AtMs(0));
  EXPECT_EQ(100000u, predictor.recorded_unacked_packet_count());
  predictor.on_ack_received(MakeAck({{2, 100001}}));
  EXPECT_EQ(1u, predictor.recorded_unacked_packet_count());
  pattern.clear();
  predictor.get_real_sent_packet_lost(rate, pattern);
  ASSERT_EQ(100000u, pattern.size());
  EXPECT_EQ('1', pattern[0]) << "packet 1 never acknowledged";
  EXPECT_EQ(std::string(99999, '0'), pattern.substr(1));
}

}  // namespace
}  // namespace net
