/*
 * Checks how a packet creator fills, pads, encrypts and hands over packets, using a client framer
 * with null encryption and a delegate that records each packet and error. Most paths queue frames
 * with ConsumeData or ConsumeBlockData and then call Flush, which serializes the open packet to
 * the delegate. The fast path builds a packet in one CreateAndSerialize call, and
 * ReserializeAllFrames rebuilds a retransmission in a buffer the caller supplies. Tests that need
 * a fresh packet number or padding debt make their own creator on the fixture's framer.
 */
#include "quic/core/quic_packet_creator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_flags.h"
#include "quic/core/tests/recording_packet_delegate.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace test {
namespace {

// creator_ holds pointers to allocator_, delegate_ and framer_, so it is declared after them:
// members are built in declaration order and destroyed in reverse, which keeps all three alive for
// as long as the creator.
class QuicPacketCreatorTest : public ::testing::Test {
 protected:
  QuicPacketCreatorTest()
      : framer_(AllSupportedVersions(), QuicTime::Zero(), Perspective::IS_CLIENT),
        creator_(42, &framer_, &allocator_, &delegate_) {
    // The encrypters serve the shared framer_ as well: the Padding test makes another creator on
    // it and sends at ENCRYPTION_FORWARD_SECURE without setting one again.
    creator_.SetEncrypter(ENCRYPTION_INITIAL, new NullEncrypter(Perspective::IS_CLIENT));
    creator_.SetEncrypter(ENCRYPTION_FORWARD_SECURE, new NullEncrypter(Perspective::IS_CLIENT));
    creator_.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
  }

  // The result points at iov_entry_ and at the bytes of data, and copies neither. A second call
  // overwrites the entry, so use one vector before asking for the next, and keep the string alive
  // while it is read.
  QuicIOVector Iov(const std::string& data) {
    iov_entry_ = {data.data(), data.size()};
    return QuicIOVector(&iov_entry_, 1, data.size());
  }

  // The plaintext room of a 1350-byte packet under the 12-byte null hash.
  static constexpr size_t kMaxPlaintext = 1350 - 12;

  SimpleBufferAllocator allocator_;
  RecordingPacketDelegate delegate_;
  QuicFramer framer_;
  QuicPacketCreator creator_;
  QuicIOVectorEntry iov_entry_;
};

// The last stream frame in a packet can leave out its length, because its data runs to the end.
// Once another frame follows, the length must be written, which costs 2 bytes. BytesFree already
// subtracts them, and ExpansionOnNewFrame reports them.
TEST_F(QuicPacketCreatorTest, StreamFrameFollowedByAnotherCostsItsLengthField) {
  const std::string data(100, 'x');
  QuicFrame frame;
  ASSERT_TRUE(creator_.ConsumeData(5, Iov(data), 0, 0, false, false, &frame));
  EXPECT_EQ(100u, frame.stream_frame->data_length);
  EXPECT_EQ(kMaxPlaintext - creator_.PacketSize() - 2, creator_.BytesFree());
  EXPECT_EQ(2u, creator_.ExpansionOnNewFrame());
  creator_.Flush();
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_EQ(std::vector<std::string>{"stream"}, Kinds(delegate_.packets[0].frames));
  EXPECT_EQ(1u, delegate_.packets[0].retransmittable_frames);
  EXPECT_EQ(1u, delegate_.packets[0].packet_number);
  EXPECT_FALSE(creator_.HasPendingFrames());
}

TEST_F(QuicPacketCreatorTest, DataIsCutToTheRoomLeftAndFinOnlyWhenAllFits) {
  struct Case {
    size_t length;
    bool fin;
    bool expect_fin;
  };
  // 10 bytes fit, so fin is kept. 3000 bytes do not fit in one packet, so the frame must not carry
  // fin even when the caller asks for it, since more stream data is still to come.
  const Case cases[] = {{10, true, true}, {3000, true, false}, {3000, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string data(c.length, 'y');
    QuicFrame frame;
    ASSERT_TRUE(creator_.ConsumeData(5, Iov(data), 0, 0, c.fin, false, &frame));
    // Taking the data and the smallest frame overhead off the packet size leaves the packet
    // header. The last argument of GetMinStreamFrameSize asks for the size as the last frame, the
    // form without a length field.
    const size_t header = creator_.PacketSize() - frame.stream_frame->data_length -
                          QuicFramer::GetMinStreamFrameSize(framer_.version(), 5, 0, true);
    // For 10 bytes the minimum is the data length itself. For 3000 it is the room left, and the
    // equality then holds exactly when PacketSize() equals kMaxPlaintext, so a cut frame must fill
    // the packet to the last byte.
    EXPECT_EQ(
        std::min(c.length, kMaxPlaintext - header -
                               QuicFramer::GetMinStreamFrameSize(framer_.version(), 5, 0, true)),
        frame.stream_frame->data_length);
    EXPECT_EQ(c.expect_fin, frame.stream_frame->fin);
    creator_.Flush();
  }
  EXPECT_EQ(3u, delegate_.packets.size());
  for (const RecordedPacket& p : delegate_.packets) EXPECT_LE(p.bytes.size(), 1350u);
  // The cut packet holds 1338 bytes of plaintext plus the 12-byte hash, which makes 1350.
  EXPECT_EQ(1350u, delegate_.packets[1].bytes.size());
}

TEST_F(QuicPacketCreatorTest, EmptyRemainderBuildsFinFrame) {
  for (bool fin : {true, false}) {
    // A new capture in each round keeps the message logged when fin is false from being seen in
    // another round.
    crypto_test::LogCapture log;
    QuicFrame frame;
    const std::string data = "abc";
    // Starting at offset 3 of a 3-byte vector leaves nothing to send. The frame comes out with fin
    // set in both rounds, and only the call that did not ask for fin logs the message.
    ASSERT_TRUE(creator_.ConsumeData(5, Iov(data), 3, 3, fin, false, &frame));
    EXPECT_TRUE(frame.stream_frame->fin);
    EXPECT_EQ(0u, frame.stream_frame->data_length);
    EXPECT_EQ(!fin, log.Contains("Creating a stream frame with no data or fin."));
    creator_.Flush();
  }
}

TEST_F(QuicPacketCreatorTest, ClientHelloMustFitOnePacket) {
  // The first four bytes carry the client hello tag, which is how this data is told apart from
  // other crypto data. At 2000 bytes it exceeds the 1338 bytes of plaintext, so the creator must
  // report an error where it would cut ordinary stream data.
  std::string chlo(2000, '\0');
  std::memcpy(&chlo[0], &kCHLO, 4);
  QuicFrame frame;
  EXPECT_FALSE(creator_.ConsumeData(kCryptoStreamId, Iov(chlo), 0, 0, false, true, &frame));
  ASSERT_EQ(1u, delegate_.errors.size());
  EXPECT_EQ(QUIC_CRYPTO_CHLO_TOO_LARGE, delegate_.errors[0]);
  EXPECT_EQ(ConnectionCloseSource::CLOSED_BY_SELF, delegate_.sources[0]);
  // The refused hello must leave nothing queued, or the next ConsumeData on this creator would
  // share a packet with it.
  EXPECT_FALSE(creator_.HasPendingFrames());

  // Other crypto data may be cut.
  std::string other(200, 'z');
  EXPECT_TRUE(creator_.ConsumeData(kCryptoStreamId, Iov(other), 0, 0, false, true, &frame));
  creator_.Flush();
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_TRUE(delegate_.packets[0].has_crypto_handshake);
  // The value -1 stands for full padding and not for a byte count: the packet is filled to its
  // maximum size, hence 1350 bytes for only 200 bytes of data.
  EXPECT_EQ(-1, delegate_.packets[0].num_padding_bytes);
  EXPECT_EQ(1350u, delegate_.packets[0].bytes.size());
}

// The refused call on stream 5 reports an error and queues nothing, so the same creator can go on
// to send crypto stream data at ENCRYPTION_NONE.
TEST_F(QuicPacketCreatorTest, StreamDataNeedsEncryptionExceptCryptoStream) {
  creator_.set_encryption_level(ENCRYPTION_NONE);
  const std::string data = "hello";
  QuicFrame frame;
  EXPECT_FALSE(creator_.ConsumeData(5, Iov(data), 0, 0, false, false, &frame));
  ASSERT_EQ(1u, delegate_.errors.size());
  EXPECT_EQ(QUIC_ATTEMPT_TO_SEND_UNENCRYPTED_STREAM_DATA, delegate_.errors[0]);
  EXPECT_TRUE(creator_.ConsumeData(kCryptoStreamId, Iov(data), 0, 0, false, false, &frame));
  creator_.Flush();
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_EQ(ENCRYPTION_NONE, delegate_.packets[0].encryption_level);
}

TEST_F(QuicPacketCreatorTest, FecBlockIsNeverCutUnlessFlagIsOff) {
  const std::string data(2000, 'f');
  // The whole_only round comes first and queues nothing, so the second round starts with an empty
  // packet.
  for (bool whole_only : {true, false}) {
    SCOPED_TRACE(whole_only);
    // The flag is global and outlives the fixture, so it is set back to true after the loop for
    // the tests that run later.
    FLAGS_quic_only_write_whole_fec_frame = whole_only;
    QuicFrame frame;
    ASSERT_TRUE(creator_.ConsumeBlockData(7, 1, BLOCK_TYPE_FEC, 5, Iov(data), 0, 0, 0, true, false,
                                          &frame, data.size()));
    if (whole_only) {
      // ConsumeBlockData returns true here although the 2000 bytes do not fit. A caller has to
      // look at the frame, whose block_id of 0 instead of 7 shows that the block was not taken.
      EXPECT_EQ(0u, frame.block_stream_frame->block_id);
      EXPECT_FALSE(creator_.HasPendingFrames());
      // The frame was not queued, so no packet owns it and the test frees it. In the other branch
      // the frame is pending in the creator and must not be deleted here.
      delete frame.block_stream_frame;
    } else {
      EXPECT_EQ(7u, frame.block_stream_frame->block_id);
      EXPECT_LT(frame.block_stream_frame->data_length, data.size());
      // The end of the block is not in this frame, so the flag stays false although the whole
      // block was offered.
      EXPECT_FALSE(frame.block_stream_frame->fin_of_block);
      EXPECT_TRUE(creator_.HasPendingFrames());
      creator_.Flush();
    }
  }
  FLAGS_quic_only_write_whole_fec_frame = true;
}

TEST_F(QuicPacketCreatorTest, BlockFramesOwnershipByType) {
  struct Case {
    QuicBlockType type;
    size_t retransmittable;
    size_t fec;
  };
  // The columns show where a flushed block frame is counted. P0 and WINDOW_REQUEST go with the
  // retransmittable frames, FEC goes in its own list, and P1 appears in neither, though it is
  // still written to the packet.
  const Case cases[] = {{BLOCK_TYPE_P0, 1, 0},
                        {BLOCK_TYPE_P1, 0, 0},
                        {BLOCK_TYPE_FEC, 0, 1},
                        {BLOCK_TYPE_WINDOW_REQUEST, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const std::string data(50, 'b');
    QuicFrame frame;
    ASSERT_TRUE(creator_.ConsumeBlockData(3, 2, c.type, 5, Iov(data), 0, 0, 100, true, false,
                                          &frame, data.size()));
    EXPECT_TRUE(frame.block_stream_frame->fin_of_block);
    EXPECT_TRUE(frame.block_stream_frame->fin_of_stream);
    creator_.Flush();
    const RecordedPacket& p = delegate_.packets.back();
    EXPECT_EQ(c.retransmittable, p.retransmittable_frames);
    EXPECT_EQ(c.fec, p.fec_frames);
    EXPECT_EQ(std::vector<std::string>{"block"}, Kinds(p.frames));
  }
}

TEST_F(QuicPacketCreatorTest, FecFrameKeepsRecordWithoutData) {
  delegate_.keep_fec = false;
  const std::string data(40, 'e');
  QuicFrame frame;
  ASSERT_TRUE(creator_.ConsumeBlockData(9, 1, BLOCK_TYPE_FEC, 5, Iov(data), 0, 0, 0, false, false,
                                        &frame, data.size()));
  // Saved before Flush so that the same frame object can be inspected once the packet has been
  // handed over.
  QuicBlockStreamFrame* fec = frame.block_stream_frame;
  creator_.Flush();
  // The record stays in the packet's FEC list, its data released.
  EXPECT_EQ(nullptr, fec->data_buffer);
  // Both the raw pointer and the owning buffer are null, so the kept record has no pointer left to
  // the released bytes.
  EXPECT_EQ(nullptr, fec->buffer.get());
  EXPECT_EQ(1u, delegate_.packets.back().fec_frames);
}

TEST_F(QuicPacketCreatorTest, Padding) {
  struct Case {
    const char* name;
    QuicByteCount pending;
    bool full;
    size_t data;  // stream bytes queued first
    QuicByteCount pending_after;
    bool full_size;
  };
  const size_t fill = kMaxPlaintext - 100;  // leaves about 100 bytes free
  // pending_after is not used for the first row: what remains there depends on the header size, so
  // it is computed from the free room below. The third row shows that full padding does not pay
  // the debt, which stays at 300.
  const Case cases[] = {
      {"debt larger than room", 300, false, fill, 0, true},
      {"debt smaller than room", 30, false, 10, 0, false},
      {"full padding keeps debt", 300, true, 10, 300, true},
      {"nothing owed", 0, false, 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPacketDelegate delegate;
    // Each row gets its own creator because a remaining debt stays with the creator: the 300 left
    // by the third row would otherwise add padding to the fourth.
    QuicPacketCreator creator(42, &framer_, &allocator_, &delegate);
    creator.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
    creator.AddPendingPadding(c.pending);
    const std::string data(c.data, 'p');
    QuicFrame frame;
    ASSERT_TRUE(creator.ConsumeData(5, Iov(data), 0, 0, false, c.full, &frame));
    // Read before Flush, while the packet is still open. It already allows for the 2-byte length
    // the stream frame gains when padding follows it, so it is exactly the number of padding bytes
    // that fit.
    const size_t free_before = creator.BytesFree();
    creator.Flush();
    ASSERT_EQ(1u, delegate.packets.size());
    const RecordedPacket& p = delegate.packets[0];
    if (c.full_size) EXPECT_EQ(1350u, p.bytes.size());
    if (&c == &cases[0]) {
      // The packet takes as much of the debt as it has room for and the rest waits for later
      // packets. With 80 bytes free, for example, 220 would remain.
      EXPECT_EQ(300 - free_before, creator.pending_padding_bytes());
    } else {
      EXPECT_EQ(c.pending_after, creator.pending_padding_bytes());
    }
    if (c.full) EXPECT_EQ(-1, p.num_padding_bytes);
    if (c.pending == 30) EXPECT_EQ(30, p.num_padding_bytes);
    EXPECT_EQ(c.pending == 0 && !c.full ? std::vector<std::string>{"stream"}
                                        : (std::vector<std::string>{"stream", "padding"}),
              Kinds(p.frames));
  }
}

TEST_F(QuicPacketCreatorTest, PaddingOnlyPacketsPayTheDebt) {
  creator_.AddPendingPadding(3000);
  int flushes = 0;
  // Flush sends a packet even with no frame queued as long as padding is owed. The limit of 10
  // ends the loop if the debt stops shrinking.
  while (creator_.pending_padding_bytes() > 0 && flushes < 10) {
    creator_.Flush();
    ++flushes;
  }
  // Two packets hold at most 2 x 1338 = 2676 bytes, less than 3000, so a third is needed for the
  // rest.
  EXPECT_EQ(3, flushes);
  for (const RecordedPacket& p : delegate_.packets) {
    EXPECT_EQ(std::vector<std::string>{"padding"}, Kinds(p.frames));
    EXPECT_EQ(0u, p.retransmittable_frames);
  }
}

TEST_F(QuicPacketCreatorTest, PacketNumberLength) {
  struct Case {
    QuicPacketNumber sent;
    QuicPacketNumber least_awaited;
    QuicPacketCount in_flight;
    QuicPacketNumberLength expected;
  };
  // The length must hold four times the larger of two values: the next packet number minus the
  // least awaited one, and the packets in flight. In the first row the delta is 1001 - 990 = 11,
  // so 20 in flight decides and 80 fits in 1 byte. 4 x 20000 = 80000 is too big for 2 bytes, and 4
  // x 2^30 = 2^32 is just too big for 4. A delta of 2^63 times 4 would wrap to 0 in 64 bits, which
  // must not lead to 1 byte.
  const Case cases[] = {
      {1000, 990, 20, PACKET_1BYTE_PACKET_NUMBER},   // 4 x 20
      {1000, 990, 100, PACKET_2BYTE_PACKET_NUMBER},  // 4 x 100
      {1000, 1, 10, PACKET_2BYTE_PACKET_NUMBER},     // 4 x 1000
      {10, 1, 20000, PACKET_4BYTE_PACKET_NUMBER},
      {10, 1, 1u << 30, PACKET_6BYTE_PACKET_NUMBER},
      // A least awaited number past the next one: the delta wraps below 2^64, so 6 bytes.
      {10, 12, 1, PACKET_6BYTE_PACKET_NUMBER},
      {10, 11 + (uint64_t{1} << 63), 1, PACKET_6BYTE_PACKET_NUMBER},  // delta 2^63
      {10, 11, 1, PACKET_1BYTE_PACKET_NUMBER},                        // delta 0, 4 x 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_flight);
    RecordingPacketDelegate delegate;
    QuicPacketCreator creator(42, &framer_, &allocator_, &delegate);
    // A new creator starts at packet number 0, and each flush of one padding byte uses up one
    // number. This reaches c.sent without any stream data.
    for (QuicPacketNumber i = 0; i < c.sent; ++i) {
      creator.AddPendingPadding(1);
      creator.Flush();
    }
    ASSERT_EQ(c.sent, creator.packet_number());
    creator.UpdatePacketNumberLength(c.least_awaited, c.in_flight);
    EXPECT_EQ(c.expected, creator.packet_number_length());
    // The getter shows only the chosen length, so one more packet is sent to check that the length
    // reaches the packet itself.
    creator.AddPendingPadding(1);
    creator.Flush();
    EXPECT_EQ(c.expected, delegate.packets.back().packet_number_length);
  }
}

TEST_F(QuicPacketCreatorTest, PacketNumberLengthOnlyChangesBetweenPackets) {
  const std::string data = "q";
  QuicFrame frame;
  ASSERT_TRUE(creator_.ConsumeData(5, Iov(data), 0, 0, false, false, &frame));
  crypto_test::LogCapture log;
  // With 2^20 packets in flight, four times that number would need 4 bytes. A frame is already
  // queued and its room was worked out with a 1-byte number, so the call logs a message and leaves
  // the length alone.
  creator_.UpdatePacketNumberLength(1, 1u << 20);
  EXPECT_EQ(PACKET_1BYTE_PACKET_NUMBER, creator_.packet_number_length());
  EXPECT_TRUE(
      log.Contains("Called UpdatePacketNumberLength with 1 queued_frames.  First frame "
                   "type:8 last frame type:8"));
  creator_.Flush();
}

TEST_F(QuicPacketCreatorTest, ReserializeChoosesLevel) {
  struct Case {
    EncryptionLevel current;
    EncryptionLevel original;
    bool handshake;
    EncryptionLevel expected;
  };
  // Handshake data goes out again at its original level, even when the creator has moved on. Other
  // data first sent at ENCRYPTION_INITIAL is raised to ENCRYPTION_FORWARD_SECURE once that is the
  // current level.
  const Case cases[] = {
      {ENCRYPTION_FORWARD_SECURE, ENCRYPTION_INITIAL, false, ENCRYPTION_FORWARD_SECURE},
      {ENCRYPTION_FORWARD_SECURE, ENCRYPTION_INITIAL, true, ENCRYPTION_INITIAL},
      {ENCRYPTION_INITIAL, ENCRYPTION_NONE, true, ENCRYPTION_NONE},
      {ENCRYPTION_INITIAL, ENCRYPTION_INITIAL, false, ENCRYPTION_INITIAL},
  };
  for (const Case& c : cases) {
    creator_.set_encryption_level(c.current);
    QuicFrames frames;
    frames.push_back(QuicFrame(new QuicWindowUpdateFrame(5, 9000)));
    // The frame does not own its data. A string literal lives for the whole program, so it needs
    // no separate variable to outlive the frame.
    frames.push_back(QuicFrame(new QuicStreamFrame(c.handshake ? 1 : 5, false, 0, "again")));
    // The -1 asks for full padding, as in the original packet, which is why the result has a
    // padding frame and is 1350 bytes long.
    QuicPendingRetransmission retransmission(7, LOSS_RETRANSMISSION, frames, c.handshake, -1,
                                             c.original, PACKET_2BYTE_PACKET_NUMBER);
    char buffer[kMaxPacketSize];
    creator_.ReserializeAllFrames(retransmission, buffer, sizeof(buffer));
    const RecordedPacket& p = delegate_.packets.back();
    EXPECT_EQ(c.expected, p.encryption_level);
    EXPECT_EQ(7u, p.original_packet_number);
    EXPECT_EQ(LOSS_RETRANSMISSION, p.transmission_type);
    EXPECT_EQ(PACKET_2BYTE_PACKET_NUMBER, p.packet_number_length);
    // The frames stay with the original packet, named by original_packet_number, so the new packet
    // lists none of its own.
    EXPECT_EQ(0u, p.retransmittable_frames);
    EXPECT_EQ(1350u, p.bytes.size());
    EXPECT_EQ((std::vector<std::string>{"window", "stream", "padding"}), Kinds(p.frames))
        << ::testing::PrintToString(p.frames);
    // The level used for the retransmission lasts for that one call, and the creator's own level
    // is back in force afterwards.
    EXPECT_EQ(c.current, creator_.encryption_level());
    // The creator does not take over the frames of a retransmission, so the test frees them.
    DeleteFrames(&frames);
  }
}

TEST_F(QuicPacketCreatorTest, ReserializeCountsRetransmittedBlocks) {
  // The frames do not own their data: it must outlive them.
  const std::string block(30, 'a'), request(8, 'w');
  QuicFrames frames;
  frames.push_back(
      QuicFrame(new QuicBlockStreamFrame(4, BLOCK_TYPE_P0, 5, 1, false, false, 0, 0, block)));
  frames.push_back(QuicFrame(
      new QuicBlockStreamFrame(5, BLOCK_TYPE_WINDOW_REQUEST, 5, 1, true, false, 0, 30, request)));
  QuicPendingRetransmission retransmission(3, RTO_RETRANSMISSION, frames, false, 0,
                                           ENCRYPTION_FORWARD_SECURE, PACKET_1BYTE_PACKET_NUMBER);
  char buffer[kMaxPacketSize];
  creator_.ReserializeAllFrames(retransmission, buffer, sizeof(buffer));
  // Both block types count as retransmitted blocks, and the bytes are the data only: 30 + 8 = 38.
  EXPECT_EQ(2u, delegate_.packets.back().retransmitted_block_count);
  EXPECT_EQ(38u, delegate_.packets.back().retransmitted_block_bytes);
  DeleteFrames(&frames);
}

TEST_F(QuicPacketCreatorTest, ReserializeIntoTooSmallBufferFailsWithoutWriting) {
  const std::string data(500, 'r');  // outlives the frame, which does not own it
  QuicFrames frames;
  frames.push_back(QuicFrame(new QuicStreamFrame(5, false, 0, data)));
  QuicPendingRetransmission retransmission(3, LOSS_RETRANSMISSION, frames, false, 0,
                                           ENCRYPTION_FORWARD_SECURE, PACKET_1BYTE_PACKET_NUMBER);
  std::vector<char> buffer(600, '\x5a');
  // The creator is given bytes 1 to 100 of a 600-byte buffer, so the bytes on both sides act as
  // guards. The 500 bytes of data cannot fit in 100, and the failure must leave even the offered
  // part untouched.
  creator_.ReserializeAllFrames(retransmission, buffer.data() + 1, 100);
  EXPECT_EQ(0u, delegate_.packets.size());
  ASSERT_EQ(1u, delegate_.errors.size());
  EXPECT_EQ(QUIC_FAILED_TO_SERIALIZE_PACKET, delegate_.errors[0]);
  for (char ch : buffer) ASSERT_EQ('\x5a', ch);
  DeleteFrames(&frames);
}

// A caller's buffer needs to hold the packet, not the largest packet: a retransmission that fits
// is built in it, and one whose tag would not fit fails without writing past the buffer.
TEST_F(QuicPacketCreatorTest, ReserializeIntoABufferThatHoldsThePacket) {
  const std::string data(500, 'r');  // outlives the frames, which do not own it
  // The frames are built anew for each call and freed on success and failure alike, since the
  // creator does not own them.
  auto reserialize = [&](char* buffer, size_t length) {
    QuicFrames frames;
    frames.push_back(QuicFrame(new QuicStreamFrame(5, false, 0, data)));
    QuicPendingRetransmission retransmission(3, LOSS_RETRANSMISSION, frames, false, 0,
                                             ENCRYPTION_FORWARD_SECURE, PACKET_1BYTE_PACKET_NUMBER);
    creator_.ReserializeAllFrames(retransmission, buffer, length);
    DeleteFrames(&frames);
  };
  std::vector<char> buffer(800, '\x5a');
  // 700 bytes is below the 1350-byte packet limit but enough for this packet. The last 100 bytes
  // of the vector are guards.
  reserialize(buffer.data(), 700);
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_TRUE(delegate_.errors.empty());
  const size_t length = delegate_.packets[0].bytes.size();
  EXPECT_GT(length, data.size());
  EXPECT_LT(length, 700u);
  EXPECT_EQ(std::string(buffer.data(), length), delegate_.packets[0].bytes);
  for (size_t i = 700; i < buffer.size(); ++i) ASSERT_EQ('\x5a', buffer[i]);

  // The first call wrote its packet here, so the marker bytes are restored before the guards are
  // checked again.
  std::fill(buffer.begin(), buffer.end(), '\x5a');
  // One byte short of the length just measured, so the plaintext fits but the 12-byte hash after
  // it does not. Only bytes from length - 1 onwards are checked: the part inside the offered
  // length may have been written.
  reserialize(buffer.data(), length - 1);
  EXPECT_EQ(1u, delegate_.packets.size());
  ASSERT_EQ(1u, delegate_.errors.size());
  EXPECT_EQ(QUIC_FAILED_TO_SERIALIZE_PACKET, delegate_.errors[0]);
  for (size_t i = length - 1; i < buffer.size(); ++i) ASSERT_EQ('\x5a', buffer[i]);
}

TEST_F(QuicPacketCreatorTest, MaxPacketLengthIsBoundedByTheBuffer) {
  creator_.SetMaxPacketLength(1452);
  EXPECT_EQ(1452u, creator_.max_packet_length());
  creator_.SetMaxPacketLength(1500);
  // Asking for 1500 leaves the limit at 1452, and the packet built below confirms that this is
  // also the size really used.
  EXPECT_EQ(1452u, creator_.max_packet_length());
  const std::string data(3000, 'm');
  size_t consumed = 0;
  creator_.CreateAndSerializeStreamFrame(5, Iov(data), 0, 0, true, nullptr, &consumed);
  ASSERT_EQ(1u, delegate_.packets.size());
  EXPECT_EQ(1452u, delegate_.packets[0].bytes.size());
}

// A max packet length below the header and the smallest frame leaves the fast path no room: it
// takes no byte then, and every byte it reports taken is in the packet it hands over.
TEST_F(QuicPacketCreatorTest, AFastPathPacketWithoutRoomTakesNoData) {
  creator_.SetMaxPacketLength(20);
  delegate_.keep_fec = false;  // the last kept frames are the packet's own
  // 65537 is 2^16 + 1, so a length narrowed to 16 bits would become 1, and the test would see a
  // small count where 0 is expected.
  const std::string data(65537, 'w');
  for (bool block : {false, true}) {
    SCOPED_TRACE(block);
    delegate_.packets.clear();
    size_t consumed = 0;
    if (block) {
      creator_.CreateAndSerializeBlockStreamFrame(2, 1, BLOCK_TYPE_P0, 5, Iov(data), 0, 0, 0, false,
                                                  nullptr, &consumed, data.size());
    } else {
      creator_.CreateAndSerializeStreamFrame(5, Iov(data), 0, 0, false, nullptr, &consumed);
    }
    EXPECT_EQ(0u, consumed);
    // Handing over no packet is accepted. If there is one, its only frame must carry the same
    // number of bytes as was reported consumed.
    if (delegate_.packets.empty()) continue;
    const QuicFrames& kept = delegate_.last_kept_frames();
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(consumed,
              block ? kept[0].block_stream_frame->data_length : kept[0].stream_frame->data_length);
  }
}

TEST_F(QuicPacketCreatorTest, FastPathBuildsWholePackets) {
  const std::string data(2000, 'F');
  size_t total = 0;
  while (total < data.size()) {
    size_t consumed = 0;
    // total serves as both the position in the vector and the stream offset, so each packet
    // continues where the last one ended. fin is requested every time but appears only in the
    // packet that carries the final byte.
    creator_.CreateAndSerializeStreamFrame(5, Iov(data), total, total, true, nullptr, &consumed);
    // Without progress the loop would never end, so a call that consumes nothing stops the test.
    ASSERT_GT(consumed, 0u);
    total += consumed;
  }
  ASSERT_EQ(2u, delegate_.packets.size());
  EXPECT_EQ(1350u, delegate_.packets[0].bytes.size());
  EXPECT_EQ(1u, delegate_.packets[0].retransmittable_frames);
  EXPECT_NE(delegate_.packets[0].frames[0].find("fin: 0"), std::string::npos)
      << delegate_.packets[0].frames[0];
  EXPECT_NE(delegate_.packets[1].frames[0].find("fin: 1"), std::string::npos)
      << delegate_.packets[1].frames[0];

  // A P1 block on the fast path is not kept for retransmission.
  size_t consumed = 0;
  creator_.CreateAndSerializeBlockStreamFrame(2, 1, BLOCK_TYPE_P1, 5, Iov(data), 0, 0, 0, true,
                                              nullptr, &consumed, data.size());
  EXPECT_GT(consumed, 0u);
  EXPECT_EQ(0u, delegate_.packets.back().retransmittable_frames);
}

// A delegate that lends a place gets its packets built there, byte for byte as in the creator's
// own buffer, on the fast path and through Flush alike.
TEST_F(QuicPacketCreatorTest, PacketsAreBuiltInThePlaceTheDelegateLends) {
  const std::string data(2000, 'L');
  // Produces two packets, one from the fast path and one through Flush, so both ways of building
  // are compared.
  auto build = [&](QuicPacketCreator& creator) {
    size_t consumed = 0;
    creator.CreateAndSerializeStreamFrame(5, Iov(data), 0, 0, true, nullptr, &consumed);
    QuicFrame frame;
    ASSERT_TRUE(creator.ConsumeData(7, Iov(data), 0, 0, false, false, &frame));
    creator.Flush();
  };
  build(creator_);
  ASSERT_EQ(2u, delegate_.packets.size());
  const std::vector<RecordedPacket> own = delegate_.packets;
  delegate_.packets.clear();

  std::vector<char> place(kMaxPacketSize, '\x5a');
  delegate_.lent_buffer = place.data();
  // A new creator is needed because creator_ has already used two packet numbers. Starting again
  // from the beginning, with the same connection id, makes the bytes comparable.
  QuicPacketCreator lending(42, &framer_, &allocator_, &delegate_);
  lending.SetEncrypter(ENCRYPTION_FORWARD_SECURE, new NullEncrypter(Perspective::IS_CLIENT));
  lending.set_encryption_level(ENCRYPTION_FORWARD_SECURE);
  build(lending);
  // place is destroyed at the end of the test body, before the fixture's delegate_, so the pointer
  // is cleared while it is still valid.
  delegate_.lent_buffer = nullptr;
  ASSERT_EQ(2u, delegate_.packets.size());
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(own[i].in_lent_buffer);
    EXPECT_TRUE(delegate_.packets[i].in_lent_buffer);
    EXPECT_EQ(own[i].bytes, delegate_.packets[i].bytes);
    EXPECT_EQ(own[i].frames, delegate_.packets[i].frames);
  }
}

TEST_F(QuicPacketCreatorTest, IovecSpanningEntries) {
  const std::string a = "abc", b = "", c = "defgh";
  QuicIOVectorEntry entries[] = {{a.data(), a.size()}, {b.data(), 0}, {c.data(), c.size()}};
  QuicIOVector iov(entries, 3, 8);
  QuicFrame frame;
  // Offset 2 skips "ab", so the copy takes "c" from the first entry, passes over the empty second
  // one and takes all of "defgh": 8 - 2 = 6 bytes in one frame.
  ASSERT_TRUE(creator_.ConsumeData(5, iov, 2, 0, true, false, &frame));
  EXPECT_EQ("cdefgh",
            std::string(frame.stream_frame->data_buffer, frame.stream_frame->data_length));
  creator_.Flush();
}

TEST_F(QuicPacketCreatorTest, VersionNegotiationIsServerOnly) {
  QuicFramer server_framer(AllSupportedVersions(), QuicTime::Zero(), Perspective::IS_SERVER);
  QuicPacketCreator server(42, &server_framer, &allocator_, &delegate_);
  EXPECT_FALSE(server.send_version_in_packet());
  auto packet = server.SerializeVersionNegotiationPacket({QUIC_VERSION_39, QUIC_VERSION_38});
  ASSERT_TRUE(packet);
  // One byte of flags, 8 bytes of connection id and two versions of 4 bytes each, 17 in all.
  EXPECT_EQ(1u + 8 + 8, packet->length());
  EXPECT_TRUE(creator_.send_version_in_packet());
  crypto_test::LogCapture log;
  // The result is ignored: what matters is that calling this on a client creator logs the failed
  // perspective check.
  creator_.SerializeVersionNegotiationPacket({QUIC_VERSION_39});
  EXPECT_TRUE(log.Contains("Perspective::IS_SERVER == framer_->perspective()"));
}

TEST_F(QuicPacketCreatorTest, StopSendingVersionShrinksStartedPacket) {
  const size_t with_version = creator_.PacketSize();
  creator_.StopSendingVersion();
  // The size read before the call included the version field, so the size already worked out must
  // shrink too, and not just that of later packets.
  EXPECT_EQ(with_version - kQuicVersionSize, creator_.PacketSize());
  creator_.AddPendingPadding(1);
  creator_.Flush();
  EXPECT_EQ(1u, delegate_.packets.size());
}

}  // namespace
}  // namespace test
}  // namespace net
