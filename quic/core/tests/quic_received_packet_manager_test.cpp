/*
 * Feeds packet numbers and arrival times to the received-packet manager and checks what it
 * remembers, what it still waits for and what its next ack contains. Arrivals build up intervals
 * and receipt times; GetUpdatedAckFrame then sets the ack delay, applies the range limit, drops
 * old receipt times and clears the updated flag. Because fetching an ack changes the record, the
 * position of that call within a test matters.
 */
#include "quic/core/quic_received_packet_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace net {
namespace {

// Times start one second after zero, so an arrival at 0 ms still differs from QuicTime::Zero().
const QuicTime kStart = QuicTime::Zero() + QuicTime::Delta::FromSeconds(1);
QuicTime AtMs(int64_t ms) { return kStart + QuicTime::Delta::FromMilliseconds(ms); }

// Receive fills in only the packet number of the header; the arrival time defaults to 0 ms for
// tests that don't depend on it. stats_ comes before manager_, which is given its address.
class ReceivedPacketManagerTest : public ::testing::Test {
 protected:
  ReceivedPacketManagerTest() : manager_(&stats_) {}
  void Receive(QuicPacketNumber n, int64_t at_ms = 0) {
    QuicPacketHeader header;
    header.packet_number = n;
    manager_.RecordPacketReceived(header, AtMs(at_ms));
  }
  QuicConnectionStats stats_;
  QuicReceivedPacketManager manager_;
};

// A gap counts as new only while the run of packets above it is short. After 4 arrives, 3 is
// missing; the run 4 to 7 has four packets and the gap is still new, but 8 makes it five. The late
// arrival of 3 closes the gap.
TEST_F(ReceivedPacketManagerTest, MissingAndNewMissing) {
  struct Step {
    QuicPacketNumber receive;
    bool has_missing;
    bool has_new_missing;
  } steps[] = {
      {1, false, false}, {2, false, false}, {4, true, true},  {5, true, true},
      {6, true, true},   {7, true, true},   {8, true, false}, {3, false, false},
  };
  for (const Step& s : steps) {
    Receive(s.receive);
    EXPECT_EQ(s.has_missing, manager_.HasMissingPackets()) << s.receive;
    EXPECT_EQ(s.has_new_missing, manager_.HasNewMissingPackets()) << s.receive;
  }
  EXPECT_FALSE(manager_.IsMissing(3));
  EXPECT_FALSE(manager_.IsAwaitingPacket(3));
  // A number above the largest received is awaited but not missing, since nothing later has
  // arrived yet.
  EXPECT_TRUE(manager_.IsAwaitingPacket(9));
  EXPECT_FALSE(manager_.IsMissing(9));
}

// Both late packets are measured against 12, the largest so far. The widest number gap is 12 - 10
// = 2, and the longest delay is 30 - 10 = 20 ms, from packet 11.
TEST_F(ReceivedPacketManagerTest, ReorderingStatistics) {
  Receive(12, 10);
  Receive(10, 25);
  Receive(11, 30);
  EXPECT_EQ(2u, stats_.packets_reordered);
  EXPECT_EQ(2u, stats_.max_sequence_reordering);
  EXPECT_EQ(20000, stats_.max_time_reordering_us);
  EXPECT_EQ(12u, manager_.GetLargestObserved());
  // 9 is below every packet received, yet it still counts as missing.
  EXPECT_TRUE(manager_.IsMissing(9));
}

// The ack delay is the time since the largest packet arrived, and it is infinite before the first
// arrival. The packet came at 100 ms, so asking at 130 gives 30, while asking at 90 gives 0 rather
// than a negative delay.
TEST_F(ReceivedPacketManagerTest, AckDelayAndUpdatedFlag) {
  QuicFrame empty = manager_.GetUpdatedAckFrame(AtMs(0));
  ASSERT_EQ(ACK_FRAME, empty.type);
  EXPECT_TRUE(empty.ack_frame->ack_delay_time.IsInfinite());
  Receive(1, 100);
  EXPECT_TRUE(manager_.ack_frame_updated());
  struct Case {
    int64_t now_ms;
    int64_t delay_ms;
  } cases[] = {{130, 30}, {100, 0}, {90, 0}};  // an approximate clock may lag
  for (const Case& c : cases) {
    QuicFrame frame = manager_.GetUpdatedAckFrame(AtMs(c.now_ms));
    EXPECT_EQ(c.delay_ms * 1000, frame.ack_frame->ack_delay_time.ToMicroseconds());
    EXPECT_FALSE(manager_.ack_frame_updated());
  }
}

// The odd numbers 1 to 599 form 300 intervals. Keeping the top 255 drops the lowest 45, which
// leaves 599 - 2 * 254 = 91 as the minimum.
TEST_F(ReceivedPacketManagerTest, RangeLimitKeepsTheHighestIntervals) {
  manager_.set_max_ack_ranges(255);
  for (QuicPacketNumber n = 1; n <= 600; n += 2) Receive(n);
  QuicFrame frame = manager_.GetUpdatedAckFrame(AtMs(0));
  EXPECT_EQ(255u, frame.ack_frame->packets.NumIntervals());
  EXPECT_EQ(599u, frame.ack_frame->packets.Max());
  EXPECT_EQ(599u - 2 * 254, frame.ack_frame->packets.Min());
}

TEST_F(ReceivedPacketManagerTest, IntervalsBeyondTheRangeLimitGoOnlyWhenTheAckIsFetched) {
  manager_.set_max_ack_ranges(2);
  Receive(1);
  Receive(3);
  Receive(5);
  // Until an ack is built every arrival is remembered: 1 is no longer awaited.
  EXPECT_FALSE(manager_.IsAwaitingPacket(1));
  EXPECT_EQ(3u, manager_.ack_frame().packets.NumIntervals());
  QuicFrame frame = manager_.GetUpdatedAckFrame(AtMs(0));
  EXPECT_EQ(2u, frame.ack_frame->packets.NumIntervals());
  EXPECT_EQ(3u, frame.ack_frame->packets.Min());
  // Dropping an interval also forgets that its packets arrived, so 1 is awaited again.
  EXPECT_TRUE(manager_.IsAwaitingPacket(1));
}

// Receipt times are filtered by distance from the largest packet when the ack is fetched: 254
// stays, 255 goes.
TEST_F(ReceivedPacketManagerTest, TimestampsOlderThan255BelowTheLargestAreDropped) {
  Receive(1000, 5);
  manager_.GetUpdatedAckFrame(AtMs(5));
  // A new record starts with the next arrival.
  Receive(745, 6);
  Receive(746, 7);
  Receive(1001, 8);
  QuicFrame frame = manager_.GetUpdatedAckFrame(AtMs(9));
  std::vector<QuicPacketNumber> kept;
  for (const auto& p : frame.ack_frame->received_packet_times) kept.push_back(p.first);
  // 1001 - 745 = 256 and 1001 - 746 = 255 go.
  EXPECT_EQ((std::vector<QuicPacketNumber>{1001}), kept);
  Receive(747, 10);
  Receive(748, 10);
  frame = manager_.GetUpdatedAckFrame(AtMs(11));
  kept.clear();
  for (const auto& p : frame.ack_frame->received_packet_times) kept.push_back(p.first);
  // 254 and 253 below the largest stay.
  EXPECT_EQ((std::vector<QuicPacketNumber>{747, 748}), kept);
}

// Raising the lower bound removes received packets below it and stops waiting for missing ones.
// The updated flag is set only if received packets were removed.
TEST_F(ReceivedPacketManagerTest, StopWaitingTrimsTheRecord) {
  for (QuicPacketNumber n : {1, 2, 5, 6}) Receive(n);
  manager_.GetUpdatedAckFrame(AtMs(0));
  manager_.DontWaitForPacketsBefore(0);
  EXPECT_FALSE(manager_.ack_frame_updated());
  manager_.DontWaitForPacketsBefore(4);
  EXPECT_TRUE(manager_.ack_frame_updated());
  EXPECT_EQ(5u, manager_.ack_frame().packets.Min());
  EXPECT_FALSE(manager_.IsAwaitingPacket(3));
  // 4 is still awaited.
  EXPECT_TRUE(manager_.HasMissingPackets());
  manager_.GetUpdatedAckFrame(AtMs(0));
  // The same value again changes nothing.
  manager_.DontWaitForPacketsBefore(4);
  EXPECT_FALSE(manager_.ack_frame_updated());
  // This closes the gap at 4 but removes no received packet, since 5 is already the minimum, so
  // the ack stays unchanged.
  manager_.DontWaitForPacketsBefore(5);
  EXPECT_FALSE(manager_.HasMissingPackets());
  EXPECT_FALSE(manager_.ack_frame_updated());
}

TEST_F(ReceivedPacketManagerTest, SparsePacketNumbersAreAllTracked) {
  // Without a range limit the record keeps every interval, and every gap stays awaited.
  for (QuicPacketNumber n = 1; n <= 3000; ++n) Receive(n * 1000);
  EXPECT_EQ(3000u, manager_.ack_frame().packets.NumIntervals());
  EXPECT_FALSE(manager_.IsAwaitingPacket(1000)) << "received";
  EXPECT_TRUE(manager_.IsAwaitingPacket(1500)) << "missing: still awaited";
  EXPECT_TRUE(manager_.IsAwaitingPacket(3000 * 1000 + 1));
}

// Clearing returns the manager to its state before the first arrival: packets already received are
// awaited again and the ack delay is infinite.
TEST_F(ReceivedPacketManagerTest, ClearAllRecord) {
  for (QuicPacketNumber n : {3, 4, 9}) Receive(n);
  manager_.set_max_ack_ranges(255);
  manager_.clear_all_record();
  EXPECT_EQ(0u, manager_.GetLargestObserved());
  EXPECT_TRUE(manager_.ack_frame().packets.Empty());
  EXPECT_FALSE(manager_.ack_frame_updated());
  EXPECT_TRUE(manager_.IsAwaitingPacket(3));
  EXPECT_TRUE(manager_.GetUpdatedAckFrame(AtMs(0)).ack_frame->ack_delay_time.IsInfinite());
}

// Recording without fetching an ack must not let receipt times grow without bound, while intervals
// are all kept until the ack is built. The manager is local so that each case starts empty.
TEST(ReceivedPacketManagerBoundsTest, ManyPacketsWithoutAnAckStayBounded) {
  struct Case {
    const char* name;
    size_t max_ack_ranges;
    size_t ranges_in_the_ack;
  };
  const Case cases[] = {
      {"default ranges", 0, 10000},
      {"ranges for acks without stop-waiting", 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicConnectionStats stats;
    QuicReceivedPacketManager manager(&stats);
    // Zero in the table means the limit is left unset, so all 10000 intervals reach the ack.
    if (c.max_ack_ranges > 0) manager.set_max_ack_ranges(c.max_ack_ranges);
    // Every other number and no ack fetched in between.
    QuicPacketNumber largest = 0;
    for (QuicPacketNumber n = 1; n < 20000; n += 2) {
      QuicPacketHeader header;
      header.packet_number = n;
      manager.RecordPacketReceived(header, AtMs(static_cast<int64_t>(n)));
      largest = n;
      // Old times are already dropped while recording, so the list stays within 510 entries even
      // though 10000 packets arrive.
      ASSERT_LE(manager.ack_frame().received_packet_times.size(), 2 * 255u) << n;
      // The range limit applies to the ack when it is built, not before.
      ASSERT_EQ(manager.ack_frame().packets.NumIntervals(), (n + 1) / 2) << n;
    }
    // The ack carries the same receipt times as if nothing had been dropped
    // early: those of the packets less than 255 below the largest.
    const QuicFrame frame = manager.GetUpdatedAckFrame(AtMs(30000));
    EXPECT_EQ(c.ranges_in_the_ack, frame.ack_frame->packets.NumIntervals());
    const auto& times = frame.ack_frame->received_packet_times;
    // Only odd numbers arrive, so distances 0, 2, up to 254 below 19999 give 128 times, the first
    // for packet 19745.
    ASSERT_EQ(128u, times.size());
    EXPECT_EQ(largest - 254, times.front().first);
    EXPECT_EQ(largest, times.back().first);
    EXPECT_EQ(AtMs(static_cast<int64_t>(largest)), times.back().second);
  }
}

}  // namespace
}  // namespace net
