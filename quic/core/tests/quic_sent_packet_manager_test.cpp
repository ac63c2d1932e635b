/*
 * Drives QuicSentPacketManager with scripted sends, acknowledgements and timer expiries, and
 * checks what it reports, queues for resending and schedules next. Endpoint couples a manager to a
 * mock clock and statistics. The fixture wraps one Endpoint, swaps in a recording send algorithm
 * and registers a recording delegate. Time moves only when a test advances the clock, so the gap
 * between a send and its ack is the RTT sample. Tests that need another configuration or a fresh
 * state per case build their own Endpoint. The last tests run whole transfers through a simulated
 * link.
 */
#include "quic/core/quic_sent_packet_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_tag.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/mock_clock.h"
#include "quic/test_tools/recording_send_algorithm.h"
#include "quic/test_tools/scripted_config.h"
#include "quic/test_tools/sent_packet_manager_simulator.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace net {
namespace {

using test::MakeAck;
using test::MakeSentPacket;

// Takes both observer roles in one object, so the fixture registers the same instance twice with
// the manager. The vectors keep call order, which lets tests compare whole sequences and not just
// totals.
class RecordingDelegate : public QuicSentPacketManager::DebugDelegate,
                          public QuicSentPacketManager::NetworkChangeVisitor {
 public:
  void OnSpuriousPacketRetransmission(TransmissionType type, QuicByteCount bytes) override {
    spurious.push_back({type, bytes});
  }
  void OnPacketLoss(QuicPacketNumber n, TransmissionType type, QuicTime) override {
    losses.push_back({n, type});
  }
  // The ack delay is dropped; the order of the numbers is what tests compare, and a packet
  // reported twice would show up as a repeated entry.
  void OnPacketAcked(QuicPacketNumber n, QuicTime::Delta) override { acked.push_back(n); }
  void OnIncomingAck(const QuicAckFrame&, QuicTime, QuicPacketNumber, bool rtt_updated,
                     QuicPacketNumber) override {
    rtt_updates.push_back(rtt_updated);
  }
  void OnCongestionChange() override { ++congestion_changes; }
  void OnPathDegrading() override { ++path_degrading; }
  // Overwrites the earlier value, so a test sees the size reported last.
  void OnPathMtuIncreased(QuicPacketLength size) override { mtu = size; }

  std::vector<std::pair<TransmissionType, QuicByteCount>> spurious;
  std::vector<std::pair<QuicPacketNumber, TransmissionType>> losses;
  std::vector<QuicPacketNumber> acked;
  std::vector<bool> rtt_updates;
  int congestion_changes = 0;
  int path_degrading = 0;
  QuicPacketLength mtu = 0;
};

// Stands in for the session. It keeps the ids of acknowledged block frames and the old and new
// numbers of retransmissions; the other callbacks are empty or return a fixed answer.
class RecordingNotifier : public SessionNotifierInterface {
 public:
  bool OnFrameAcked(const QuicFrame& frame, QuicTime::Delta, TransmissionType) override {
    // The union member block_stream_frame may be read only when the type says so; other frames are
    // accepted without being recorded.
    if (frame.type == BLOCK_STREAM_FRAME)
      acked_blocks.push_back(frame.block_stream_frame->block_id);
    return true;
  }
  void OnStreamFrameRetransmitted(const QuicStreamFrame&) override {}
  void OnFrameLost(const QuicFrame&) override {}
  void OnFramesToRetransmit(const QuicFrames&, TransmissionType) override {}
  bool IsFrameOutstanding(const QuicFrame&) const override { return false; }
  bool HasPendingCryptoData() const override { return false; }
  void OnPacketRetransmitted(QuicPacketNumber old_number, QuicPacketNumber new_number,
                             TransmissionType) override {
    retransmitted.push_back({old_number, new_number});
  }
  void OnBlockStreamFrameRetransmitted(const QuicBlockStreamFrame&, QuicTime) override {}
  void OnSampleAlarm() override {}

  std::vector<QuicBlockId> acked_blocks;
  std::vector<std::pair<QuicPacketNumber, QuicPacketNumber>> retransmitted;
};

// Builds a block frame for stream 5 with a claimed length of 100 bytes. The frame is allocated on
// the heap because the returned QuicFrame carries just the pointer. The stream id and length
// matter to the cancellation test, which cancels by stream 5 and expects 100 back. Passing another
// block type yields a frame that is not FEC.
QuicFrame FecFrame(QuicBlockId block, QuicBlockType type = BLOCK_TYPE_FEC) {
  QuicBlockStreamFrame* frame = new QuicBlockStreamFrame();
  frame->stream_id = 5;
  frame->block_id = block;
  frame->block_type = type;
  frame->data_length = 100;
  return QuicFrame(frame);
}

// A manager with its own clock and statistics, and the sends and
// acknowledgements the tests script.
struct Endpoint {
  explicit Endpoint(CongestionControlType type = kBBR)
      : manager(Perspective::IS_CLIENT, &clock, &stats, type, LOSS_DETECTION_FACK) {}

  // Fills the two option sets separately because the manager looks some tags up among the sent
  // options and others among the requested ones. A tag put in the wrong set has no effect, as
  // ConfigurationOptions checks.
  void Configure(std::initializer_list<QuicTag> sent,
                 std::initializer_list<QuicTag> requested = {}) {
    test::ScriptedConfig config;
    config.sent_options.insert(sent.begin(), sent.end());
    config.requested_options.insert(requested.begin(), requested.end());
    manager.SetFromConfig(config);
  }
  // `in_flight` false sends it as carrying no retransmittable data.
  void Send(QuicPacketNumber n, QuicPacketLength bytes = 1000, bool frames = true,
            bool crypto = false, bool in_flight = true) {
    SerializedPacket packet = MakeSentPacket(n, bytes, frames, crypto);
    // The 0 says that this packet replaces no earlier one; Retransmit passes the number of the
    // original there.
    manager.OnPacketSent(&packet, 0, clock.Now(), NOT_RETRANSMISSION,
                         in_flight ? HAS_RETRANSMITTABLE_DATA : NO_RETRANSMITTABLE_DATA);
    ClearSerializedPacket(&packet);
  }
  // Sends the next pending retransmission as packet `n`; returns what it resent.
  QuicPendingRetransmission Retransmit(QuicPacketNumber n) {
    // This expectation does not stop the helper. With an empty queue it would go on with packet
    // number 0, which OnPacketSent is also given for a first transmission.
    EXPECT_TRUE(manager.HasPendingRetransmissions());
    // Must be fetched before the send, since the original's number and transmission type are
    // arguments of OnPacketSent. The new packet is built without frames of its own.
    QuicPendingRetransmission pending = manager.NextPendingRetransmission();
    SerializedPacket packet = MakeSentPacket(n, 1000, false);
    manager.OnPacketSent(&packet, pending.packet_number, clock.Now(), pending.transmission_type,
                         HAS_RETRANSMITTABLE_DATA);
    return pending;
  }
  // Ranges are half open: {1, 6} acknowledges 1 to 5 and makes 5 the largest observed. The ack
  // arrives at the clock's current time, so tests advance the clock first when the RTT matters.
  void Ack(std::initializer_list<std::pair<QuicPacketNumber, QuicPacketNumber>> ranges) {
    manager.OnIncomingAck(MakeAck(ranges), clock.Now());
  }

  // The clock and the statistics are declared before the manager, because members are built in
  // that order and the manager is given the addresses of both.
  test::MockClock clock;
  QuicConnectionStats stats;
  QuicSentPacketManager manager;
};

class SentPacketManagerTest : public ::testing::Test {
 protected:
  // The recording algorithm replaces the one the manager was built with; the fixture keeps the
  // pointer to read its events. The handshake is confirmed here so that tests start past it.
  // HandshakeTimeouts needs the earlier state and therefore uses its own Endpoint.
  SentPacketManagerTest() : sender_(new test::RecordingSendAlgorithm()) {
    manager_.SetSendAlgorithm(sender_);
    manager_.SetDebugDelegate(&delegate_);
    manager_.SetNetworkChangeVisitor(&delegate_);
    manager_.SetHandshakeConfirmed();
  }

  // One flag decides both whether the packet has frames and whether it counts as in flight. Tests
  // that need the two to differ must go through Endpoint or call the manager directly.
  void Send(QuicPacketNumber n, QuicPacketLength bytes = 1000, bool retransmittable = true,
            bool crypto = false) {
    ep_.Send(n, bytes, retransmittable, crypto, retransmittable);
  }
  // Both ends are included, unlike the ranges given to Ack: SendRange(1, 5) is matched by Ack({{1,
  // 6}}).
  void SendRange(QuicPacketNumber first, QuicPacketNumber last) {
    for (QuicPacketNumber n = first; n <= last; ++n) Send(n);
  }
  // Returns the number of the packet whose data was resent, not the new number n.
  QuicPacketNumber Retransmit(QuicPacketNumber n) { return ep_.Retransmit(n).packet_number; }
  void Ack(std::initializer_list<std::pair<QuicPacketNumber, QuicPacketNumber>> ranges) {
    ep_.Ack(ranges);
  }

  // Must come before the three references below, which are bound to its members while the fixture
  // is being constructed.
  Endpoint ep_;
  test::MockClock& clock_ = ep_.clock;
  QuicConnectionStats& stats_ = ep_.stats;
  QuicSentPacketManager& manager_ = ep_.manager;
  test::RecordingSendAlgorithm* sender_;
  RecordingDelegate delegate_;
};

TEST_F(SentPacketManagerTest, AcknowledgementsUpdateRttAndFreePackets) {
  SendRange(1, 5);
  EXPECT_EQ(5000u, manager_.GetBytesInFlight());
  clock_.AdvanceMilliseconds(40);
  Ack({{1, 6}});
  EXPECT_EQ(40000, manager_.GetRttStats()->latest_rtt().ToMicroseconds());
  EXPECT_EQ(0u, manager_.GetBytesInFlight());
  EXPECT_FALSE(manager_.HasUnackedPackets());
  // With nothing outstanding, the least unacked number is one past the last packet sent, here 6.
  EXPECT_EQ(6u, manager_.GetLeastUnacked());
  EXPECT_EQ(1u, manager_.GetLeastPacketAwaitedByPeer());
  EXPECT_EQ(5u, manager_.GetLargestObserved());
  ASSERT_EQ(1u, sender_->events.size());
  EXPECT_TRUE(sender_->events[0].rtt_updated);
  EXPECT_EQ(5000u, sender_->events[0].prior_in_flight);
  EXPECT_EQ(5u, sender_->events[0].acked.size());
  EXPECT_TRUE(sender_->events[0].lost.empty());
  EXPECT_EQ((std::vector<QuicPacketNumber>{1, 2, 3, 4, 5}), delegate_.acked);
  // The packets were 1000 bytes each, and the acknowledged size is what gets reported as the
  // path's MTU.
  EXPECT_EQ(1000, delegate_.mtu);
  EXPECT_GE(delegate_.congestion_changes, 1);
}

// Packet 2 stays in flight throughout, so the timer has something to probe for. The second ack
// repeats the first and brings no news, so it must not pass for progress.
TEST_F(SentPacketManagerTest, RepeatedLargestObservedUpdatesNoRttAndKeepsTimeoutCounters) {
  SendRange(1, 2);
  clock_.AdvanceMilliseconds(10);
  Ack({{1, 2}});
  ASSERT_EQ(1u, delegate_.rtt_updates.size());
  EXPECT_TRUE(delegate_.rtt_updates[0]);
  // Had the repeated ack been taken as a sample, the latest RTT would become 1010 ms; the last
  // expectation wants the 10 ms of the first ack.
  clock_.AdvanceMilliseconds(1000);
  manager_.OnRetransmissionTimeout();  // tail loss probe
  EXPECT_EQ(1u, manager_.GetConsecutiveTlpCount());
  Ack({{1, 2}});
  EXPECT_FALSE(delegate_.rtt_updates.back());
  EXPECT_EQ(1u, manager_.GetConsecutiveTlpCount());
  EXPECT_EQ(10000, manager_.GetRttStats()->latest_rtt().ToMicroseconds());
}

TEST_F(SentPacketManagerTest, LossIsRetransmittedAndALateAckCountsItSpurious) {
  RecordingNotifier notifier;
  manager_.SetSessionNotifier(&notifier);
  SendRange(1, 10);
  clock_.AdvanceMilliseconds(20);
  // Acknowledges 2 to 10. Packet 1 is then 9 below the largest observed, far enough to be declared
  // lost by distance at once, without a timer.
  Ack({{2, 11}});
  EXPECT_EQ(1u, stats_.up_packets_lost);
  ASSERT_EQ(1u, delegate_.losses.size());
  EXPECT_EQ(1u, delegate_.losses[0].first);
  EXPECT_EQ(LOSS_RETRANSMISSION, delegate_.losses[0].second);
  ASSERT_EQ(1u, sender_->events.back().lost.size());
  // A lost packet leaves flight when it is declared lost, not when its data is resent, so nine
  // acked and one lost add up to zero.
  EXPECT_EQ(0u, manager_.GetBytesInFlight());

  QuicPendingRetransmission pending = manager_.NextPendingRetransmission();
  EXPECT_EQ(1u, pending.packet_number);
  EXPECT_EQ(LOSS_RETRANSMISSION, pending.transmission_type);
  EXPECT_EQ(1u, pending.retransmittable_frames.size());
  EXPECT_EQ(1u, Retransmit(11));
  EXPECT_FALSE(manager_.HasPendingRetransmissions());
  EXPECT_EQ((std::vector<std::pair<QuicPacketNumber, QuicPacketNumber>>{{1, 11}}),
            notifier.retransmitted);

  // The original arrives after all: the retransmission was spurious.
  Ack({{1, 11}});
  EXPECT_EQ(1u, stats_.packets_spuriously_retransmitted);
  EXPECT_EQ(1000u, stats_.bytes_spuriously_retransmitted);
  ASSERT_EQ(1u, delegate_.spurious.size());
  EXPECT_EQ(LOSS_RETRANSMISSION, delegate_.spurious[0].first);
  // This acknowledges 11, the retransmission itself; until then it was still outstanding although
  // its data had already arrived with packet 1.
  Ack({{1, 12}});
  EXPECT_FALSE(manager_.HasUnackedPackets());
}

// Acknowledging 2 to 5 makes packet 1 lost, being 4 below, and queues its data. The next ack
// covers 1 before anything was resent, so the queue entry has to go with it or data already
// delivered would be sent again.
TEST_F(SentPacketManagerTest, AckOfAPacketWithAQueuedRetransmissionDropsTheRetransmission) {
  SendRange(1, 5);
  Ack({{2, 6}});
  EXPECT_TRUE(manager_.HasPendingRetransmissions());
  Ack({{1, 6}});
  EXPECT_FALSE(manager_.HasPendingRetransmissions());
  EXPECT_FALSE(manager_.HasUnackedPackets());
}

TEST_F(SentPacketManagerTest, LossesAreNotReportedWhileTimeoutsAreOutstanding) {
  // Both runs use NTLP, which sets the number of tail loss probes to zero, so that the first
  // expiry counts as a retransmission time-out. They differ in NRTO alone.
  for (bool new_rto : {false, true}) {
    Endpoint ep;
    auto* sender = new test::RecordingSendAlgorithm();
    ep.manager.SetSendAlgorithm(sender);
    if (new_rto) {
      ep.Configure({MakeQuicTag('N', 'T', 'L', 'P'), MakeQuicTag('N', 'R', 'T', 'O')});
    } else {
      ep.Configure({MakeQuicTag('N', 'T', 'L', 'P')});
    }
    ep.manager.SetHandshakeConfirmed();
    for (QuicPacketNumber n = 1; n <= 6; ++n) ep.Send(n);
    ep.clock.AdvanceMilliseconds(600);
    ep.manager.OnRetransmissionTimeout();
    ASSERT_EQ(1u, ep.manager.GetConsecutiveRtoCount());
    // The two timer retransmissions go out as 7 and 8.
    for (QuicPacketNumber n = 7; n <= 8; ++n) {
      EXPECT_EQ(RTO_RETRANSMISSION, ep.Retransmit(n).transmission_type);
    }
    // An ack of 6 alone (old data): 1..3 are lost by distance.
    ep.clock.AdvanceMilliseconds(10);
    ep.Ack({{6, 7}});
    ASSERT_FALSE(sender->events.empty());
    // With NRTO the send algorithm hears of 1, 2 and 3 in the event for this very ack. Without it
    // the event lists no loss.
    EXPECT_EQ(new_rto ? 3u : 0u, sender->events.back().lost.size()) << new_rto;
    // An acknowledgement of 6, sent before the time-out: spurious, counters reset.
    EXPECT_EQ(0u, ep.manager.GetConsecutiveRtoCount());
    // The maximum is a record of the connection and survives the reset of the running count.
    EXPECT_EQ(1u, ep.manager.max_consecutive_rto_count());
  }
}

TEST_F(SentPacketManagerTest, FecCacheReportsAckedFecBlocksAndGivesUpTenBehind) {
  RecordingNotifier notifier;
  manager_.SetSessionNotifier(&notifier);
  for (QuicPacketNumber n = 1; n <= 12; ++n) {
    SerializedPacket packet = MakeSentPacket(n, 1000, true);
    // Packet n carries FEC block n, so block ids in the notifier can be read as packet numbers.
    packet.fec_frames.push_back(FecFrame(static_cast<QuicBlockId>(n)));
    manager_.OnPacketSent(&packet, 0, clock_.Now(), NOT_RETRANSMISSION, HAS_RETRANSMITTABLE_DATA);
    ClearSerializedPacket(&packet);
  }
  EXPECT_EQ(12u, manager_.cached_inband_fec_frame_entries());
  struct Step {
    QuicPacketNumber ack_to;  // acks [2, ack_to)
    // After the ack of 2 to 10, the entries of 1, 11 and 12 remain, which makes 3. Once 11 is
    // acknowledged too, packet 1 is 10 behind and is given up, which leaves 12 alone.
    size_t entries_left;
  } steps[] = {{11, 3}, {12, 1}};
  // Packet 1 is never acknowledged: 9 behind it stays, 10 behind it goes;
  // packets above the largest observed wait.
  for (const Step& s : steps) {
    Ack({{2, s.ack_to}});
    EXPECT_EQ(s.entries_left, manager_.cached_inband_fec_frame_entries()) << s.ack_to;
  }
  // The second ack covers 2 to 10 again, yet each block appears once, because its entry left the
  // cache when it was first reported. Block 1 is absent: giving up is not reported as an ack.
  EXPECT_EQ((std::vector<QuicBlockId>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), notifier.acked_blocks);
}

TEST_F(SentPacketManagerTest, InvalidFecEntryStopsTheWalkAndStays) {
  RecordingNotifier notifier;
  manager_.SetSessionNotifier(&notifier);
  SerializedPacket p1 = MakeSentPacket(1, 1000, true);
  p1.fec_frames.push_back(FecFrame(1));
  // The second frame is not of the FEC type, which makes the whole entry invalid. Block 1, a
  // proper FEC frame in the same entry, must not be reported either.
  p1.fec_frames.push_back(FecFrame(2, BLOCK_TYPE_P0));
  manager_.OnPacketSent(&p1, 0, clock_.Now(), NOT_RETRANSMISSION, HAS_RETRANSMITTABLE_DATA);
  SerializedPacket p2 = MakeSentPacket(2, 1000, true);
  p2.fec_frames.push_back(FecFrame(3));
  manager_.OnPacketSent(&p2, 0, clock_.Now(), NOT_RETRANSMISSION, HAS_RETRANSMITTABLE_DATA);
  Ack({{1, 3}});
  // Nothing of the entry was reported or freed; packet 2's entry was not reached.
  EXPECT_TRUE(notifier.acked_blocks.empty());
  // Entries are counted per packet: three frames in two packets make two entries.
  EXPECT_EQ(2u, manager_.cached_inband_fec_frame_entries());
}

TEST_F(SentPacketManagerTest, AcknowledgementsBeyondTheLargestSentTakeWhatWasSent) {
  // Validating the frame is the connection's job; the manager acknowledges
  // what it sent and moves its largest observed number as told.
  SendRange(1, 3);
  QuicAckFrame beyond = MakeAck({{1, 4}});
  // The range still covers what was sent, 1 to 3, but the largest observed number names a packet
  // that does not exist. With no send time to compare with, the ack yields no RTT sample.
  beyond.largest_observed = 1000000;
  manager_.OnIncomingAck(beyond, clock_.Now());
  EXPECT_EQ(0u, manager_.GetBytesInFlight());
  EXPECT_EQ(1000000u, manager_.GetLargestObserved());
  EXPECT_EQ((std::vector<QuicPacketNumber>{1, 2, 3}), delegate_.acked);
  EXPECT_EQ(std::vector<bool>{false}, delegate_.rtt_updates);
  EXPECT_FALSE(sender_->events.empty());

  // A range reaching far past everything sent costs no walk over its numbers.
  Send(4);
  QuicAckFrame huge;
  // The range holds about 4.6e18 numbers, so visiting them one by one would never finish. The work
  // has to be bounded by the packets that are outstanding.
  huge.packets.Add(1, QuicPacketNumber{1} << 62);
  huge.largest_observed = (QuicPacketNumber{1} << 62) - 1;
  manager_.OnIncomingAck(huge, clock_.Now());
  EXPECT_EQ(0u, manager_.GetBytesInFlight());
  // Packets 1 to 3 lie in the huge range as well but were settled by the first ack, so 4 is the
  // single addition.
  EXPECT_EQ((std::vector<QuicPacketNumber>{1, 2, 3, 4}), delegate_.acked);
  EXPECT_FALSE(manager_.HasUnackedPackets());
}

TEST_F(SentPacketManagerTest, MissingPacketsShrinkAsTheWindowMovesButStillCount) {
  // Every third packet is never acknowledged; their records go once below the
  // least unacked, and the loss rate keeps counting them. The receiver's
  // acknowledgements are cumulative.
  PacketNumberQueue received;
  auto ack_received = [&] {
    QuicAckFrame ack;
    ack.packets = received;
    // The largest observed is the newest packet received, not the newest sent. In the first round
    // 30 is skipped, so the ack stops at 29, and 30 can be found missing only through a later ack.
    ack.largest_observed = received.Max();
    clock_.AdvanceMilliseconds(10);
    manager_.OnIncomingAck(ack, clock_.Now());
  };
  QuicPacketNumber n = 1;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 30; ++i) {
      if (n % 3 != 0) received.Add(n);
      Send(n++);
    }
    ack_received();
    // Their loss retransmissions arrive.
    bool retransmitted = false;
    // Retransmissions are received whatever their number, even a multiple of three. They use up
    // packet numbers, so the next round starts at a shifted n.
    while (manager_.HasPendingRetransmissions()) {
      received.Add(n);
      Retransmit(n++);
      retransmitted = true;
    }
    // Skipped when nothing was resent, as the ack would repeat the one just sent.
    if (retransmitted) ack_received();
  }
  // Thirty consecutive numbers hold ten multiples of three wherever they start, so 50 rounds leave
  // 500 packets unacknowledged.
  EXPECT_EQ(500u, manager_.missing_packet_count());
  EXPECT_LT(manager_.tracked_missing_packets(), 20u);
  // The divisor is the largest sent number, so retransmissions count among the packets sent.
  EXPECT_FLOAT_EQ(500.f / static_cast<float>(manager_.GetLargestSentPacket()),
                  manager_.get_lattest_lost_rate());
}

// An empty queue gives a result with number 0 and no frames. Real packet numbers start at 1 in
// these tests, so 0 cannot be mistaken for one.
TEST_F(SentPacketManagerTest, NextPendingRetransmissionWithNothingQueued) {
  QuicPendingRetransmission pending = manager_.NextPendingRetransmission();
  EXPECT_EQ(0u, pending.packet_number);
  EXPECT_TRUE(pending.retransmittable_frames.empty());
}

TEST_F(SentPacketManagerTest, CryptoRetransmissionsGoFirst) {
  SendRange(1, 2);
  Send(3, 1000, true, true);
  SendRange(4, 10);
  // Acknowledges 5 to 10 and leaves the packets below to be declared lost. Packet 3 alone among
  // them carries handshake data, so it overtakes 1 and 2; after it is resent, the queue falls back
  // to number order.
  Ack({{5, 11}});
  // 1, 2, 3 lost in that order, but the handshake packet comes first.
  EXPECT_EQ(3u, manager_.NextPendingRetransmission().packet_number);
  EXPECT_EQ(3u, Retransmit(11));
  EXPECT_EQ(1u, manager_.NextPendingRetransmission().packet_number);
}

TEST_F(SentPacketManagerTest, RetransmitAllAndNeuter) {
  Send(1, 1000, true, true);  // ENCRYPTION_NONE
  Send(2);                    // forward secure
  // The initial kind selects neither packet, so the queue stays empty.
  manager_.RetransmitUnackedPackets(ALL_INITIAL_RETRANSMISSION);
  EXPECT_FALSE(manager_.HasPendingRetransmissions());
  manager_.RetransmitUnackedPackets(ALL_UNACKED_RETRANSMISSION);
  EXPECT_EQ(1u, manager_.NextPendingRetransmission().packet_number);
  // Queuing everything also takes both packets out of flight, unlike a timer retransmission, which
  // leaves its original in flight.
  EXPECT_EQ(0u, manager_.GetBytesInFlight());
  // Packet 1 was sent unencrypted, so its queued retransmission is dropped and 2 moves to the
  // front.
  manager_.NeuterUnencryptedPackets();
  EXPECT_EQ(2u, manager_.NextPendingRetransmission().packet_number);
  EXPECT_FALSE(manager_.unacked_packets().HasPendingCryptoPackets());
}

TEST_F(SentPacketManagerTest, UndoCancelsLossRetransmissionsAboveTheNewestAck) {
  ep_.Configure({MakeQuicTag('U', 'N', 'D', 'O')});
  SendRange(1, 10);
  Ack({{5, 6}});  // 1 lost (4 below)
  EXPECT_TRUE(manager_.HasPendingRetransmissions());
  // A later ack whose newest packet is below the queued one: nothing undone.
  Ack({{5, 7}});
  EXPECT_TRUE(manager_.HasPendingRetransmissions());
}

TEST_F(SentPacketManagerTest, CancellingABlockPrunesItsQueuedRetransmissions) {
  SerializedPacket packet = MakeSentPacket(1, 1000, false);
  // The block frame is the only thing to resend in packet 1. Once it is cancelled the packet has
  // nothing left, and so its queue entry has to go as well.
  packet.retransmittable_frames.push_back(FecFrame(9, BLOCK_TYPE_P0));
  manager_.OnPacketSent(&packet, 0, clock_.Now(), NOT_RETRANSMISSION, HAS_RETRANSMITTABLE_DATA);
  SendRange(2, 5);
  Ack({{2, 6}});
  ASSERT_TRUE(manager_.HasPendingRetransmissions());
  // The result is the number of data bytes cancelled, here the 100 that FecFrame sets.
  EXPECT_EQ(100u, manager_.cancel_retransmissions_for_block(5, 9));
  EXPECT_FALSE(manager_.HasPendingRetransmissions());
}

TEST_F(SentPacketManagerTest, ConfigurationOptions) {
  // The loss detection tags are looked up among the requested options, NTLP among the sent ones.
  // The third case asks for three loss detection types at once and shows that LFAK wins. The last
  // case swaps the two lists, so both defaults remain: FACK and two probes.
  struct Case {
    std::vector<QuicTag> requested;
    std::vector<QuicTag> sent;
    LossDetectionType loss_type;
    size_t max_tlps;
  } cases[] = {
      {{}, {}, LOSS_DETECTION_FACK, 2},
      {{MakeQuicTag('T', 'I', 'M', 'E')},
       {MakeQuicTag('N', 'T', 'L', 'P')},
       LOSS_DETECTION_TIME,
       0},
      {{MakeQuicTag('T', 'I', 'M', 'E'), MakeQuicTag('A', 'T', 'I', 'M'),
        MakeQuicTag('L', 'F', 'A', 'K')},
       {},
       LOSS_DETECTION_LAZY_FACK,
       2},
      // Option tags only count where they are looked up.
      {{MakeQuicTag('N', 'T', 'L', 'P')},
       {MakeQuicTag('T', 'I', 'M', 'E')},
       LOSS_DETECTION_FACK,
       2},
  };
  for (const Case& c : cases) {
    Endpoint ep;
    test::ScriptedConfig config;
    config.requested_options.insert(c.requested.begin(), c.requested.end());
    config.sent_options.insert(c.sent.begin(), c.sent.end());
    ep.manager.SetFromConfig(config);
    EXPECT_EQ(c.loss_type, ep.manager.loss_detection_type());
    EXPECT_EQ(c.max_tlps, ep.manager.max_tail_loss_probes());
    EXPECT_TRUE(ep.manager.using_pacing());
  }
}

TEST_F(SentPacketManagerTest, SendersOtherThanBbrAreNotAvailable) {
  // The Endpoint is built with kReno and then asked for yet another sender by tag. The manager has
  // a usable algorithm from construction on, and BBR is in place after configuration.
  for (QuicTag tag : {MakeQuicTag('R', 'E', 'N', 'O'), MakeQuicTag('B', 'Y', 'T', 'E')}) {
    Endpoint ep(kReno);
    ASSERT_NE(nullptr, ep.manager.GetSendAlgorithm());
    test::ScriptedConfig config;
    config.requested_options.insert(tag);
    ep.manager.SetFromConfig(config);
    EXPECT_EQ(kBBR, ep.manager.GetSendAlgorithm()->GetCongestionControlType());
  }
}

TEST_F(SentPacketManagerTest, PccIsAskedForByATagEndingInAZeroByte) {
  struct Case {
    QuicTag tag;
    bool asks_for_pcc;
  } cases[] = {
      {MakeQuicTag('P', 'C', 'C', '\0'), true},
      {MakeQuicTag('P', 'C', 'C', '0'), false},
  };
  // The flag is global to the process, so it has to be put back for later tests. The loop uses
  // expectations that do not return early, so a failed one still reaches the restoring line.
  const bool saved = FLAGS_quic_reloadable_flag_quic_enable_pcc;
  FLAGS_quic_reloadable_flag_quic_enable_pcc = true;
  for (const Case& c : cases) {
    // A new capture for each case keeps the message logged for the first tag from being found
    // while checking the second.
    crypto_test::LogCapture capture;
    Endpoint ep;
    test::ScriptedConfig config;
    config.requested_options.insert(c.tag);
    ep.manager.SetFromConfig(config);
    EXPECT_EQ(c.asks_for_pcc, capture.Contains("No sender for congestion control type 5")) << c.tag;
    // There is no PCC sender here: BBR stays, and so does pacing.
    EXPECT_EQ(kBBR, ep.manager.GetSendAlgorithm()->GetCongestionControlType());
    EXPECT_TRUE(ep.manager.using_pacing());
  }
  FLAGS_quic_reloadable_flag_quic_enable_pcc = saved;
}

TEST_F(SentPacketManagerTest, InitialRttFromTheConfiguration) {
  // A received value is limited to 10 ms at the bottom and 15 s at the top: 5000 us becomes 10000
  // and 20000000 becomes 15000000. A received 0 counts as absent, so the value to send is used if
  // there is one, otherwise the default of 100000 us. When both are given, the received one wins.
  struct Case {
    bool received;
    uint32_t received_us;
    bool to_send;
    uint32_t to_send_us;
    int64_t initial_us;
  } cases[] = {
      {true, 5000, false, 0, 10000},        {true, 20000000, false, 0, 15000000},
      {true, 0, false, 0, 100000},          {true, 0, true, 300000, 300000},
      {true, 250000, true, 300000, 250000}, {false, 0, false, 0, 100000},
  };
  for (const Case& c : cases) {
    Endpoint ep;
    test::ScriptedConfig config;
    config.has_received_initial_rtt = c.received;
    config.received_initial_rtt_us = c.received_us;
    config.has_initial_rtt_to_send = c.to_send;
    config.initial_rtt_to_send_us = c.to_send_us;
    ep.manager.SetFromConfig(config);
    EXPECT_EQ(c.initial_us, ep.manager.GetRttStats()->initial_rtt_us()) << c.received_us;
  }
}

// The retransmission timer.

TEST_F(SentPacketManagerTest, RtoBackoffWithoutSmoothedRtt) {
  ep_.Configure({MakeQuicTag('N', 'T', 'L', 'P')});
  Send(1);
  // Without an RTT the delay starts at 500 ms and doubles with each consecutive time-out. The
  // eighth would be 500 x 128 = 64000 ms and is cut to 60000, where it stays.
  const int64_t expected_ms[] = {500,   1000,  2000,  4000,  8000,  16000,
                                 32000, 60000, 60000, 60000, 60000, 60000};
  QuicPacketNumber next = 2;
  for (size_t i = 0; i < sizeof(expected_ms) / sizeof(expected_ms[0]); ++i) {
    EXPECT_EQ(expected_ms[i] * 1000, manager_.GetRetransmissionDelay().ToMicroseconds()) << i;
    EXPECT_EQ(QuicSentPacketManager::RTO_MODE, manager_.GetRetransmissionMode());
    manager_.OnRetransmissionTimeout();
    // The data of packet 1 has to move on to a new packet each time, otherwise the next expiry
    // would have its retransmission still waiting in the queue.
    Retransmit(next++);
  }
  EXPECT_EQ(12u, manager_.GetConsecutiveRtoCount());
  EXPECT_EQ(12u, stats_.rto_count);
}

TEST_F(SentPacketManagerTest, RtoDelayFromSmoothedRtt) {
  // A first sample s sets the smoothed RTT to s and the deviation to s / 2, so the delay is s + 4
  // x s / 2 = 3s, with a floor of 200 ms. Thus 100 ms gives 300, while 30 ms would give 90 and is
  // raised to 200.
  struct Case {
    int64_t sample_ms;
    int64_t rto_ms;
  } cases[] = {{30, 200}, {100, 300}, {20, 200}};
  for (const Case& c : cases) {
    Endpoint ep;
    ep.Send(1, 1000);
    ep.clock.AdvanceMilliseconds(c.sample_ms);
    ep.manager.OnIncomingAck(MakeAck({{1, 2}}), ep.clock.Now());
    EXPECT_EQ(c.rto_ms * 1000, ep.manager.GetRetransmissionDelay().ToMicroseconds()) << c.sample_ms;
  }
}

TEST_F(SentPacketManagerTest, TailLossProbeDelays) {
  struct Case {
    std::vector<QuicPacketLength> in_flight;
    bool half_rtt;
    int64_t delay_us;
  } cases[] = {
      {{1200}, false, 160000},       // max(80 ms, 60 ms + 100 ms)
      {{1200, 1200}, false, 80000},  // 2 x srtt
      {{1461}, false, 80000},        // one packet larger than a segment counts as several
      {{1200}, true, 20000},         // half an RTT for the first probe
  };
  for (const Case& c : cases) {
    Endpoint ep;
    ep.manager.SetHandshakeConfirmed();
    if (c.half_rtt) {
      ep.Configure({MakeQuicTag('T', 'L', 'P', 'R')});
    }
    // This exchange sets the smoothed RTT and leaves nothing in flight, so the delay depends on
    // the packets of the case alone.
    ep.Send(1, 1000);
    ep.clock.AdvanceMilliseconds(40);
    ep.manager.OnIncomingAck(MakeAck({{1, 2}}), ep.clock.Now());  // srtt 40 ms
    QuicPacketNumber n = 2;
    for (QuicPacketLength bytes : c.in_flight) {
      ep.Send(n++, bytes);
    }
    EXPECT_EQ(c.delay_us, ep.manager.GetTailLossProbeDelay().ToMicroseconds());
    EXPECT_EQ(QuicSentPacketManager::TLP_MODE, ep.manager.GetRetransmissionMode());
    // The packets were sent at the current clock reading, so the deadline is exactly one probe
    // delay from now.
    EXPECT_EQ(ep.clock.Now() + ep.manager.GetTailLossProbeDelay(),
              ep.manager.GetRetransmissionTime());
  }
}

TEST_F(SentPacketManagerTest, HandshakeTimeouts) {
  for (bool conservative : {false, true}) {
    Endpoint ep;
    if (conservative) {
      ep.Configure({MakeQuicTag('C', 'O', 'N', 'H')});
    }
    ep.Send(1, 1000, true, true);
    // Deadlines count from the newest new handshake packet; retransmissions
    // carry the old data and do not move it.
    const QuicTime hello_time = ep.clock.Now();
    // No RTT is known yet, so the delays build on the initial 100 ms: 1.5 times that by default,
    // twice that with CONH, doubling after each time-out.
    const int64_t expected_ms[][3] = {{150, 300, 600}, {200, 400, 800}};
    QuicPacketNumber next = 2;
    for (int64_t delay_ms : expected_ms[conservative ? 1 : 0]) {
      EXPECT_EQ(QuicSentPacketManager::HANDSHAKE_MODE, ep.manager.GetRetransmissionMode());
      EXPECT_EQ(delay_ms * 1000, ep.manager.GetCryptoRetransmissionDelay().ToMicroseconds());
      // The delays are not added up. By default the timer fires 150, 300 and 600 ms after the
      // hello, so the second expiry comes just 150 ms after the first.
      const QuicTime deadline = hello_time + QuicTime::Delta::FromMilliseconds(delay_ms);
      EXPECT_EQ(deadline, ep.manager.GetRetransmissionTime());
      ep.clock.AdvanceTime(deadline - ep.clock.Now());
      ep.manager.OnRetransmissionTimeout();
      // An expiry allows one packet to go out at once, whatever the send algorithm says. Until
      // that packet is sent no deadline is set, which is why the time is zero here and a real
      // deadline again on the next pass.
      EXPECT_EQ(1u, ep.manager.pending_timer_transmission_count());
      EXPECT_EQ(QuicTime::Zero(), ep.manager.GetRetransmissionTime());
      EXPECT_TRUE(ep.manager.TimeUntilSend(ep.clock.Now()).IsZero());
      QuicPendingRetransmission pending = ep.Retransmit(next++);
      EXPECT_EQ(HANDSHAKE_RETRANSMISSION, pending.transmission_type);
      EXPECT_TRUE(pending.has_crypto_handshake);
    }
    EXPECT_EQ(3u, ep.stats.crypto_retransmit_count);
    ep.manager.SetHandshakeConfirmed();
    EXPECT_NE(QuicSentPacketManager::HANDSHAKE_MODE, ep.manager.GetRetransmissionMode());
  }
}

TEST_F(SentPacketManagerTest, TailLossProbeMarksNothingUntilAskedToResendOldData) {
  SendRange(1, 2);
  EXPECT_EQ(QuicSentPacketManager::TLP_MODE, manager_.GetRetransmissionMode());
  clock_.AdvanceTime(manager_.GetRetransmissionTime() - clock_.Now());
  // The expiry grants one probe but picks no data, which leaves the caller free to send new data
  // instead. MaybeRetransmitTailLossProbe is the request to use the oldest outstanding packet.
  manager_.OnRetransmissionTimeout();
  EXPECT_FALSE(manager_.HasPendingRetransmissions());
  EXPECT_EQ(1u, stats_.tlp_count);
  EXPECT_TRUE(manager_.MaybeRetransmitTailLossProbe());
  QuicPendingRetransmission pending = manager_.NextPendingRetransmission();
  EXPECT_EQ(1u, pending.packet_number);
  EXPECT_EQ(TLP_RETRANSMISSION, pending.transmission_type);
  // Timer retransmissions stay in flight.
  EXPECT_EQ(2000u, manager_.GetBytesInFlight());
  Retransmit(3);
  // Sending packet 3 used up the grant of the first expiry, so there is no probe left to fill.
  EXPECT_FALSE(manager_.MaybeRetransmitTailLossProbe());
  // The second probe, then the time-out.
  manager_.OnRetransmissionTimeout();
  EXPECT_EQ(2u, manager_.GetConsecutiveTlpCount());
  // New data serves as the second probe. With two consecutive probes, the default maximum, the
  // next expiry is a retransmission time-out.
  Send(4);
  EXPECT_EQ(QuicSentPacketManager::RTO_MODE, manager_.GetRetransmissionMode());
}

TEST_F(SentPacketManagerTest, SecondConsecutiveRtoReportsADegradingPath) {
  ep_.Configure({MakeQuicTag('N', 'T', 'L', 'P')});
  SendRange(1, 3);
  // In flight without frames to resend (an MTU probe, say).
  SerializedPacket probe = MakeSentPacket(4, 50, false);
  manager_.OnPacketSent(&probe, 0, clock_.Now(), NOT_RETRANSMISSION, HAS_RETRANSMITTABLE_DATA);
  EXPECT_EQ(3050u, manager_.GetBytesInFlight());
  // The path is reported on the second time-out in a row and not again on the third, so the count
  // stays at 1.
  const int expected_degrading[] = {0, 1, 1};
  QuicPacketNumber next = 5;
  for (int expected : expected_degrading) {
    manager_.OnRetransmissionTimeout();
    EXPECT_EQ(expected, delegate_.path_degrading);
    // Two packets per time-out.
    EXPECT_EQ(2u, manager_.pending_timer_transmission_count());
    Retransmit(next++);
    Retransmit(next++);
  }
  // The probe left flight on the first time-out.
  ASSERT_EQ(1u, delegate_.losses.size());
  EXPECT_EQ(RTO_RETRANSMISSION, delegate_.losses.front().second);
  EXPECT_EQ(4u, delegate_.losses.front().first);
}

TEST_F(SentPacketManagerTest, RetransmissionTimeByMode) {
  EXPECT_EQ(QuicTime::Zero(), manager_.GetRetransmissionTime());
  // Neither in flight nor retransmittable, so it starts no timer.
  Send(1, 50, false);
  EXPECT_EQ(QuicTime::Zero(), manager_.GetRetransmissionTime());
  SendRange(2, 3);
  const QuicTime sent = clock_.Now();
  // Two in flight, no RTT yet: 2 x 100 ms.
  EXPECT_EQ(sent + QuicTime::Delta::FromMilliseconds(200), manager_.GetRetransmissionTime());
  // Early retransmit: 2 acked while everything sent is at or below it.
  clock_.AdvanceMilliseconds(30);
  // Acknowledges packet 3 alone. Packet 2 is one below it, too close to be lost by distance, so a
  // loss timer has to decide.
  Ack({{3, 4}});
  EXPECT_EQ(QuicSentPacketManager::LOSS_MODE, manager_.GetRetransmissionMode());
  // Loss delay: max(5 ms, 30 + 30/4 ms) after packet 2's send time.
  EXPECT_EQ(sent + QuicTime::Delta::FromMicroseconds(37500), manager_.GetRetransmissionTime());
  clock_.AdvanceTime(manager_.GetRetransmissionTime() - clock_.Now());
  manager_.OnRetransmissionTimeout();
  EXPECT_EQ(1u, stats_.loss_timeout_count);
  EXPECT_EQ(2u, manager_.NextPendingRetransmission().packet_number);
}

// Whole transfers over the simulated link.

TEST(SentPacketManagerSimulationTest, LostPacketsAreRecoveredAndTheTailIsProbed) {
  // Bytes are given as packets of 1200. A gap in the middle is revealed by acks of later packets
  // and needs no probe. After the last packet no later ack can come, so its loss shows up through
  // the timer.
  struct Case {
    const char* name;
    std::set<QuicPacketNumber> drops;
    QuicByteCount bytes;
    bool expect_tlp;
  } cases[] = {
      {"clean", {}, 200 * 1200, false},
      {"burst in the middle", {50, 51, 52}, 200 * 1200, false},
      {"last packet", {20}, 20 * 1200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Endpoint ep;
    ep.manager.SetFromConfig(test::ScriptedConfig());
    ep.manager.SetHandshakeConfirmed();
    test::SentPacketManagerSimulator simulator(&ep.clock, &ep.manager,
                                               test::SentPacketManagerSimulator::Link());
    std::set<QuicPacketNumber> dropped;
    // Drops each listed number once. Both sets are captured by reference and have to stay alive
    // until RunFor returns.
    simulator.set_drop_filter([&](QuicPacketNumber n) {
      if (c.drops.count(n) == 0 || dropped.count(n) != 0) return false;
      dropped.insert(n);
      return true;
    });
    simulator.set_bytes_to_send(c.bytes);
    simulator.RunFor(QuicTime::Delta::FromSeconds(3));
    EXPECT_EQ(c.drops.size(), simulator.packets_dropped());
    // Everything sent is either first-time data or a retransmission, so resent data cannot be
    // mistaken for progress.
    EXPECT_EQ(c.bytes / 1200 + simulator.retransmissions_sent(), simulator.packets_sent());
    EXPECT_GE(simulator.retransmissions_sent(), c.drops.size());
    // Compares two truth values, so the first two cases also fail if a probe was sent without
    // need.
    EXPECT_EQ(c.expect_tlp, ep.stats.tlp_count > 0) << ep.stats.tlp_count;
    EXPECT_FALSE(ep.manager.HasUnackedPackets());
    EXPECT_EQ(0u, ep.manager.GetBytesInFlight());
    // The probed original is declared lost once its probe is acknowledged.
    EXPECT_EQ(c.drops.size(), ep.stats.up_packets_lost);
  }
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// Random fates on the way out: every packet still gets through, and reordering
// shows up as spurious retransmissions.
TEST(SentPacketManagerSimulationTest, RandomLossReorderingAndDuplication) {
  struct Case {
    const char* name;
    double drop;
    double duplicate;
    double reorder;
    LossDetectionType loss_type;
  } cases[] = {
      {"loss", 0.03, 0, 0, LOSS_DETECTION_FACK},
      {"duplication", 0, 0.1, 0, LOSS_DETECTION_FACK},
      {"reordering", 0, 0, 0.1, LOSS_DETECTION_FACK},
      {"everything, time loss", 0.02, 0.02, 0.05, LOSS_DETECTION_TIME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MockClock clock;
    QuicConnectionStats stats;
    // Built by hand because Endpoint fixes the loss detection type to FACK, and the last case
    // needs the time-based one.
    QuicSentPacketManager manager(Perspective::IS_CLIENT, &clock, &stats, kBBR, c.loss_type);
    manager.SetFromConfig(test::ScriptedConfig());
    manager.SetHandshakeConfirmed();
    test::SentPacketManagerSimulator::Link link;
    link.drop_probability = c.drop;
    link.duplicate_probability = c.duplicate;
    link.reorder_probability = c.reorder;
    // A packet held back for 20 ms can be overtaken by enough later ones to be declared lost and
    // resent, and then still arrive. That is what the spurious count below relies on.
    link.reorder_delay = QuicTime::Delta::FromMilliseconds(20);
    test::SentPacketManagerSimulator simulator(&clock, &manager, link);
    simulator.set_bytes_to_send(1000 * 1200);
    simulator.RunFor(QuicTime::Delta::FromSeconds(10));
    EXPECT_FALSE(manager.HasUnackedPackets());
    // 1000 x 1200 bytes make 1000 first transmissions; what goes beyond that has to be
    // retransmissions.
    EXPECT_EQ(1000u + simulator.retransmissions_sent(), simulator.packets_sent());
    // A lower bound, since a packet that is merely late may be resent too.
    EXPECT_GE(simulator.retransmissions_sent(), simulator.packets_dropped());
    // Duplicates alone must not cause a resend: a second copy of a packet is no sign of loss.
    if (c.drop == 0 && c.reorder == 0) EXPECT_EQ(0u, simulator.retransmissions_sent());
    if (c.drop == 0 && c.reorder > 0) EXPECT_GT(stats.packets_spuriously_retransmitted, 0u);
    if (c.duplicate > 0) EXPECT_GT(simulator.data_link_stats().duplicated, 0u);
  }
}

}  // namespace
}  // namespace net
