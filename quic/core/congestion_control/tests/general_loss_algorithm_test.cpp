#include "quic/core/congestion_control/general_loss_algorithm.h"

#include <gtest/gtest.h>

#include <vector>

#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/quic_unacked_packet_map.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace net {
namespace {

using test::MakeSentPacket;

const QuicTime kStart = QuicTime::Zero() + QuicTime::Delta::FromSeconds(1);
QuicTime At(int64_t ms) { return kStart + QuicTime::Delta::FromMilliseconds(ms); }

class GeneralLossAlgorithmTest : public ::testing::Test {
 protected:
  GeneralLossAlgorithmTest() {
    rtt_.UpdateRtt(QuicTime::Delta::FromMilliseconds(100), QuicTime::Delta::Zero(), kStart);
  }
  // Sends packets 1..n, packet i at `i * spacing_ms`.
  void SendPackets(QuicPacketNumber n, int64_t spacing_ms, bool retransmittable = true) {
    for (QuicPacketNumber i = map_.largest_sent_packet() + 1; i <= n; ++i) {
      SerializedPacket packet = MakeSentPacket(i, 1000, retransmittable);
      map_.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(static_cast<int64_t>(i) * spacing_ms),
                         true);
      ClearSerializedPacket(&packet);
    }
  }
  void Ack(QuicPacketNumber n) {
    map_.IncreaseLargestObserved(n);
    QuicTransmissionInfo* info = map_.GetMutableTransmissionInfo(n);
    map_.RemoveFromInFlight(info);
    map_.RemoveRetransmittability(info);
    info->is_unackable = true;
  }
  std::vector<QuicPacketNumber> Detect(GeneralLossAlgorithm* loss, QuicTime now,
                                       QuicPacketNumber largest_newly_acked) {
    SendAlgorithmPacketList lost;
    loss->DetectLosses(map_, now, rtt_, largest_newly_acked, &lost);
    std::vector<QuicPacketNumber> numbers;
    for (const auto& p : lost) {
      EXPECT_EQ(1000u, p.second);
      numbers.push_back(p.first);
      map_.RemoveFromInFlight(p.first);
    }
    return numbers;
  }
  QuicUnackedPacketMap map_;
  RttStats rtt_;
};

TEST_F(GeneralLossAlgorithmTest, FackLosesPacketsThreeBelowTheLargestAcked) {
  SendPackets(12, 0);
  Ack(10);
  GeneralLossAlgorithm loss;
  // All sent at once: the reordering window never fires. 7 is 3 below, 8 only 2.
  EXPECT_EQ((std::vector<QuicPacketNumber>{1, 2, 3, 4, 5, 6, 7}), Detect(&loss, At(1), 10));
  EXPECT_EQ(QuicTime::Zero(), loss.GetLossTimeout());
}

TEST_F(GeneralLossAlgorithmTest, FackReorderingWindowOfOneSmoothedRtt) {
  SendPackets(1, 10);
  SendPackets(2, 60);
  // Packet 1 at 10 ms, packet 2 at 120 ms: 10 + 100 < 120.
  Ack(2);
  GeneralLossAlgorithm loss;
  SendPackets(3, 60);  // 3 is still outstanding, so no early retransmit.
  EXPECT_EQ((std::vector<QuicPacketNumber>{1}), Detect(&loss, At(121), 2));
}

TEST_F(GeneralLossAlgorithmTest, EarlyRetransmitWaitsForTheLossDelay) {
  SendPackets(2, 10);
  Ack(2);
  GeneralLossAlgorithm loss;
  // Everything in flight is at or below the largest acked: the time rule applies.
  // Loss delay = 100 + 100/4 = 125 ms after packet 1 (sent at 10 ms).
  EXPECT_TRUE(Detect(&loss, At(100), 2).empty());
  EXPECT_EQ(At(135), loss.GetLossTimeout());
  EXPECT_EQ((std::vector<QuicPacketNumber>{1}), Detect(&loss, At(135), 2));
  EXPECT_EQ(QuicTime::Zero(), loss.GetLossTimeout());
}

TEST_F(GeneralLossAlgorithmTest, TimeLossWithMaxRtt100) {
  // max RTT 100 ms: loss delay 125 ms.
  struct Case {
    int64_t age_ms;
    bool lost;
    int64_t timeout_in_ms;
  } cases[] = {{130, true, 0}, {110, false, 15}, {125, true, 0}, {124, false, 1}};
  for (const Case& c : cases) {
    QuicUnackedPacketMap map;
    for (QuicPacketNumber i = 1; i <= 3; ++i) {
      SerializedPacket packet = MakeSentPacket(i, 1000, true);
      map.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(0), true);
      ClearSerializedPacket(&packet);
    }
    map.IncreaseLargestObserved(2);
    GeneralLossAlgorithm loss(LOSS_DETECTION_TIME);
    SendAlgorithmPacketList lost;
    loss.DetectLosses(map, At(c.age_ms), rtt_, 2, &lost);
    EXPECT_EQ(c.lost ? 2u : 0u, lost.size()) << c.age_ms;
    EXPECT_EQ(c.timeout_in_ms == 0 ? QuicTime::Zero() : At(c.age_ms + c.timeout_in_ms),
              loss.GetLossTimeout());
  }
}

TEST_F(GeneralLossAlgorithmTest, LazyFackNeedsTwoAcknowledgementsPastThePacket) {
  SendPackets(12, 0);
  GeneralLossAlgorithm loss(LOSS_DETECTION_LAZY_FACK);
  Ack(5);
  // The previous largest was 0: nothing by distance.
  EXPECT_TRUE(Detect(&loss, At(1), 5).empty());
  Ack(6);
  // Previous largest 5: packets at least 2 below it (1, 2, 3).
  EXPECT_EQ((std::vector<QuicPacketNumber>{1, 2, 3}), Detect(&loss, At(1), 6));
}

TEST_F(GeneralLossAlgorithmTest, AdaptiveTimeWidensOncePerFlight) {
  GeneralLossAlgorithm loss(LOSS_DETECTION_ADAPTIVE_TIME);
  EXPECT_EQ(4, loss.reordering_shift());
  SendPackets(2, 10);
  // Found spurious 5 ms after it was sent: one step, to an eighth of the RTT.
  loss.SpuriousRetransmitDetected(map_, At(15), rtt_, 1);
  EXPECT_EQ(3, loss.reordering_shift());
  // A packet sent before the widening does not widen again.
  loss.SpuriousRetransmitDetected(map_, At(500), rtt_, 2);
  EXPECT_EQ(3, loss.reordering_shift());
  // 10 ms needed: 100 >> 3 = 12.5 ms covers it after one more step.
  SendPackets(3, 10);
  loss.SpuriousRetransmitDetected(map_, At(40), rtt_, 3);
  EXPECT_EQ(2, loss.reordering_shift());
  // 400 ms needed: widened until the shift reaches 0.
  SendPackets(4, 10);
  loss.SpuriousRetransmitDetected(map_, At(440), rtt_, 4);
  EXPECT_EQ(0, loss.reordering_shift());
  // Other types never adapt.
  GeneralLossAlgorithm fack;
  fack.SpuriousRetransmitDetected(map_, At(500), rtt_, 3);
  EXPECT_EQ(2, fack.reordering_shift());
}

TEST_F(GeneralLossAlgorithmTest, SettingTheTypeResetsTheWindow) {
  GeneralLossAlgorithm loss(LOSS_DETECTION_ADAPTIVE_TIME);
  SendPackets(1, 10);
  loss.SpuriousRetransmitDetected(map_, At(500), rtt_, 1);
  EXPECT_LT(loss.reordering_shift(), 4);
  loss.SetLossDetectionType(LOSS_DETECTION_ADAPTIVE_TIME);
  EXPECT_EQ(4, loss.reordering_shift());
  loss.SetLossDetectionType(LOSS_DETECTION_LAZY_FACK);
  EXPECT_EQ(2, loss.reordering_shift());
  EXPECT_EQ(LOSS_DETECTION_LAZY_FACK, loss.GetLossDetectionType());
}

}  // namespace
}  // namespace net
