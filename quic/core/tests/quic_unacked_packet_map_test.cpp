/*
 * Checks the sender's record of packets that are not yet finished with: their frames, listeners,
 * links to retransmissions and bytes in flight. Tests add packets in rising number order, then
 * acknowledge, retransmit or cancel them and look at the entries left behind. An acknowledgement
 * takes three steps in the fixture: the packet is handled, the largest observed number is raised,
 * and obsolete entries are removed from the front. Adding a packet moves its frames and listeners
 * into the map, so the tests also check which side holds them afterwards.
 */
#include "quic/core/quic_unacked_packet_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace net {
namespace {

using test::MakeSentPacket;

// Starts at 1000 ms so that no sent time equals QuicTime::Zero(), which the map returns when there
// is no time to report. At(1) is 1001 ms.
QuicTime At(int64_t ms) { return QuicTime::Zero() + QuicTime::Delta::FromMilliseconds(1000 + ms); }

// Adds up the bytes reported to it, so a notification delivered twice shows as a doubled total.
class CountingListener : public QuicAckListenerInterface {
 public:
  void OnDataAcked(uint16_t bytes, QuicTime::Delta) override { acked += bytes; }
  void OnDataRetransmitted(uint16_t bytes) override { retransmitted += bytes; }
  int acked = 0;
  int retransmitted = 0;
};

class UnackedPacketMapTest : public ::testing::Test {
 protected:
  // Records a first transmission, marked by old number 0. The retransmittable argument decides
  // both whether the packet has a frame and whether it counts as in flight.
  void Send(QuicPacketNumber n, QuicPacketLength bytes = 1000, bool retransmittable = true,
            bool crypto = false) {
    SerializedPacket packet = MakeSentPacket(n, bytes, retransmittable, crypto);
    map_.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(static_cast<int64_t>(n)),
                       retransmittable);
    // The map has taken the frames of a recorded packet by now. This clears what remains,
    // including the frames of a packet the map did not accept.
    ClearSerializedPacket(&packet);
  }
  void Retransmit(QuicPacketNumber old_number, QuicPacketNumber n,
                  TransmissionType type = LOSS_RETRANSMISSION) {
    // Made without frames, because AddSentPacket moves them over from the entry of old_number.
    SerializedPacket packet = MakeSentPacket(n, 1000, false);
    map_.AddSentPacket(&packet, old_number, type, At(static_cast<int64_t>(n)), true);
  }
  // Acknowledged the way the sent packet manager handles it.
  void Handle(QuicPacketNumber n) {
    QuicTransmissionInfo* info = map_.GetMutableTransmissionInfo(n);
    ASSERT_NE(nullptr, info);
    // An entry stays useful while it is in flight, holds frames or can still be acknowledged, so
    // all three are ended here. The entry itself remains until RemoveObsoletePackets runs.
    map_.RemoveFromInFlight(info);
    map_.RemoveRetransmittability(info);
    info->is_unackable = true;
  }
  QuicUnackedPacketMap map_;
};

TEST_F(UnackedPacketMapTest, SkippedNumbersAreUnackableGapsRemovedOnceObserved) {
  Send(1);
  Send(2);
  Send(5);
  EXPECT_EQ(5u, map_.largest_sent_packet());
  // Sending 5 straight after 2 creates entries for 3 and 4 as well, so a lookup finds them
  // although they do not count as unacked.
  ASSERT_NE(nullptr, map_.GetTransmissionInfo(3));
  EXPECT_TRUE(map_.GetTransmissionInfo(3)->is_unackable);
  EXPECT_TRUE(map_.GetTransmissionInfo(4)->is_unackable);
  EXPECT_FALSE(map_.IsUnacked(3));
  EXPECT_EQ(3000u, map_.bytes_in_flight());

  Handle(1);
  Handle(2);
  map_.IncreaseLargestObserved(2);
  map_.RemoveObsoletePackets();
  // 3 and 4 are unackable but not yet below the largest observed... they are
  // useless already: nothing measures an RTT on an unackable entry.
  EXPECT_EQ(5u, map_.GetLeastUnacked());
  EXPECT_TRUE(map_.IsUnacked(5));
  EXPECT_EQ(1000u, map_.bytes_in_flight());
}

// Lists emptied by acknowledged packets travel on with the next packets sent: each entry holds its
// own packet's frames only, and the packet gives its frames up, over more rounds than lists are
// kept.
TEST_F(UnackedPacketMapTest, ReusedFrameListsCarryOnlyTheirOwnPacketsFrames) {
  // Declared outside the rounds because packet numbers must keep rising; a number starting again
  // at 1 would not be recorded.
  QuicPacketNumber n = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<QuicPacketNumber> sent;
    for (int i = 0; i < 20; ++i) {
      SerializedPacket packet = MakeSentPacket(++n, 1000, false);
      // The offset encodes the packet number, 700 for packet 7, so a frame left over from another
      // packet is recognised.
      packet.retransmittable_frames.push_back(
          QuicFrame(new QuicStreamFrame(5, false, n * 100, base::StringPiece("x"))));
      // Lists of two frames and one frame alternate, so a leftover entry in a reused list also
      // shows up in its size.
      if (i % 2 == 0) packet.retransmittable_frames.push_back(QuicFrame(QuicPingFrame()));
      map_.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(static_cast<int64_t>(n)), true);
      EXPECT_TRUE(packet.retransmittable_frames.empty());
      const QuicTransmissionInfo* info = map_.GetTransmissionInfo(n);
      ASSERT_NE(nullptr, info);
      ASSERT_EQ(info->retransmittable_frames.size(), i % 2 == 0 ? 2u : 1u);
      ASSERT_EQ(info->retransmittable_frames[0].type, STREAM_FRAME);
      EXPECT_EQ(info->retransmittable_frames[0].stream_frame->offset, n * 100);
      ClearSerializedPacket(&packet);
      sent.push_back(n);
    }
    // Finishing the whole round empties all 20 lists before the next round sends. After the first
    // round the least unacked number is 21.
    for (QuicPacketNumber s : sent) Handle(s);
    map_.IncreaseLargestObserved(n);
    map_.RemoveObsoletePackets();
    EXPECT_EQ(n + 1, map_.GetLeastUnacked());
  }
}

TEST_F(UnackedPacketMapTest, ANumberAtOrBelowTheLargestSentIsNotRecorded) {
  Send(3);
  // Number 2 comes after 3 was sent, so neither the largest number nor the bytes in flight may
  // change.
  SerializedPacket packet = MakeSentPacket(2, 500, true);
  map_.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(4), true);
  EXPECT_EQ(3u, map_.largest_sent_packet());
  EXPECT_EQ(1000u, map_.bytes_in_flight());
  // The frames stay with the packet for its owner.
  EXPECT_EQ(1u, packet.retransmittable_frames.size());
  // Nothing was moved into the map, so the frame has to be released here.
  ClearSerializedPacket(&packet);
  // A number above the largest sent has no entry and yields null.
  EXPECT_EQ(nullptr, map_.GetTransmissionInfo(7));
}

TEST_F(UnackedPacketMapTest, RetransmissionMovesFramesAndLinksTheOldEntry) {
  Send(1);
  // Takes the packet out of flight first, as for a loss, so that only the link can keep its entry
  // alive below.
  map_.RemoveFromInFlight(1);
  Retransmit(1, 2);
  const QuicTransmissionInfo* old_info = map_.GetTransmissionInfo(1);
  const QuicTransmissionInfo* new_info = map_.GetTransmissionInfo(2);
  ASSERT_NE(nullptr, old_info);
  ASSERT_NE(nullptr, new_info);
  EXPECT_TRUE(old_info->retransmittable_frames.empty());
  EXPECT_EQ(1u, new_info->retransmittable_frames.size());
  EXPECT_EQ(2u, old_info->retransmission);
  // Kept while its retransmission may still be acknowledged.
  map_.IncreaseLargestObserved(1);
  map_.RemoveObsoletePackets();
  EXPECT_EQ(1u, map_.GetLeastUnacked());
  EXPECT_TRUE(map_.IsUnacked(1));
  // Once 2 has been observed and handled, neither the new entry nor the old one linked to it has a
  // use, and both go.
  map_.IncreaseLargestObserved(2);
  Handle(2);
  map_.RemoveObsoletePackets();
  EXPECT_FALSE(map_.HasUnackedPackets());
}

// With this type the old entry becomes unackable at once and keeps no link, unlike the loss
// retransmission above.
TEST_F(UnackedPacketMapTest, RetransmissionOfAllUnackedLeavesNoLink) {
  Send(1);
  Retransmit(1, 2, ALL_UNACKED_RETRANSMISSION);
  EXPECT_TRUE(map_.GetTransmissionInfo(1)->is_unackable);
  EXPECT_EQ(0u, map_.GetTransmissionInfo(1)->retransmission);
}

TEST_F(UnackedPacketMapTest, CryptoPacketRetransmittedTwiceCountsOnce) {
  Send(1, 1000, true, true);
  EXPECT_TRUE(map_.HasPendingCryptoPackets());
  EXPECT_EQ(At(1), map_.GetLastCryptoPacketSentTime());
  // Builds the chain 1 to 2 to 3. The frames and the handshake mark move along it, so only packet
  // 3 counts as a pending crypto packet.
  Retransmit(1, 2);
  Retransmit(2, 3);
  EXPECT_TRUE(map_.HasPendingCryptoPackets());
  EXPECT_TRUE(map_.GetTransmissionInfo(3)->has_crypto_handshake);
  EXPECT_FALSE(map_.GetTransmissionInfo(1)->has_crypto_handshake);
  // Removing the oldest follows the links to the newest, which holds the frames.
  map_.RemoveRetransmittability(1);
  EXPECT_FALSE(map_.HasPendingCryptoPackets());
  EXPECT_TRUE(map_.GetTransmissionInfo(3)->retransmittable_frames.empty());
  EXPECT_EQ(0u, map_.GetTransmissionInfo(1)->retransmission);
  EXPECT_EQ(0u, map_.GetTransmissionInfo(2)->retransmission);
}

// A single packet counts as multiple once it exceeds 1460 bytes, so 1460 is false and 1461 true.
// Two packets always do, however small, and an empty map does not.
TEST_F(UnackedPacketMapTest, MultipleInFlight) {
  struct Case {
    std::vector<QuicPacketLength> in_flight;
    bool multiple;
  } cases[] = {
      {{1460}, false}, {{1461}, true}, {{100, 100}, true}, {{100}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    QuicUnackedPacketMap map;
    QuicPacketNumber n = 1;
    for (QuicPacketLength bytes : c.in_flight) {
      SerializedPacket packet = MakeSentPacket(n, bytes, true);
      map.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(static_cast<int64_t>(n)), true);
      ++n;
    }
    // A packet out of flight never counts.
    SerializedPacket ack_only = MakeSentPacket(n, 50, false);
    map.AddSentPacket(&ack_only, 0, NOT_RETRANSMISSION, At(static_cast<int64_t>(n)), false);
    EXPECT_EQ(c.multiple, map.HasMultipleInFlightPackets()) << c.in_flight.size();
  }
}

TEST_F(UnackedPacketMapTest, LastSentTimeAndRetransmittableQueries) {
  Send(1);
  // Sent later but never in flight, so the last sent time remains that of packet 1.
  Send(2, 40, false);
  EXPECT_EQ(At(1), map_.GetLastPacketSentTime());
  EXPECT_TRUE(map_.HasUnackedRetransmittableFrames());
  // Packet 1 keeps its frame, but both queries consider only packets in flight. With none left,
  // the time falls back to zero.
  map_.RemoveFromInFlight(1);
  EXPECT_FALSE(map_.HasUnackedRetransmittableFrames());
  EXPECT_EQ(QuicTime::Zero(), map_.GetLastPacketSentTime());
  map_.RestoreToInFlight(1);
  // Restoring a packet that is already in flight must not count it again, so the total is 1000 and
  // not 2000.
  map_.RestoreToInFlight(1);
  EXPECT_EQ(1000u, map_.bytes_in_flight());
}

TEST_F(UnackedPacketMapTest, ListenersHearAcknowledgementsAndRetransmissions) {
  CountingListener* listener = new CountingListener();
  // This reference keeps the listener alive after the map has dropped its own, so the counters can
  // still be read at the end.
  base::scoped_refptr<QuicAckListenerInterface> hold(listener);
  SerializedPacket packet = MakeSentPacket(1, 1000, true);
  // The listener is registered for 300 bytes of the 1000-byte packet, and 300 is what both
  // callbacks report.
  packet.listeners.push_back(AckListenerWrapper(listener, 300));
  map_.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, At(1), true);
  EXPECT_TRUE(packet.listeners.empty());
  // Reports the retransmission and passes the listener on to packet 2, where the acknowledgement
  // then finds it.
  Retransmit(1, 2);
  EXPECT_EQ(300, listener->retransmitted);
  map_.NotifyAndClearListeners(2, QuicTime::Delta::Zero());
  EXPECT_EQ(300, listener->acked);
  // The first call emptied the list, so the total stays at 300.
  map_.NotifyAndClearListeners(2, QuicTime::Delta::Zero());
  EXPECT_EQ(300, listener->acked);
}

// The frame is allocated here and its ownership travels with the QuicFrame, first to the packet
// and then to the map.
QuicFrame BlockFrame(QuicStreamId stream, QuicBlockId block, QuicPacketLength length) {
  QuicBlockStreamFrame* frame = new QuicBlockStreamFrame();
  frame->stream_id = stream;
  frame->block_id = block;
  frame->data_length = length;
  return QuicFrame(frame);
}

TEST_F(UnackedPacketMapTest, CancellingABlockTakesEmptiedPacketsOutOfFlight) {
  SerializedPacket p1 = MakeSentPacket(1, 1000, false);
  p1.retransmittable_frames.push_back(BlockFrame(5, 1, 400));
  map_.AddSentPacket(&p1, 0, NOT_RETRANSMISSION, At(1), true);
  SerializedPacket p2 = MakeSentPacket(2, 900, false);
  p2.retransmittable_frames.push_back(BlockFrame(5, 1, 300));
  p2.retransmittable_frames.push_back(BlockFrame(5, 2, 200));
  map_.AddSentPacket(&p2, 0, NOT_RETRANSMISSION, At(2), true);

  // Returns the data length of the frames removed, 400 + 300, not the size of the packets. Packet
  // 1 loses its only frame and leaves the flight, which takes 1900 bytes down to 900.
  EXPECT_EQ(700u, map_.CancelRetransmissionsForBlock(5, 1));
  const QuicTransmissionInfo* info1 = map_.GetTransmissionInfo(1);
  EXPECT_TRUE(info1->cancelled_for_block);
  EXPECT_TRUE(info1->is_unackable);
  EXPECT_EQ(0u, info1->bytes_sent);
  EXPECT_FALSE(info1->in_flight);
  // Packet 2 keeps its other block and stays in flight.
  EXPECT_FALSE(map_.GetTransmissionInfo(2)->cancelled_for_block);
  EXPECT_EQ(900u, map_.bytes_in_flight());
  // The frames of block 1 are already gone, so repeating the call finds nothing.
  EXPECT_EQ(0u, map_.CancelRetransmissionsForBlock(5, 1));
  // This removes the last frame of packet 2, which now leaves the flight as well.
  EXPECT_EQ(200u, map_.CancelRetransmissionsForBlock(5, 2));
  EXPECT_EQ(0u, map_.bytes_in_flight());
}

}  // namespace
}  // namespace net
