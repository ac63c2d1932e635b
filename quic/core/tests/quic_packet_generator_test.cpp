/*
 * Drives a packet generator against a recording delegate and checks which frames share a packet,
 * how much of a write counts as consumed, and when padding is added. Tests feed in stream data,
 * blocks or control frames; the generator asks the delegate for permission to send, and finished
 * packets are recorded there for comparison. The delegate's allowed_packets limits how many
 * packets it agrees to, with -1 for no limit, while batch mode holds a packet open across calls.
 * Several table-driven tests build a new delegate and generator per case over the fixture's
 * framer, so recorded packets and padding debt don't carry over.
 */
#include "quic/core/quic_packet_generator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_random.h"
#include "quic/core/tests/recording_packet_delegate.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace test {
namespace {

// Fixed output makes padding sizes predictable, because the generator takes the low byte of value
// plus one as the amount. A test that needs another amount changes value before it writes.
class FixedRandom : public QuicRandom {
 public:
  void RandBytes(void* data, size_t len) override { std::memset(data, 0, len); }
  uint64_t RandUint64() override { return value; }
  void Reseed(const void*, size_t) override {}
  uint64_t value = 0x1234;
};

// The fixture's generator runs at the forward-secure level with a NullEncrypter installed. Tests
// that build their own generator reuse framer_ and don't install an encrypter again.
class QuicPacketGeneratorTest : public ::testing::Test {
 protected:
  QuicPacketGeneratorTest()
      : framer_(AllSupportedVersions(), QuicTime::Zero(), Perspective::IS_CLIENT),
        generator_(42, &framer_, &random_, &allocator_, &delegate_) {
    generator_.SetEncrypter(ENCRYPTION_FORWARD_SECURE, new NullEncrypter(Perspective::IS_CLIENT));
    generator_.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
    // The prepared ack covers packets 1 to 10: the upper bound given to Add is exclusive, so 11
    // there matches a largest_observed of 10.
    delegate_.ack.largest_observed = 10;
    delegate_.ack.packets.Add(1, 11);
    delegate_.ack.ack_delay_time = QuicTime::Delta::Zero();
  }

  // The result points at iov_entry_, which in turn points into data. Each call overwrites that
  // single entry, so use one vector before making the next, and keep data alive until the write
  // has returned.
  QuicIOVector Iov(const std::string& data) {
    iov_entry_ = {data.data(), data.size()};
    return QuicIOVector(&iov_entry_, 1, data.size());
  }

  // Gives one inner list per recorded packet, in sending order. It reads delegate_ only, so tests
  // with a local delegate have to build the same list themselves.
  std::vector<std::vector<std::string>> PacketKinds() const {
    std::vector<std::vector<std::string>> out;
    for (const RecordedPacket& p : delegate_.packets) out.push_back(Kinds(p.frames));
    return out;
  }

  // Members are constructed in declaration order. The generator is given the addresses of the four
  // members above it, so it has to stay below them; it is then also destroyed before them.
  FixedRandom random_;
  SimpleBufferAllocator allocator_;
  RecordingPacketDelegate delegate_;
  QuicFramer framer_;
  QuicPacketGenerator generator_;
  QuicIOVectorEntry iov_entry_;
};

// Checks the order in which waiting frames leave and how batch mode changes the packet boundaries.
// In batch mode the stream data joins the waiting frames in one packet; outside it those frames go
// out in a packet of their own before the data.
TEST_F(QuicPacketGeneratorTest, PendingFramesLeadInPriorityOrder) {
  for (bool batch : {true, false}) {
    SCOPED_TRACE(batch);
    RecordingPacketDelegate delegate;
    // A new delegate doesn't have the fixture's prepared ack, so it is copied over for the
    // generator to fetch.
    delegate.ack = delegate_.ack;
    delegate.least_unacked = 1;
    QuicPacketGenerator generator(42, &framer_, &random_, &allocator_, &delegate);
    generator.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
    const std::string data = "payload";
    if (batch) generator.StartBatchOperations();
    // Hold everything back so that all four wait in the generator together.
    delegate.allowed_packets = 0;
    generator.SetShouldSendAck(true);
    generator.AddControlFrame(QuicFrame(new QuicWindowUpdateFrame(3, 1000)));  // A
    generator.AddControlFrame(QuicFrame(new QuicBlockedFrame(7)));             // B
    EXPECT_TRUE(generator.HasQueuedFrames());
    // Lifting the limit sends nothing by itself; the ConsumeData call below is what lets the
    // waiting frames out.
    delegate.allowed_packets = -1;
    generator.ConsumeData(5, Iov(data), 0, FIN, nullptr);
    if (batch) generator.FinishBatchOperations();
    std::vector<std::vector<std::string>> kinds;
    for (const RecordedPacket& p : delegate.packets) kinds.push_back(Kinds(p.frames));
    // B was added after A but comes out first, since queued control frames are taken from the
    // newest end. Ack and stop-waiting go ahead of both.
    if (batch) {
      EXPECT_EQ(
          (std::vector<std::vector<std::string>>{{"ack", "stop", "blocked", "window", "stream"}}),
          kinds);
      EXPECT_TRUE(delegate.packets[0].has_ack);
      EXPECT_TRUE(delegate.packets[0].has_stop_waiting);
    } else {
      EXPECT_EQ(
          (std::vector<std::vector<std::string>>{{"ack", "stop", "blocked", "window"}, {"stream"}}),
          kinds);
    }
    EXPECT_FALSE(generator.HasQueuedFrames());
  }
}

// Covers an ack request made when the open packet already holds an ack, and one made when it
// already holds a stop-waiting frame. The first is silently ignored; the second is refused as a
// whole and logged.
TEST_F(QuicPacketGeneratorTest, AckRequestsWhileThePacketHasOne) {
  generator_.StartBatchOperations();
  generator_.SetShouldSendAck(false);
  // The request flag is already clear because the ack moved straight into the open packet, where
  // batch mode keeps it.
  EXPECT_FALSE(generator_.should_send_ack());
  EXPECT_TRUE(generator_.packet_creator()->has_ack());
  generator_.SetShouldSendAck(true);
  EXPECT_FALSE(generator_.should_send_ack());
  // Asking for a stop-waiting frame along with a second ack doesn't add one later either: the
  // packet checked below holds just the ack.
  EXPECT_FALSE(generator_.should_send_stop_waiting());
  generator_.FinishBatchOperations();
  generator_.FlushAllQueuedFrames();
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_EQ(std::vector<std::string>{"ack"}, Kinds(delegate_.packets[0].frames));

  generator_.StartBatchOperations();
  QuicStopWaitingFrame stop_waiting;
  stop_waiting.least_unacked = 2;
  // Puts a stop-waiting frame into the open packet without going through the generator's own
  // request flags. The frame refers to a local variable, which stays in scope until the flush
  // below.
  ASSERT_TRUE(generator_.packet_creator()->AddSavedFrame(QuicFrame(&stop_waiting)));
  {
    // The inner scope limits the capture to this one request.
    crypto_test::LogCapture log;
    generator_.SetShouldSendAck(true);
    EXPECT_TRUE(log.Contains("Should only ever be one pending stop waiting frame."));
  }
  EXPECT_FALSE(generator_.should_send_ack());
  EXPECT_FALSE(generator_.should_send_stop_waiting());
  EXPECT_FALSE(generator_.packet_creator()->has_ack());
  // An ack without stop-waiting is still accepted, and it lands behind the frame already in the
  // packet, hence the order "stop", "ack" below.
  generator_.SetShouldSendAck(false);
  generator_.FinishBatchOperations();
  generator_.FlushAllQueuedFrames();
  ASSERT_EQ(2u, delegate_.packets.size());
  EXPECT_EQ((std::vector<std::string>{"stop", "ack"}), Kinds(delegate_.packets[1].frames));
}

// A 3000-byte write needs three packets: two of at most 1350 bytes carry no more than 2700, and
// the rest goes into the third. Neither a FIN nor the small padding adds a fourth.
TEST_F(QuicPacketGeneratorTest, LargeWriteSplitsIntoPackets) {
  struct Case {
    StreamSendingState state;
    size_t packets;
    bool padding_owed_or_used;
  };
  const Case cases[] = {{NO_FIN, 3, false}, {FIN, 3, false}, {FIN_AND_PADDING, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    RecordingPacketDelegate delegate;
    QuicPacketGenerator generator(42, &framer_, &random_, &allocator_, &delegate);
    generator.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
    const std::string data(3000, 'd');
    QuicConsumedData consumed = generator.ConsumeData(5, Iov(data), 0, c.state, nullptr);
    EXPECT_EQ(3000u, consumed.bytes_consumed);
    EXPECT_EQ(c.state != NO_FIN, consumed.fin_consumed);
    ASSERT_EQ(c.packets, delegate.packets.size());
    const RecordedPacket& last = delegate.packets.back();
    // The recorded frame text is searched for the FIN, which has to travel with the final bytes in
    // the last packet.
    EXPECT_EQ(c.state != NO_FIN, last.frames[0].find("fin: 1") != std::string::npos);
    if (c.padding_owed_or_used) {
      // 1 + (0x1234 & 0xff) = 53 bytes, all in the last packet's free space.
      EXPECT_EQ(53, last.num_padding_bytes);
      EXPECT_EQ(0u, generator.packet_creator()->pending_padding_bytes());
    } else {
      EXPECT_EQ(0, last.num_padding_bytes);
    }
  }
}

// When the data packet can't hold all the padding owed, the remainder goes into packets of its
// own. Here 1312 data bytes leave room for about 10 of the 256 bytes, so roughly 246 are still to
// be paid after the first packet.
TEST_F(QuicPacketGeneratorTest, PaddingDebtCarriesToLaterPackets) {
  random_.value = 0xff;                             // 256 bytes owed
  const std::string data(1338 - 14 - 2 - 10, 'd');  // leaves about 10 bytes free
  generator_.StartBatchOperations();
  generator_.ConsumeData(5, Iov(data), 0, FIN_AND_PADDING, nullptr);
  generator_.FinishBatchOperations();
  ASSERT_GE(delegate_.packets.size(), 2u);
  int paid = 0;
  // Summing over all packets keeps the check independent of the exact split between them.
  for (const RecordedPacket& p : delegate_.packets) paid += p.num_padding_bytes;
  EXPECT_EQ(256, paid);
  EXPECT_EQ(std::vector<std::string>{"padding"}, Kinds(delegate_.packets.back().frames));
}

// Crypto data doesn't share a packet with other frames, and its packets are padded to full size.
// The waiting window update is therefore sent alone first; then 2000 bytes fill one packet and
// leave a second one part empty, which padding brings up to 1350.
TEST_F(QuicPacketGeneratorTest, CryptoWriteFlushesOtherFramesFirstAndPads) {
  generator_.StartBatchOperations();
  generator_.AddControlFrame(QuicFrame(new QuicWindowUpdateFrame(3, 1000)));
  // Sending is allowed, so the frame went directly into the open packet, and batch mode keeps that
  // packet from being sent yet. Without this state the flush below would not be exercised.
  ASSERT_TRUE(generator_.packet_creator()->HasPendingRetransmittableFrames());
  ASSERT_TRUE(delegate_.packets.empty());
  const std::string hello(2000, 'h');
  QuicConsumedData consumed =
      generator_.ConsumeData(kCryptoStreamId, Iov(hello), 0, NO_FIN, nullptr);
  EXPECT_EQ(2000u, consumed.bytes_consumed);
  // Still in batch mode, yet nothing is left open.
  EXPECT_FALSE(generator_.HasQueuedFrames());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"window"}, {"stream"}, {"stream", "padding"}}),
            PacketKinds());
  // Starts at 1 to skip the window update packet, which is neither padded nor part of the
  // handshake.
  for (size_t i = 1; i < delegate_.packets.size(); ++i) {
    EXPECT_EQ(1350u, delegate_.packets[i].bytes.size());
    EXPECT_TRUE(delegate_.packets[i].has_crypto_handshake);
  }
  EXPECT_EQ(IS_HANDSHAKE, delegate_.asked.back().second);
}

// A write stopped by the delegate reports just the bytes that were packed, so the caller knows
// where to resume. The FIN stays unconsumed because the end of the data was not reached.
TEST_F(QuicPacketGeneratorTest, RefusalAfterFirstPacketReportsOnlyItsBytes) {
  delegate_.allowed_packets = 1;
  const std::string data(3000, 'r');
  QuicConsumedData consumed = generator_.ConsumeData(5, Iov(data), 0, FIN, nullptr);
  ASSERT_EQ(1u, delegate_.packets.size());
  // The count is below 1350 because headers take part of the packet, and above 1300 because they
  // take less than 50 bytes.
  EXPECT_LT(consumed.bytes_consumed, 1350u);
  EXPECT_GT(consumed.bytes_consumed, 1300u);
  EXPECT_FALSE(consumed.fin_consumed);

  delegate_.allowed_packets = 0;
  consumed = generator_.ConsumeData(5, Iov(data), 0, FIN, nullptr);
  EXPECT_EQ(0u, consumed.bytes_consumed);
  EXPECT_EQ(1u, delegate_.packets.size());
}

// The block type decides what the generator tells the delegate when asking to send: a window
// request asks as non-retransmittable, the other three types as retransmittable.
TEST_F(QuicPacketGeneratorTest, BlockPacketKindFollowsPacing) {
  struct Case {
    QuicBlockType type;
    HasRetransmittableData expected;
  };
  const Case cases[] = {{BLOCK_TYPE_P0, HAS_RETRANSMITTABLE_DATA},
                        {BLOCK_TYPE_P1, HAS_RETRANSMITTABLE_DATA},
                        {BLOCK_TYPE_FEC, HAS_RETRANSMITTABLE_DATA},
                        {BLOCK_TYPE_WINDOW_REQUEST, NO_RETRANSMITTABLE_DATA}};
  for (const Case& c : cases) {
    // All cases share delegate_, so old questions are cleared to make asked[0] the first one of
    // this case.
    delegate_.asked.clear();
    const std::string data(20, 'w');
    QuicConsumedData consumed =
        generator_.ConsumeBlockData(3, 1, c.type, 5, Iov(data), 0, 0, FIN, nullptr, data.size());
    EXPECT_EQ(20u, consumed.bytes_consumed);
    ASSERT_FALSE(delegate_.asked.empty());
    EXPECT_EQ(c.expected, delegate_.asked[0].first);
    EXPECT_EQ(NOT_HANDSHAKE, delegate_.asked[0].second);
  }
}

// A FEC block that doesn't fit in the open packet is dropped rather than split or moved to a new
// one. With 1000 bytes already packed, at most 350 of the 1350 remain, too few for 600.
TEST_F(QuicPacketGeneratorTest, FecBlockThatDoesNotFitIsCancelled) {
  generator_.StartBatchOperations();
  const std::string small(1000, 's');
  generator_.ConsumeData(5, Iov(small), 0, NO_FIN, nullptr);
  const std::string fec(600, 'f');
  QuicConsumedData consumed = generator_.ConsumeBlockData(9, 1, BLOCK_TYPE_FEC, 7, Iov(fec), 0, 0,
                                                          NO_FIN, nullptr, fec.size());
  EXPECT_TRUE(consumed.is_cancelled);
  EXPECT_EQ(0u, consumed.bytes_consumed);
  generator_.FinishBatchOperations();
  generator_.FlushAllQueuedFrames();
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"stream"}}), PacketKinds());
}

// With 3000 bytes owed, two packets of at most 1350 bytes pay no more than 2700, so a third is
// needed. When the delegate refuses, only the first flush happens and more than half the debt
// remains; 300 bytes fit in that flush, so permission makes no difference.
TEST_F(QuicPacketGeneratorTest, FinishBatchPaysPaddingUntilRefused) {
  struct Case {
    QuicByteCount owed;
    int allowed;
    size_t packets;
    bool paid;
  };
  // Ending the batch flushes once; further padding-only packets need permission.
  const Case cases[] = {
      {300, -1, 1, true}, {300, 0, 1, true}, {3000, -1, 3, true}, {3000, 0, 1, false}};
  for (const Case& c : cases) {
    RecordingPacketDelegate delegate;
    QuicPacketGenerator generator(42, &framer_, &random_, &allocator_, &delegate);
    generator.StartBatchOperations();
    // The debt is set directly on the creator, so no stream frame takes up room and each packet
    // holds padding alone.
    generator.packet_creator()->AddPendingPadding(c.owed);
    delegate.allowed_packets = c.allowed;
    generator.FinishBatchOperations();
    EXPECT_EQ(c.packets, delegate.packets.size());
    EXPECT_EQ(c.paid, generator.packet_creator()->pending_padding_bytes() == 0);
    for (const RecordedPacket& p : delegate.packets) {
      EXPECT_EQ(std::vector<std::string>{"padding"}, Kinds(p.frames));
    }
  }
}

// A probe may exceed the normal 1350-byte limit, but only for that one packet, and it carries no
// retransmittable frames. With a frame already waiting, the probe is refused and logged.
TEST_F(QuicPacketGeneratorTest, MtuProbeIsPaddedToTargetAndRestoresLength) {
  generator_.GenerateMtuDiscoveryPacket(1450, nullptr);
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_EQ(1450u, delegate_.packets[0].bytes.size());
  EXPECT_EQ(0u, delegate_.packets[0].retransmittable_frames);
  EXPECT_EQ(1350u, generator_.GetCurrentMaxPacketLength());

  generator_.StartBatchOperations();
  const std::string data = "x";
  generator_.ConsumeData(5, Iov(data), 0, NO_FIN, nullptr);
  crypto_test::LogCapture log;
  generator_.GenerateMtuDiscoveryPacket(1450, nullptr);
  EXPECT_TRUE(
      log.Contains("MTU discovery packets should only be sent when no other frames needs "
                   "to be sent."));
  EXPECT_EQ(1u, delegate_.packets.size());
  // Sends the open packet so that no frame is left waiting when the fixture is torn down.
  generator_.FinishBatchOperations();
  generator_.FlushAllQueuedFrames();
}

// Three packets hold at most 4050 of the 5000 bytes, so the whole write takes four. When
// permission ends after two, the call returns a partial count and leaves the FIN unconsumed.
TEST_F(QuicPacketGeneratorTest, FastPathSendsWholePacketsWhileAllowed) {
  struct Case {
    int allowed;
    size_t packets;
    bool all;
  };
  const Case cases[] = {{-1, 4, true}, {2, 2, false}};
  for (const Case& c : cases) {
    RecordingPacketDelegate delegate;
    delegate.allowed_packets = c.allowed;
    QuicPacketGenerator generator(42, &framer_, &random_, &allocator_, &delegate);
    generator.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
    const std::string data(5000, 'z');
    QuicConsumedData consumed = generator.ConsumeDataFastPath(5, Iov(data), 0, true, nullptr);
    EXPECT_EQ(c.packets, delegate.packets.size());
    EXPECT_EQ(c.all, consumed.fin_consumed);
    EXPECT_EQ(c.all, consumed.bytes_consumed == data.size());
  }
}

TEST_F(QuicPacketGeneratorTest, FastPathsRefuseTheCryptoStreamWithOneText) {
  const std::string data(100, 'c');
  for (bool block : {false, true}) {
    SCOPED_TRACE(block);
    // A new capture per round keeps the second path from passing on the first one's message.
    crypto_test::LogCapture log;
    if (block) {
      generator_.ConsumeBlockDataFastPath(3, 1, BLOCK_TYPE_P0, kCryptoStreamId, Iov(data), 0, 0,
                                          false, nullptr, data.size());
    } else {
      generator_.ConsumeDataFastPath(kCryptoStreamId, Iov(data), 0, false, nullptr);
    }
    EXPECT_TRUE(log.Contains("Check failed: id != kCryptoStreamId"));
  }
}

// An empty write is valid only if it carries a FIN. The refused call sends nothing, so the single
// packet at the end comes from the second call.
TEST_F(QuicPacketGeneratorTest, EmptyWriteWithoutFinIsRefused) {
  crypto_test::LogCapture log;
  const std::string empty;
  QuicConsumedData consumed = generator_.ConsumeData(5, Iov(empty), 0, NO_FIN, nullptr);
  EXPECT_EQ(0u, consumed.bytes_consumed);
  EXPECT_FALSE(consumed.fin_consumed);
  EXPECT_TRUE(log.Contains("Attempt to consume empty data without FIN."));
  consumed = generator_.ConsumeData(5, Iov(empty), 10, FIN, nullptr);
  EXPECT_TRUE(consumed.fin_consumed);
  EXPECT_EQ(1u, delegate_.packets.size());
}

// Refused control frames wait in the queue, and 1500 of them raise no error.
TEST_F(QuicPacketGeneratorTest, ControlFramesQueueWhileSendingIsRefused) {
  delegate_.allowed_packets = 0;
  for (size_t i = 0; i < 1500; ++i) {
    generator_.AddControlFrame(QuicFrame(new QuicWindowUpdateFrame(5, i)));
  }
  EXPECT_EQ(1500u, generator_.queued_control_frames().size());
  EXPECT_TRUE(delegate_.errors.empty());
  // Once allowed, the newest frames leave first.
  delegate_.allowed_packets = -1;
  generator_.FlushAllQueuedFrames();
  ASSERT_FALSE(delegate_.packets.empty());
  EXPECT_NE(delegate_.packets[0].frames[0].find("byte_offset: 1499"), std::string::npos)
      << delegate_.packets[0].frames[0];
}

// Close details of 2000 bytes can't fit even in an empty 1350-byte packet, so waiting for a new
// packet wouldn't help. The failure reaches the delegate as an error during AddControlFrame
// itself.
TEST_F(QuicPacketGeneratorTest, OversizedControlFrameClosesTheConnection) {
  QuicConnectionCloseFrame* close = new QuicConnectionCloseFrame();
  close->error_details.assign(2000, 'c');
  generator_.AddControlFrame(QuicFrame(close));
  ASSERT_EQ(1u, delegate_.errors.size());
  EXPECT_EQ(QUIC_FAILED_TO_SERIALIZE_PACKET, delegate_.errors[0]);
  EXPECT_EQ("Single frame cannot fit into a packet", delegate_.error_details[0]);
}

}  // namespace
}  // namespace test
}  // namespace net
