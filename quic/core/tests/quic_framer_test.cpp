/*
 * Checks the framer byte for byte: what it writes, what it reads back, and which error and detail
 * text it sets when a packet is refused. Most tests follow one path: a framer for one side builds
 * a packet or takes bytes written out as hex, null protection seals them, a framer for the other
 * side processes the datagram, and a RecordingVisitor keeps what was reported for comparison.
 * Expected bytes are spelled out rather than taken from the builder, so a mistake shared by writer
 * and reader still shows. The framer holds plain pointers to visitors and frames hold plain
 * pointers to their contents, so the order of creation, reuse and deletion matters in each test.
 * Tests that change process-wide state, such as a flag or the log level, put it back themselves.
 */
#include "quic/core/quic_framer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "quic/core/crypto/null_decrypter.h"
#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_data_writer.h"
#include "quic/core/quic_flags.h"
#include "quic/core/tests/quic_framer_test_util.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace {

using test::RecordingVisitor;

// Characters that are not hex digits are skipped without ending a pair, so the tables may use
// spaces freely: "4F 42" gives the two bytes 4F and 42. A last digit without a partner is dropped
// silently, which means a typo in a table shortens the result instead of failing here.
std::string FromHex(const std::string& hex) {
  std::string out;
  int nibbles = 0;
  int value = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    value = value * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<char>(value));
      nibbles = 0;
      value = 0;
    }
  }
  return out;
}

// Writes upper case with one space between bytes and none at the ends, which is the exact form of
// the hex tables, so results can be compared as strings. The casts to uint8_t keep bytes of 0x80
// and above from becoming negative where char is signed; an empty input gives an empty string.
std::string ToHex(base::StringPiece s) {
  static const char* k = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i) out += ' ';
    out += k[(static_cast<uint8_t>(s[i]) >> 4) & 0xF];
    out += k[static_cast<uint8_t>(s[i]) & 0xF];
  }
  return out;
}

// Eight different bytes, so that a swapped or shifted connection id shows up at once in a hex
// comparison.
constexpr QuicConnectionId kConnectionId = 0x0102030405060708ULL;
// These are the 9 bytes in front of the packet number, so with a 1-byte number the payload starts
// at offset 10. The value 0C depends on direction: a server reads it as an 8-byte id with the
// packet number next, while a client expects a 32-byte nonce between the two.
const char kClientHeaderHex[] = "0C 01 02 03 04 05 06 07 08";  // flags, id; pn follows

// Leaves the version flag, reset flag and nonce at their defaults. Tests that need one of them set
// it on the returned header before building.
QuicPacketHeader DataHeader(QuicPacketNumber number, QuicPacketNumberLength length) {
  QuicPacketHeader header;
  header.public_header.connection_id = kConnectionId;
  header.public_header.connection_id_length = PACKET_8BYTE_CONNECTION_ID;
  header.public_header.packet_number_length = length;
  header.packet_number = number;
  return header;
}

// Seals a plaintext client packet (8-byte id, no version) with null protection.
std::string Seal(QuicFramer* framer, const std::string& plaintext, QuicPacketNumberLength length,
                 QuicPacketNumber number) {
  // The buffer is lent, not given: the first false keeps the packet from freeing memory that
  // belongs to the string. The remaining arguments describe the header layout (8-byte id, no
  // version, no nonce, number length), from which the end of the clear header is worked out. They
  // must agree with the bytes in the plaintext, or the wrong part is protected.
  QuicPacket packet(const_cast<char*>(plaintext.data()), plaintext.size(), false,
                    PACKET_8BYTE_CONNECTION_ID, false, false, length);
  // Twice the packet limit, because OversizedDatagramIsRejected has to seal a datagram that is
  // larger than kMaxPacketSize.
  char sealed[2 * kMaxPacketSize];
  size_t n = framer->EncryptPayload(ENCRYPTION_NONE, number, packet, sealed, sizeof(sealed));
  // ASSERT macros return void and so can't be used in a function that returns a string. After a
  // failed seal the caller goes on with an empty datagram.
  EXPECT_GT(n, 0u);
  return std::string(sealed, n);
}

// Feeds the original frames to a visitor so the expectation uses the very
// same text forms as the parsed frames.
std::vector<std::string> Expected(const QuicFrames& frames) {
  // Only reads the frames, so the caller keeps ownership and may even pass a frame whose content
  // lives on the stack, as BlockFrameWithoutItsThirdTypeByte does.
  RecordingVisitor v;
  for (const QuicFrame& f : frames) {
    switch (f.type) {
      case STREAM_FRAME:
        v.OnStreamFrame(*f.stream_frame);
        break;
      case BLOCK_STREAM_FRAME:
        v.OnBlockStreamFrame(*f.block_stream_frame);
        break;
      case ACK_FRAME:
        v.OnAckFrame(*f.ack_frame);
        break;
      case STOP_WAITING_FRAME:
        v.OnStopWaitingFrame(*f.stop_waiting_frame);
        break;
      case RST_STREAM_FRAME:
        v.OnRstStreamFrame(*f.rst_stream_frame);
        break;
      case CONNECTION_CLOSE_FRAME:
        v.OnConnectionCloseFrame(*f.connection_close_frame);
        break;
      case GOAWAY_FRAME:
        v.OnGoAwayFrame(*f.goaway_frame);
        break;
      case WINDOW_UPDATE_FRAME:
        v.OnWindowUpdateFrame(*f.window_update_frame);
        break;
      case BLOCKED_FRAME:
        v.OnBlockedFrame(*f.blocked_frame);
        break;
      case PADDING_FRAME:
        v.OnPaddingFrame(f.padding_frame);
        break;
      // Takes in both pings and MTU probes. A probe is written as the same type byte as a ping, so
      // a ping is what the receiving side reports for it.
      default:
        v.OnPingFrame(QuicPingFrame());
        break;
    }
  }
  return v.frames;
}

// Ranges are half open: {1, 11} means packets 1 to 10, and {5, 6} means packet 5 alone. A negative
// delay stands for an infinite one. The largest packet is stored as given and not checked against
// the ranges, so callers must keep the two in step. The caller owns the result and frees it with
// DeleteFrames or delete.
QuicAckFrame* MakeAck(QuicPacketNumber largest, std::vector<std::pair<uint64_t, uint64_t>> ranges,
                      int64_t delay_us) {
  auto* ack = new QuicAckFrame;
  ack->largest_observed = largest;
  ack->ack_delay_time =
      delay_us < 0 ? QuicTime::Delta::Infinite() : QuicTime::Delta::FromMicroseconds(delay_us);
  for (auto& r : ranges) ack->packets.Add(r.first, r.second);
  return ack;
}

// One frame list with the payload bytes it must turn into. The frames come from a function rather
// than a stored list because their contents are allocated on the heap: each run makes its own set
// and deletes it at the end. The payload bytes leave out the 10-byte header.
struct FrameCase {
  const char* name;
  QuicVersion version;
  std::function<QuicFrames()> frames;
  const char* payload_hex;
  std::vector<std::string> parsed;  // empty: the text forms of the frames
};

// Each row is checked in two independent halves. First the client framer builds the frames and its
// bytes must equal the table; then the table's own bytes are sealed and parsed by a server framer.
// To add a row, work out the bytes by hand, since copying them from the builder would make the
// first half prove nothing.
TEST(QuicFramerTest, FrameWireTablesBothWays) {
  // Static so that the lambdas below can use it without a capture; an ordinary local would not
  // compile there.
  static const std::string k4(4, 'd');
  const FrameCase cases[] = {
      {"stream not last v39",
       QUIC_VERSION_39,
       [] {
         // The type byte E0 is 0x80 for a stream frame, 0x40 for fin and 0x20 for a length field.
         // The length is present because a ping follows; a stream frame that comes last leaves it
         // out and its data runs to the end of the packet, as in "84 05 00 01 61". In that byte,
         // 0x84, the three bits above the lowest two hold 1, meaning a 2-byte offset.
         return QuicFrames{QuicFrame(new QuicStreamFrame(5, true, 0, "abc")),
                           QuicFrame(QuicPingFrame())};
       },
       "E0 05 00 03 61 62 63 07",
       {}},
      {"stream not last v35",
       QUIC_VERSION_35,
       [] {
         // Same frame as the row before, with the 2-byte length now in little-endian order: 03 00
         // instead of 00 03.
         return QuicFrames{QuicFrame(new QuicStreamFrame(5, true, 0, "abc")),
                           QuicFrame(QuicPingFrame())};
       },
       "E0 05 03 00 61 62 63 07",
       {}},
      {"stream offset 1",
       QUIC_VERSION_39,
       [] { return QuicFrames{QuicFrame(new QuicStreamFrame(5, false, 1, "a"))}; },
       "84 05 00 01 61",
       {}},
      {"stream offset 65536, 2-byte id",
       QUIC_VERSION_39,
       [] { return QuicFrames{QuicFrame(new QuicStreamFrame(0x1234, false, 65536, "a"))}; },
       "89 12 34 01 00 00 61",
       {}},
      {"stream 4-byte id, 8-byte offset v35",
       QUIC_VERSION_35,
       [] {
         // The largest form of the header: the low two bits of 9F select a 4-byte id and the next
         // three an 8-byte offset. Both fields are little-endian in this version, so their bytes
         // appear reversed.
         return QuicFrames{
             QuicFrame(new QuicStreamFrame(0x01020304, false, 0x0102030405060708ULL, "z"))};
       },
       "9F 04 03 02 01 08 07 06 05 04 03 02 01 7A",
       {}},
      {"block last",
       QUIC_VERSION_39,
       [] {
         // Mind the argument order: the block id comes first (7) and the stream id third (3), but
         // on the wire the stream id goes before the block id, hence 03 07. In the second byte, 08
         // announces the third type byte. That third byte, 09, joins 08 for the last piece of the
         // block with 01 for the block type.
         return QuicFrames{
             QuicFrame(new QuicBlockStreamFrame(7, BLOCK_TYPE_P1, 3, 0, true, false, 0, 0, k4))};
       },
       "0A 08 09 03 07 00 64 64 64 64",
       {}},
      {"block not last, stream offset 300",
       QUIC_VERSION_39,
       [] {
         // The second byte 0E adds 04 for a stream offset and 02 for a data length to the 08
         // above. The offset stands between stream id and block id as a variable-length integer:
         // 300 is 0x012C, and the top bits 01 mark a 2-byte form, giving 41 2C. The length 00 04
         // is needed because a ping follows.
         return QuicFrames{
             QuicFrame(new QuicBlockStreamFrame(7, BLOCK_TYPE_P1, 3, 0, true, false, 0, 300, k4)),
             QuicFrame(QuicPingFrame())};
       },
       "0A 0E 09 03 41 2C 07 00 00 04 64 64 64 64 07",
       {}},
      {"block fec, fin of stream, block offset",
       QUIC_VERSION_39,
       [] {
         // Values are chosen to leave the 1-byte integer form, which ends at 63: stream 70 becomes
         // 40 46, block offset 64 becomes 40 40, and block id 16384, one past the 2-byte range,
         // becomes 80 00 40 00. Fin of the stream is 01 in the second byte; the block offset is
         // announced by 0x10 in the third, which also carries type 2.
         return QuicFrames{QuicFrame(
             new QuicBlockStreamFrame(16384, BLOCK_TYPE_FEC, 70, 5, false, true, 64, 0, "x"))};
       },
       "0A 09 12 40 46 80 00 40 00 05 40 40 78",
       {}},
      {"block in v35 keeps varint order, LE length",
       QUIC_VERSION_35,
       [] {
         // Only the fixed 2-byte length, 02 00, follows the version's byte order. The ids and the
         // block sn are variable-length integers of one byte each here.
         return QuicFrames{
             QuicFrame(new QuicBlockStreamFrame(1, BLOCK_TYPE_P0, 2, 3, false, false, 0, 0, "ab")),
             QuicFrame(QuicPingFrame())};
       },
       "0A 0A 00 02 01 03 02 00 61 62 07",
       {}},
      {"ack 1..10",
       QUIC_VERSION_39,
       [] {
         // Largest 0A, delay 00 00, then a first block of 0A = 10 packets counted down from the
         // largest, and a zero count of timestamps. With a single range there is no block count in
         // the frame.
         return QuicFrames{QuicFrame(MakeAck(10, {{1, 11}}, 0))};
       },
       "40 0A 00 00 0A 00",
       {}},
      {"ack 1-3 and 6-10",
       QUIC_VERSION_39,
       [] {
         // The 0x20 in the type byte says that more blocks follow, so a count (01) comes before
         // the first block. From 10 down: 05 covers 6 to 10, gap 02 skips 4 and 5, and 03 covers 1
         // to 3.
         return QuicFrames{QuicFrame(MakeAck(10, {{1, 4}, {6, 11}}, 0))};
       },
       "60 0A 00 00 01 05 02 03 00",
       {}},
      {"ack gap of 600",
       QUIC_VERSION_39,
       [] {
         // A gap is one byte, so 600 missing packets (11 to 610) need three steps: 255 + 255 + 90.
         // The first two carry a block length of 0 and act as fillers, and the last, 5A 0A, brings
         // the real block 1 to 10. The count 03 includes the fillers, and the reader must not turn
         // them into ranges.
         return QuicFrames{QuicFrame(MakeAck(620, {{1, 11}, {611, 621}}, 0))};
       },
       "64 02 6C 00 00 03 0A FF 00 FF 00 5A 0A 00",
       {}},
      {"ack infinite delay v35",
       QUIC_VERSION_35,
       [] {
         // An infinite delay is sent as FF FF. The 2-byte largest, 300 = 0x012C, is little-endian
         // in this version, and the block 0B covers the 11 packets 290 to 300.
         return QuicFrames{QuicFrame(MakeAck(300, {{290, 301}}, -1))};
       },
       "44 2C 01 FF FF 0B 00",
       {}},
      {"ack delay 1000000us",
       QUIC_VERSION_39,
       [] {
         // The delay travels as a 16-bit float with 5 exponent and 11 mantissa bits. 0x4F42 has
         // exponent 9 and mantissa 1858, so it means (2048 + 1858) << 8 = 999936. At this size the
         // format moves in steps of 256us; a value between two steps would not come back equal and
         // the second half of the test would fail.
         return QuicFrames{QuicFrame(MakeAck(5, {{5, 6}}, 999936))};
       },
       "40 05 4F 42 01 00",
       {}},
      {"stop waiting",
       QUIC_VERSION_39,
       [] {
         // Sent as the distance back from the packet's own number: 10 - 7 = 3. The reader needs
         // the header's number to recover 7, so this row depends on the packet number 10 used in
         // the loop below.
         auto* f = new QuicStopWaitingFrame;
         f->least_unacked = 7;
         return QuicFrames{QuicFrame(f)};
       },
       "06 03",
       {}},
      {"rst v39",
       QUIC_VERSION_39,
       [] { return QuicFrames{QuicFrame(new QuicRstStreamFrame(5, QUIC_STREAM_CANCELLED, 100))}; },
       "01 00 00 00 05 00 00 00 00 00 00 00 64 00 00 00 06",
       {}},
      {"rst v35",
       QUIC_VERSION_35,
       [] { return QuicFrames{QuicFrame(new QuicRstStreamFrame(5, QUIC_STREAM_CANCELLED, 100))}; },
       "01 05 00 00 00 64 00 00 00 00 00 00 00 06 00 00 00",
       {}},
      {"connection close",
       QUIC_VERSION_39,
       [] {
         // The error code takes four bytes (16 = 00 00 00 10), then a 2-byte length precedes the
         // text, here 3 for "bye".
         auto* f = new QuicConnectionCloseFrame;
         f->error_code = QUIC_PEER_GOING_AWAY;
         f->error_details = "bye";
         return QuicFrames{QuicFrame(f)};
       },
       "02 00 00 00 10 00 03 62 79 65",
       {}},
      {"goaway",
       QUIC_VERSION_39,
       [] { return QuicFrames{QuicFrame(new QuicGoAwayFrame(QUIC_PEER_GOING_AWAY, 7, "hi"))}; },
       "03 00 00 00 10 00 00 00 07 00 02 68 69",
       {}},
      {"window update",
       QUIC_VERSION_39,
       [] { return QuicFrames{QuicFrame(new QuicWindowUpdateFrame(5, 256))}; },
       "04 00 00 00 05 00 00 00 00 00 00 01 00",
       {}},
      {"blocked",
       QUIC_VERSION_39,
       [] { return QuicFrames{QuicFrame(new QuicBlockedFrame(5))}; },
       "05 00 00 00 05",
       {}},
      {"ping and mtu probe",
       QUIC_VERSION_39,
       [] {
         // Both frames are the single byte 07 on the wire, so the reader can't tell them apart and
         // the parsed form is given explicitly.
         return QuicFrames{QuicFrame(QuicPingFrame()), QuicFrame(QuicMtuDiscoveryFrame())};
       },
       "07 07",
       {"ping", "ping"}},
      {"padding counted from v38",
       QUIC_VERSION_38,
       [] {
         // The reader counts the run of zero bytes and then goes on to the 07 behind it. In
         // version 35 padding fills the rest of the packet instead, so no frame could follow; see
         // PaddingToTheEndBeforeVersion38.
         return QuicFrames{QuicFrame(QuicPaddingFrame(5)), QuicFrame(QuicPingFrame())};
       },
       "00 00 00 00 00 07",
       {}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuicFramer client({c.version}, QuicTime::Zero(), Perspective::IS_CLIENT);
    // The test owns these frames; building a packet doesn't free them. They are still needed after
    // parsing, to work out the expected text, so DeleteFrames comes last.
    QuicFrames frames = c.frames();
    char buffer[kMaxPacketSize];
    QuicPacketHeader header = DataHeader(10, PACKET_1BYTE_PACKET_NUMBER);
    size_t length = client.BuildDataPacket(header, frames, buffer, sizeof(buffer));
    // A failed build returns 0, and length - 10 below is unsigned: without this stop it would wrap
    // round and read far past the buffer.
    ASSERT_GT(length, 10u);
    EXPECT_EQ(ToHex(base::StringPiece(buffer, 9)), kClientHeaderHex);
    EXPECT_EQ(static_cast<uint8_t>(buffer[9]), 10);
    EXPECT_EQ(ToHex(base::StringPiece(buffer + 10, length - 10)), c.payload_hex);
    // The size function must agree with the builder, since a wrong size would lead a caller to
    // overfill or waste a packet. The call states that the frame is both first and last, because
    // the last position lets a stream frame omit its length, as the builder does for a lone frame.
    if (frames.size() == 1 && frames[0].type != PING_FRAME) {
      EXPECT_EQ(
          client.GetSerializedFrameLength(frames[0], 1000, true, true, PACKET_1BYTE_PACKET_NUMBER),
          length - 10)
          << "exact size of a single frame";
    }

    // Parse the expected bytes, not the builder's output.
    std::string plaintext =
        FromHex(kClientHeaderHex) + std::string(1, '\x0A') + FromHex(c.payload_hex);
    // The number passed for sealing is the one written in the header, 0x0A.
    std::string datagram = Seal(&client, plaintext, PACKET_1BYTE_PACKET_NUMBER, 10);
    QuicFramer server({c.version}, QuicTime::Zero(), Perspective::IS_SERVER);
    RecordingVisitor visitor;
    server.set_visitor(&visitor);
    EXPECT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
    EXPECT_TRUE(visitor.errors.empty()) << (visitor.details.empty() ? "" : visitor.details[0]);
    ASSERT_EQ(visitor.headers.size(), 1u);
    EXPECT_EQ(visitor.headers[0].packet_number, 10u);
    EXPECT_EQ(visitor.headers[0].public_header.connection_id, kConnectionId);
    // Frames are compared in their text forms, so a field that the visitor's text leaves out is
    // not covered by this check.
    EXPECT_EQ(visitor.frames, c.parsed.empty() ? Expected(frames) : c.parsed);
    EXPECT_EQ(visitor.complete, 1);
    DeleteFrames(&frames);
  }
}

// Before version 38 the requested padding count has no effect on the wire. Of the 20-byte buffer,
// 10 go to the header and 1 to the ping, so the padding asked for as 3 becomes 9, and the reader
// reports 9 as well.
TEST(QuicFramerTest, PaddingToTheEndBeforeVersion38) {
  QuicFramer client({QUIC_VERSION_35}, QuicTime::Zero(), Perspective::IS_CLIENT);
  QuicFrames frames = {QuicFrame(QuicPingFrame()), QuicFrame(QuicPaddingFrame(3))};
  char buffer[20];
  size_t length = client.BuildDataPacket(DataHeader(1, PACKET_1BYTE_PACKET_NUMBER), frames, buffer,
                                         sizeof(buffer));
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(ToHex(base::StringPiece(buffer + 10, 10)), "07 00 00 00 00 00 00 00 00 00");
  std::string datagram = Seal(&client, std::string(buffer, length), PACKET_1BYTE_PACKET_NUMBER, 1);
  QuicFramer server({QUIC_VERSION_35}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server.set_visitor(&visitor);
  ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  EXPECT_EQ(visitor.frames,
            (std::vector<std::string>{"ping", "padding{ num_padding_bytes: 9 }\n"}));
}

// The block count is one byte, so one first block and at most 255 more can be sent. Of the 300
// ranges the 256 highest survive and the oldest 44, packets 2 to 88, are left out.
TEST(QuicFramerTest, AckWithManyRangesKeepsTheHighest255Blocks) {
  QuicAckFrame* ack = new QuicAckFrame;
  ack->ack_delay_time = QuicTime::Delta::Zero();
  // 300 single-packet ranges, two apart: 2, 4, ..., 600.
  for (uint64_t n = 2; n <= 600; n += 2) ack->packets.Add(n);
  ack->largest_observed = 600;
  QuicFrames frames = {QuicFrame(ack)};
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  char buffer[1200];
  QuicPacketHeader header = DataHeader(1, PACKET_1BYTE_PACKET_NUMBER);
  size_t length = client.BuildDataPacket(header, frames, buffer, sizeof(buffer));
  // type, 2-byte largest, delay, count 255, first block, 255 x (gap, length), timestamps.
  EXPECT_EQ(length, 10u + 1 + 2 + 2 + 1 + 1 + 255 * 2 + 1);
  // 0x0258 is the largest packet, 600. FF is the count of further blocks, then 01 is the first
  // block, just packet 600, and the next 01 is the gap, packet 599.
  EXPECT_EQ(ToHex(base::StringPiece(buffer + 10, 8)), "64 02 58 00 00 FF 01 01");
  std::string datagram = Seal(&client, std::string(buffer, length), PACKET_1BYTE_PACKET_NUMBER, 1);
  QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server.set_visitor(&visitor);
  ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  ASSERT_EQ(visitor.acks.size(), 1u);
  const PacketNumberQueue& got = visitor.acks[0].packets;
  EXPECT_EQ(got.NumIntervals(), 256u);
  EXPECT_EQ(got.Max(), 600u);
  // Each further block steps back by two, a gap of one and a length of one, so the lowest packet
  // kept is 600 - 510 = 90.
  EXPECT_EQ(got.Min(), 600u - 2 * 255);
  // A frame that needs more room than the packet has is written with what fits.
  QuicFrames again = {QuicFrame(ack)};
  char small[40];
  size_t small_length = client.BuildDataPacket(header, again, small, sizeof(small));
  ASSERT_GT(small_length, 0u);
  // Offset 15 is the block count: 10 header bytes, then type, 2-byte largest and 2-byte delay. The
  // 30 bytes after the header lose 7 to the fixed fields up to the first block, and 23 / 2 gives
  // 11 blocks. Together with the timestamp count this fills the buffer exactly: 7 + 22 + 1 = 30.
  EXPECT_EQ(static_cast<uint8_t>(small[15]), (40 - 10 - 7) / 2) << "blocks that fit";
  // An ack that is first in its packet may be cut down, so the size reported is all the room there
  // is.
  EXPECT_EQ(
      client.GetSerializedFrameLength(QuicFrame(ack), 12, true, true, PACKET_1BYTE_PACKET_NUMBER),
      12u);
  // Behind another frame the ack is not cut down. Zero tells the caller that it doesn't fit in
  // this packet.
  EXPECT_EQ(
      client.GetSerializedFrameLength(QuicFrame(ack), 12, false, true, PACKET_1BYTE_PACKET_NUMBER),
      0u);
  // Being first doesn't help when the room is too small even for a shortened ack.
  EXPECT_EQ(
      client.GetSerializedFrameLength(QuicFrame(ack), 9, true, true, PACKET_1BYTE_PACKET_NUMBER),
      0u);
  DeleteFrames(&frames);
}

// Timestamps are sent relative to the framer's creation time, so both framers must be given the
// same one for the absolute times to match after the trip.
TEST(QuicFramerTest, AckTimestampsRoundTrip) {
  QuicTime creation = QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(1000);
  QuicFramer client({QUIC_VERSION_39}, creation, Perspective::IS_CLIENT);
  QuicAckFrame* ack = MakeAck(10, {{1, 11}}, 0);
  ack->received_packet_times.push_back({10, creation + QuicTime::Delta::FromMicroseconds(5000)});
  ack->received_packet_times.push_back({8, creation + QuicTime::Delta::FromMicroseconds(5100)});
  QuicFrames frames = {QuicFrame(ack)};
  char buffer[100];
  size_t length = client.BuildDataPacket(DataHeader(2, PACKET_1BYTE_PACKET_NUMBER), frames, buffer,
                                         sizeof(buffer));
  // After the count 02 come two entries. The first has distance 00 from the largest packet and a
  // 4-byte time since creation, 0x1388 = 5000us. The second has distance 02, which is packet 8,
  // and a 2-byte time since the previous entry, 0x64 = 100us.
  EXPECT_EQ(ToHex(base::StringPiece(buffer + 10, length - 10)),
            "40 0A 00 00 0A 02 00 00 00 13 88 02 00 64");
  std::string datagram = Seal(&client, std::string(buffer, length), PACKET_1BYTE_PACKET_NUMBER, 2);
  QuicFramer server({QUIC_VERSION_39}, creation, Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server.set_visitor(&visitor);
  ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  ASSERT_EQ(visitor.acks.size(), 1u);
  EXPECT_EQ(visitor.acks[0].received_packet_times, ack->received_packet_times);
  DeleteFrames(&frames);
}

// The receiving framer reuses one record for the acks it parses; each ack must still reach the
// visitor with its own ranges, delay and timestamps only, in separate packets and in one.
TEST(QuicFramerTest, EachParsedAckCarriesOnlyItsOwnContents) {
  QuicTime creation = QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(1000);
  QuicFramer client({QUIC_VERSION_39}, creation, Perspective::IS_CLIENT);
  // One server framer handles all three packets; a fresh one per packet would hide contents left
  // over from an earlier ack.
  QuicFramer server({QUIC_VERSION_39}, creation, Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server.set_visitor(&visitor);
  QuicAckFrame* wide = MakeAck(40, {{1, 5}, {10, 20}, {30, 41}}, 7);
  wide->received_packet_times.push_back({40, creation + QuicTime::Delta::FromMicroseconds(900)});
  wide->received_packet_times.push_back({38, creation + QuicTime::Delta::FromMicroseconds(950)});
  // Differs from the wide ack in each field checked: one range instead of three, an infinite
  // delay, and no timestamps. Anything left from the wide ack would therefore be visible.
  QuicAckFrame* narrow = MakeAck(44, {{42, 45}}, -1);
  // The lists share the two acks, so DeleteFrames must not run on them; the acks are deleted once
  // each at the end.
  QuicFrames sent[] = {
      {QuicFrame(wide)}, {QuicFrame(narrow)}, {QuicFrame(wide), QuicFrame(narrow)}};
  QuicPacketNumber number = 1;
  for (QuicFrames& frames : sent) {
    char buffer[200];
    size_t length = client.BuildDataPacket(DataHeader(number, PACKET_1BYTE_PACKET_NUMBER), frames,
                                           buffer, sizeof(buffer));
    ASSERT_GT(length, 0u);
    // The header above was built with the current number, and the increment happens in this later
    // statement, so header and sealing use the same value and the next packet gets a higher one.
    std::string datagram =
        Seal(&client, std::string(buffer, length), PACKET_1BYTE_PACKET_NUMBER, number++);
    ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  }
  // Order of arrival: one ack each from the first two packets, then both from the third.
  const QuicAckFrame* want[] = {wide, narrow, wide, narrow};
  ASSERT_EQ(visitor.acks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QuicAckFrame& got = visitor.acks[i];
    EXPECT_EQ(got.largest_observed, want[i]->largest_observed);
    EXPECT_EQ(got.ack_delay_time, want[i]->ack_delay_time);
    EXPECT_EQ(got.packets.intervals(), want[i]->packets.intervals());
    EXPECT_EQ(got.received_packet_times, want[i]->received_packet_times);
  }
  delete wide;
  delete narrow;
}

// Timestamps are optional and go as a whole. The full frame takes 14 bytes; with 13 or 12 both
// entries are dropped, although a frame with just the first one would need only 11. The ack itself
// is still written and the timestamp count becomes 00.
TEST(QuicFramerTest, AckTimestampsAreDroppedWhenTheRoomIsShortAndTheAckStillFits) {
  QuicTime creation = QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(1000);
  QuicFramer framer({QUIC_VERSION_39}, creation, Perspective::IS_CLIENT);
  QuicAckFrame* ack = MakeAck(10, {{1, 11}}, 0);
  ack->received_packet_times.push_back({10, creation + QuicTime::Delta::FromMicroseconds(5000)});
  ack->received_packet_times.push_back({8, creation + QuicTime::Delta::FromMicroseconds(5100)});
  const size_t full = framer.GetAckFrameSize(*ack, PACKET_1BYTE_PACKET_NUMBER);
  struct Case {
    size_t room;
    const char* want_hex;
  };
  const Case cases[] = {
      {full, "40 0A 00 00 0A 02 00 00 00 13 88 02 00 64"},
      {full - 1, "40 0A 00 00 0A 00"},
      {full - 2, "40 0A 00 00 0A 00"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The writer's capacity sets the room being tested, not the array, which is larger than any of
    // the cases.
    QuicDataWriter writer(c.room, buffer, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
    ASSERT_TRUE(framer.AppendAckFrameAndTypeByte(*ack, &writer)) << "room " << c.room;
    EXPECT_EQ(ToHex(base::StringPiece(buffer, writer.length())), c.want_hex) << "room " << c.room;
  }
  // The list exists only to free the ack through DeleteFrames.
  QuicFrames frames = {QuicFrame(ack)};
  DeleteFrames(&frames);
}

// Each payload breaks off inside or just before one field, or holds a value that is out of range,
// and the detail text must name that very field. This pins the order in which the fields are read
// as well as the wording.
TEST(QuicFramerTest, FrameParseErrors) {
  struct Case {
    const char* payload_hex;
    QuicErrorCode error;
    const char* detail;
  };
  // Two ways to read a row. "84 05 00" promises a 2-byte offset but has one byte left, so the
  // offset is reported. In the block frame rows, C0 00 00 01 00 00 00 00 is a complete 8-byte
  // integer worth 2^32, one more than 32 bits can hold, and it is reported as an unreadable field
  // just like a cut one.
  const Case cases[] = {
      {"08", QUIC_INVALID_FRAME_DATA, "Illegal frame type."},
      {"09", QUIC_INVALID_FRAME_DATA, "Illegal frame type."},
      {"0B", QUIC_INVALID_FRAME_DATA, "Illegal frame type."},
      {"20", QUIC_INVALID_FRAME_DATA, "Illegal frame type."},
      {"0A", QUIC_INVALID_FRAME_DATA, "Unable to read frame type."},
      {"0A 08 01 03 C0 00 00 01 00 00 00 00 00", QUIC_INVALID_STREAM_DATA,
       "Unable to read block id."},
      {"0A 08", QUIC_INVALID_STREAM_DATA, "Unable to read extype."},
      {"0A 0A 00 03 01 02 00 09 61", QUIC_INVALID_STREAM_DATA, "Unable to read frame data."},
      {"E0 05 00 09 61", QUIC_INVALID_STREAM_DATA, "Unable to read frame data."},
      {"84 05 00", QUIC_INVALID_STREAM_DATA, "Unable to read offset."},
      {"40 0A 00", QUIC_INVALID_ACK_DATA, "Unable to read ack delay time."},
      {"60 0A 00 00 01 05 02", QUIC_INVALID_ACK_DATA, "Unable to ack block length."},
      {"40 0A 00 00 0A", QUIC_INVALID_ACK_DATA, "Unable to read num received packets."},
      {"01 00 00 00 05", QUIC_INVALID_RST_STREAM_DATA,
       "Unable to read rst stream sent byte offset."},
      {"02 00 00 00 10 00 05 61", QUIC_INVALID_CONNECTION_CLOSE_DATA,
       "Unable to read connection close error details."},
      {"03 00 00 00 10", QUIC_INVALID_GOAWAY_DATA, "Unable to read last good stream id."},
      {"04 00 00 00 05 00", QUIC_INVALID_WINDOW_UPDATE_DATA, "Unable to read window byte_offset."},
      {"05 00", QUIC_INVALID_BLOCKED_DATA, "Unable to read stream_id."},
      {"", QUIC_MISSING_PAYLOAD, "Packet has no frames."},
      // Every field cut short, and the 32-bit bounds of the block frame's ids.
      {"80", QUIC_INVALID_STREAM_DATA, "Unable to read stream_id."},
      {"A0 05 00", QUIC_INVALID_STREAM_DATA, "Unable to read frame data."},
      {"0A 08 09", QUIC_INVALID_STREAM_DATA, "Unable to read stream_id."},
      {"0A 08 09 C0 00 00 01 00 00 00 00 07 00", QUIC_INVALID_STREAM_DATA,
       "Unable to read stream_id."},
      {"0A 0C 09 03", QUIC_INVALID_STREAM_DATA, "Unable to read stream offset."},
      {"0A 08 09 03 07", QUIC_INVALID_STREAM_DATA, "Unable to read block sn."},
      {"0A 08 09 03 07 C0 00 00 01 00 00 00 00", QUIC_INVALID_STREAM_DATA,
       "Unable to read block sn."},
      {"0A 08 19 03 07 00", QUIC_INVALID_STREAM_DATA, "Unable to read block offset."},
      {"0A 0A 00 03 07 00 01", QUIC_INVALID_STREAM_DATA, "Unable to read stream data length."},
      {"40", QUIC_INVALID_ACK_DATA, "Unable to read largest acked."},
      {"60 0A 00 00", QUIC_INVALID_ACK_DATA, "Unable to read num of ack blocks."},
      {"40 0A 00 00", QUIC_INVALID_ACK_DATA, "Unable to read first ack block length."},
      {"60 0A 00 00 01 05", QUIC_INVALID_ACK_DATA, "Unable to read gap to next ack block."},
      {"40 0A 00 00 0A 01", QUIC_INVALID_ACK_DATA,
       "Unable to read sequence delta in received packets."},
      {"40 0A 00 00 0A 01 00 00 00 00", QUIC_INVALID_ACK_DATA,
       "Unable to read time delta in received packets."},
      {"40 0A 00 00 0A 02 00 00 00 00 01", QUIC_INVALID_ACK_DATA,
       "Unable to read sequence delta in received packets."},
      {"40 0A 00 00 0A 02 00 00 00 00 01 01 00", QUIC_INVALID_ACK_DATA,
       "Unable to read incremental time delta in received packets."},
      {"06", QUIC_INVALID_STOP_WAITING_DATA, "Unable to read least unacked delta."},
      {"01 00 00", QUIC_INVALID_RST_STREAM_DATA, "Unable to read stream_id."},
      {"01 00 00 00 05 00 00 00 00 00 00 00 00 00 00", QUIC_INVALID_RST_STREAM_DATA,
       "Unable to read rst stream error code."},
      {"02 00 00", QUIC_INVALID_CONNECTION_CLOSE_DATA,
       "Unable to read connection close error code."},
      {"03 00", QUIC_INVALID_GOAWAY_DATA, "Unable to read go away error code."},
      {"03 00 00 00 10 00 00 00 07 00 05 61", QUIC_INVALID_GOAWAY_DATA,
       "Unable to read goaway reason."},
      {"04 00 00 00", QUIC_INVALID_WINDOW_UPDATE_DATA, "Unable to read stream_id."},
      // A bad frame after a good one still fails the packet.
      {"07 21", QUIC_INVALID_FRAME_DATA, "Illegal frame type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload_hex);
    QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
    // Packet number 1 is used because 0 is refused before any frame is looked at.
    std::string plaintext = FromHex(kClientHeaderHex) + "\x01" + FromHex(c.payload_hex);
    std::string datagram = Seal(&client, plaintext, PACKET_1BYTE_PACKET_NUMBER, 1);
    QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
    RecordingVisitor visitor;
    server.set_visitor(&visitor);
    EXPECT_FALSE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
    EXPECT_EQ(server.error(), c.error);
    EXPECT_EQ(server.detailed_error(), c.detail);
    // A frame error ends the packet without the completion call, even if earlier frames were
    // already delivered, as with the ping in "07 21".
    EXPECT_EQ(visitor.complete, 0);
  }
}

// The second byte 01 has fin of the stream but lacks the 08 bit, so no third type byte is read and
// 03 is already the stream id. The block type then falls back to P0, the frame isn't marked as the
// last of its block, and there is no block offset.
TEST(QuicFramerTest, BlockFrameWithoutItsThirdTypeByte) {
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  std::string datagram =
      Seal(&client, FromHex(kClientHeaderHex) + "\x01" + FromHex("0A 01 03 07 00 64"),
           PACKET_1BYTE_PACKET_NUMBER, 1);
  QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server.set_visitor(&visitor);
  ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  QuicBlockStreamFrame want(7, BLOCK_TYPE_P0, 3, 0, false, true, 0, 0, "d");
  // The wanted frame lives on the stack, so the list that points to it must not be given to
  // DeleteFrames.
  EXPECT_EQ(visitor.frames, Expected(QuicFrames{QuicFrame(&want)}));
}

// A visitor can end processing at several points by returning false. Only a stop at the
// unauthenticated header makes ProcessPacket return false; the other stops count as a packet that
// was dealt with. In none of the cases is an error reported to the visitor.
TEST(QuicFramerTest, VisitorStops) {
  class Stopper : public RecordingVisitor {
   public:
    bool OnUnauthenticatedPublicHeader(const QuicPacketPublicHeader&) override {
      return stop_at != 1;
    }
    bool OnUnauthenticatedHeader(const QuicPacketHeader&) override { return stop_at != 2; }
    bool OnPacketHeader(const QuicPacketHeader& h) override {
      // The base class records the header, so it is kept even when this visitor then stops.
      RecordingVisitor::OnPacketHeader(h);
      return stop_at != 3;
    }
    int stop_at = 0;
  };
  struct Case {
    int stop_at;
    bool result;
    size_t frames;
  };
  // Stop at: 0 nowhere, 1 public header, 2 unauthenticated header, 3 header, 4 first frame.
  const Case cases[] = {{0, true, 2}, {1, true, 0}, {2, false, 0}, {3, true, 0}, {4, true, 1}};
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  std::string datagram = Seal(&client, FromHex(kClientHeaderHex) + "\x01" + FromHex("07 07"),
                              PACKET_1BYTE_PACKET_NUMBER, 1);
  for (const Case& c : cases) {
    QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
    Stopper visitor;
    visitor.stop_at = c.stop_at;
    // The base class's own switch covers the stop at a frame, so no frame callback needs
    // overriding.
    visitor.keep_going = c.stop_at != 4;
    server.set_visitor(&visitor);
    EXPECT_EQ(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())), c.result)
        << c.stop_at;
    EXPECT_EQ(visitor.frames.size(), c.frames) << c.stop_at;
    EXPECT_TRUE(visitor.errors.empty()) << c.stop_at;
    if (c.stop_at == 2) {
      EXPECT_EQ(server.detailed_error(),
                "Visitor asked to stop processing of unauthenticated header.");
    }
  }
}

// Error codes come from the peer and may lie outside the enums. A connection close code of 0x0FA0
// = 4000 is reported as 98, and a stream reset code of 0x63 = 99 as 16. The last row sends 16
// itself, the bound, which stays 16.
TEST(QuicFramerTest, ErrorCodesAreClamped) {
  struct Case {
    const char* payload_hex;
    const char* parsed;
  };
  const Case cases[] = {
      {"02 00 00 0F A0 00 00", "close{ error_code: 98, error_details: '' }\n"},
      {"01 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 63",
       "rst{ stream_id: 5, error_code: 16 }\n"},
      {"01 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 10",
       "rst{ stream_id: 5, error_code: 16 }\n"},
  };
  for (const Case& c : cases) {
    QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
    std::string datagram =
        Seal(&client, FromHex(kClientHeaderHex) + "\x01" + FromHex(c.payload_hex),
             PACKET_1BYTE_PACKET_NUMBER, 1);
    QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
    RecordingVisitor visitor;
    server.set_visitor(&visitor);
    ASSERT_TRUE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
    EXPECT_EQ(visitor.frames, std::vector<std::string>{c.parsed});
  }
}

// Covers the part of a packet read before decryption. The same bytes can fail differently by
// receiver: with flags 0C a client lacks its 32-byte nonce, while a server gets past that point
// and lacks the packet number. Flags 03 set reset and version together, which is refused before
// the id is read.
TEST(QuicFramerTest, PublicHeaderTable) {
  struct Case {
    Perspective receiver;
    const char* hex;
    bool ok;
    const char* detail;
  };
  const Case cases[] = {
      {Perspective::IS_SERVER, "40", false, "Illegal public flags value."},
      {Perspective::IS_SERVER, "03", false, "Got version flag in reset packet"},
      {Perspective::IS_SERVER, "", false, "Unable to read public flags."},
      {Perspective::IS_SERVER, "08 01 02 03", false, "Unable to read ConnectionId."},
      {Perspective::IS_SERVER, "09 01 02 03 04 05 06 07 08 51 30", false,
       "Unable to read protocol version."},
      {Perspective::IS_CLIENT, "0C 01 02 03 04 05 06 07 08 00 00", false, "Unable to read nonce."},
      {Perspective::IS_SERVER, "0C 01 02 03 04 05 06 07 08", false,
       "Unable to read packet number."},
      // A high bit with the version flag: refused only when the version is the framer's own.
      {Perspective::IS_SERVER, "49 01 02 03 04 05 06 07 08 51 30 33 39 01", false,
       "Illegal public flags value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), c.receiver);
    RecordingVisitor visitor;
    framer.set_visitor(&visitor);
    std::string bytes = FromHex(c.hex);
    EXPECT_EQ(framer.ProcessPacket(QuicEncryptedPacket(bytes.data(), bytes.size())), c.ok);
    EXPECT_EQ(framer.detailed_error(), c.detail);
    EXPECT_EQ(framer.error(), QUIC_INVALID_PACKET_HEADER);
  }
  QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor visitor;
  framer.set_visitor(&visitor);
  // The flags 49 match the last row of the table, but the tag is Q035, which this framer doesn't
  // support. The flag check must not fire here, since another version may give that bit a meaning,
  // and the tag must still be remembered for the caller.
  const std::string other_version = FromHex("49 01 02 03 04 05 06 07 08 51 30 33 35 01");
  framer.ProcessPacket(QuicEncryptedPacket(other_version.data(), other_version.size()));
  EXPECT_NE(framer.error(), QUIC_INVALID_PACKET_HEADER) << framer.detailed_error();
  EXPECT_EQ(framer.last_version_tag(), MakeQuicTag('Q', '0', '3', '5'));
}

// The same flag bits are read differently by the two sides, so both directions are built and
// parsed here.
TEST(QuicFramerTest, ServerPacketWithNonceAndClientPacketWithVersion) {
  // A server data packet: flags 0x0C mean id + nonce to a client.
  DiversificationNonce nonce;
  // Each byte holds its own index, so checking that byte 31 equals 31 proves that the nonce
  // arrived whole and not shifted.
  for (size_t i = 0; i < sizeof(nonce); ++i) nonce[i] = static_cast<uint8_t>(i);
  QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  QuicPacketHeader header = DataHeader(1, PACKET_1BYTE_PACKET_NUMBER);
  // The header only points to the nonce, so the array must outlive the build.
  header.public_header.nonce = &nonce;
  QuicFrames frames = {QuicFrame(QuicPingFrame())};
  char buffer[100];
  size_t length = server.BuildDataPacket(header, frames, buffer, sizeof(buffer));
  EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 0x0C);
  EXPECT_EQ(length, 1u + 8 + 32 + 1 + 1);
  // The last true but one says that a nonce is part of the header. It must match the header built
  // above, because the 32 bytes move the start of the protected part.
  QuicPacket packet(buffer, length, false, PACKET_8BYTE_CONNECTION_ID, false, true,
                    PACKET_1BYTE_PACKET_NUMBER);
  char sealed[200];
  size_t sealed_length = server.EncryptPayload(ENCRYPTION_NONE, 1, packet, sealed, sizeof(sealed));
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  RecordingVisitor visitor;
  client.set_visitor(&visitor);
  ASSERT_TRUE(client.ProcessPacket(QuicEncryptedPacket(sealed, sealed_length)));
  ASSERT_EQ(visitor.headers.size(), 1u);
  ASSERT_NE(visitor.headers[0].public_header.nonce, nullptr);
  EXPECT_EQ((*visitor.headers[0].public_header.nonce)[31], 31);

  // A client packet with version: flags 0x0D, tag Q039, no nonce read by a server.
  QuicFramer client_sender({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  QuicPacketHeader versioned = DataHeader(1, PACKET_1BYTE_PACKET_NUMBER);
  // Setting the flag is enough: the builder writes the tag of the framer's own version, and the
  // list of versions in the header stays empty. The flag bit turns 0C into 0D.
  versioned.public_header.version_flag = true;
  length = client_sender.BuildDataPacket(versioned, frames, buffer, sizeof(buffer));
  EXPECT_EQ(ToHex(base::StringPiece(buffer, length)),
            "0D 01 02 03 04 05 06 07 08 51 30 33 39 01 07");
  // Here the version argument is true and the nonce argument false, the reverse of the server
  // packet, because four tag bytes now stand between id and packet number.
  QuicPacket vpacket(buffer, length, false, PACKET_8BYTE_CONNECTION_ID, true, false,
                     PACKET_1BYTE_PACKET_NUMBER);
  sealed_length = client_sender.EncryptPayload(ENCRYPTION_NONE, 1, vpacket, sealed, sizeof(sealed));
  QuicFramer receiver({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor server_visitor;
  receiver.set_visitor(&server_visitor);
  ASSERT_TRUE(receiver.ProcessPacket(QuicEncryptedPacket(sealed, sealed_length)));
  ASSERT_EQ(server_visitor.headers.size(), 1u);
  EXPECT_EQ(server_visitor.headers[0].public_header.versions, QuicVersionVector{QUIC_VERSION_39});
  EXPECT_EQ(server_visitor.headers[0].public_header.nonce, nullptr);
  EXPECT_EQ(receiver.last_version_tag(), MakeQuicTag('Q', '0', '3', '9'));
}

// Only the low bytes of a packet number are sent, and the reader picks the full number closest to
// the one it expects next.
TEST(QuicFramerTest, PacketNumberReconstruction) {
  struct Case {
    QuicPacketNumberLength length;
    QuicPacketNumber base;
    QuicPacketNumber wire;
    QuicPacketNumber want;
  };
  // With base 511 the next number expected is 512. Wire 128 could be 384 or 640, both 128 away,
  // and the higher one wins. Wire 129 could be 385, which is 127 away, or 641, which is 129 away,
  // so it goes back to 385.
  const Case cases[] = {
      {PACKET_1BYTE_PACKET_NUMBER, 255, 0, 256},
      {PACKET_1BYTE_PACKET_NUMBER, 256, 255, 255},
      {PACKET_1BYTE_PACKET_NUMBER, 511, 128, 640},
      {PACKET_1BYTE_PACKET_NUMBER, 511, 129, 385},
      {PACKET_1BYTE_PACKET_NUMBER, 0, 1, 1},
      {PACKET_2BYTE_PACKET_NUMBER, 0xFFFF, 0x0001, 0x10001},
      {PACKET_4BYTE_PACKET_NUMBER, 0x1FFFFFFFFULL, 0x00000002, 0x200000002ULL},
      {PACKET_6BYTE_PACKET_NUMBER, 123456789, 123456790, 123456790},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuicFramer::CalculatePacketNumberFromWire(c.length, c.base, c.wire), c.want)
        << c.base << " " << c.wire;
  }
  struct BlockCase {
    uint64_t last;
    uint32_t wire;
    uint64_t want;
  };
  // The same idea for 32 bits on the wire, measured from the last number seen. From 2^33 - 16,
  // wire 16 crosses the boundary to 2^33 + 16, only 32 ahead, rather than falling back to 2^32 +
  // 16. From 2^24, wire 0 is simply 0, since 2^32 is much further away.
  const BlockCase block_cases[] = {
      {5, 7, 7},
      {(1ULL << 32) + 16, 32, (1ULL << 32) + 32},
      {(1ULL << 33) - 16, 16, (1ULL << 33) + 16},
      {1ULL << 24, 0, 0},
      {100, 90, 90},
  };
  for (const BlockCase& c : block_cases)
    EXPECT_EQ(calculate_number_from_wire(c.last, c.wire), c.want) << c.last << " " << c.wire;

  // Wire lengths of the header's packet number, both byte orders.
  struct Wire {
    QuicVersion version;
    QuicPacketNumberLength length;
    QuicPacketNumber number;
    const char* hex;
  };
  // Bits 0x30 of the flags carry the number's length: 1C means 2 bytes, 2C means 4 and 3C means 6.
  // The connection id keeps its byte order in both versions, while the packet number is reversed
  // in version 35.
  const Wire wires[] = {
      {QUIC_VERSION_39, PACKET_2BYTE_PACKET_NUMBER, 0x1234, "1C 01 02 03 04 05 06 07 08 12 34 07"},
      {QUIC_VERSION_35, PACKET_2BYTE_PACKET_NUMBER, 0x1234, "1C 01 02 03 04 05 06 07 08 34 12 07"},
      {QUIC_VERSION_39, PACKET_6BYTE_PACKET_NUMBER, 0x010203040506ULL,
       "3C 01 02 03 04 05 06 07 08 01 02 03 04 05 06 07"},
      {QUIC_VERSION_39, PACKET_4BYTE_PACKET_NUMBER, 7, "2C 01 02 03 04 05 06 07 08 00 00 00 07 07"},
  };
  for (const Wire& w : wires) {
    QuicFramer client({w.version}, QuicTime::Zero(), Perspective::IS_CLIENT);
    QuicFrames frames = {QuicFrame(QuicPingFrame())};
    char buffer[64];
    size_t length =
        client.BuildDataPacket(DataHeader(w.number, w.length), frames, buffer, sizeof(buffer));
    EXPECT_EQ(ToHex(base::StringPiece(buffer, length)), w.hex);
  }
}

TEST(QuicFramerTest, ZeroPacketNumberIsRejected) {
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  // The zero byte is made with the counted constructor, since a "\0" literal would append nothing
  // and the 07 would be taken for the packet number.
  std::string datagram = Seal(&client, FromHex(kClientHeaderHex) + std::string(1, '\0') + "\x07",
                              PACKET_1BYTE_PACKET_NUMBER, 0);
  QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  EXPECT_FALSE(server.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  EXPECT_EQ(server.detailed_error(), "packet numbers cannot be 0.");
}

// The packet is sent in the clear, without a packet number or hash: flags, id, and then the
// four-byte version tags up to the end, in the order they were given.
TEST(QuicFramerTest, VersionNegotiationPacketBothWays) {
  auto packet =
      QuicFramer::BuildVersionNegotiationPacket(kConnectionId, {QUIC_VERSION_39, QUIC_VERSION_35});
  ASSERT_TRUE(packet);
  EXPECT_EQ(ToHex(packet->AsStringPiece()), "0D 01 02 03 04 05 06 07 08 51 30 33 39 51 30 33 35");
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  RecordingVisitor visitor;
  client.set_visitor(&visitor);
  ASSERT_TRUE(client.ProcessPacket(*packet));
  ASSERT_EQ(visitor.version_negotiations.size(), 1u);
  EXPECT_EQ(visitor.version_negotiations[0].versions,
            (QuicVersionVector{QUIC_VERSION_39, QUIC_VERSION_35}));
  EXPECT_EQ(visitor.version_negotiations[0].connection_id, kConnectionId);
  const std::string bytes = packet->AsStringPiece().as_string();
  // Of the 17 bytes, a cut to 15 leaves the second tag half read, and a cut to 9 leaves no tag at
  // all. Either one refuses the packet, so a list with one good tag is not accepted when the next
  // is incomplete.
  for (size_t cut : {bytes.size() - 2, size_t{9}}) {
    RecordingVisitor v;
    // The client framer is reused and keeps only a pointer, so it must get a new visitor before
    // each packet; the one from the previous pass no longer exists.
    client.set_visitor(&v);
    EXPECT_FALSE(client.ProcessPacket(QuicEncryptedPacket(bytes.data(), cut)));
    EXPECT_EQ(client.error(), QUIC_INVALID_VERSION_NEGOTIATION_PACKET);
    EXPECT_EQ(client.detailed_error(), "Unable to read supported version in negotiation.");
  }
  // An unknown tag becomes unsupported.
  std::string unknown = bytes.substr(0, 9) + "Q099";
  RecordingVisitor u;
  client.set_visitor(&u);
  ASSERT_TRUE(client.ProcessPacket(QuicEncryptedPacket(unknown.data(), unknown.size())));
  // A tag that isn't recognised doesn't fail the packet, it just takes its place in the list as
  // unsupported.
  EXPECT_EQ(u.version_negotiations[0].versions, QuicVersionVector{QUIC_VERSION_UNSUPPORTED});
}

// After flags and id comes a tagged message: a table of tags with end offsets, then the values
// back to back. The end offset 8 gives the nonce proof bytes 0 to 7 of the values, and 16 gives
// the address bytes 8 to 15.
TEST(QuicFramerTest, PublicResetPacketBothWays) {
  QuicPublicResetPacket reset;
  reset.public_header.connection_id = kConnectionId;
  reset.public_header.reset_flag = true;
  reset.nonce_proof = 0xABCDEF0123456789ULL;
  QuicIpAddress ip;
  ASSERT_TRUE(ip.FromString("1.2.3.4"));
  reset.client_address = QuicSocketAddress(ip, 80);
  auto packet = QuicFramer::BuildPublicResetPacket(reset);
  ASSERT_TRUE(packet);
  EXPECT_EQ(ToHex(packet->AsStringPiece()),
            "0E 01 02 03 04 05 06 07 08 "
            "50 52 53 54 02 00 00 00 "   // PRST, 2 entries
            "52 4E 4F 4E 08 00 00 00 "   // RNON, end 8
            "43 41 44 52 10 00 00 00 "   // CADR, end 16
            "89 67 45 23 01 EF CD AB "   // nonce proof, little-endian
            "02 00 01 02 03 04 50 00");  // 1.2.3.4:80
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  RecordingVisitor visitor;
  client.set_visitor(&visitor);
  ASSERT_TRUE(client.ProcessPacket(*packet));
  ASSERT_EQ(visitor.resets.size(), 1u);
  EXPECT_EQ(visitor.resets[0].nonce_proof, reset.nonce_proof);
  EXPECT_EQ(visitor.resets[0].client_address, reset.client_address);
  EXPECT_EQ(visitor.resets[0].public_header.connection_id, kConnectionId);

  // The flag decides whether the first byte is 0E or 0A. It is global to the process, so it is put
  // back right after the build and before any check.
  FLAGS_quic_reloadable_flag_quic_use_old_public_reset_packets = false;
  reset.client_address = QuicSocketAddress();
  auto plain = QuicFramer::BuildPublicResetPacket(reset);
  FLAGS_quic_reloadable_flag_quic_use_old_public_reset_packets = true;
  EXPECT_EQ(static_cast<uint8_t>(plain->data()[0]), 0x0A);
  // An empty client address leaves its entry out: 9 header bytes, 8 for message tag and entry
  // count, 8 for the one table entry and 8 for the nonce proof, 33 in all.
  EXPECT_EQ(plain->length(), 9u + 8 + 8 + 8);

  struct Bad {
    std::string tail;
    const char* detail;
  };
  // Three depths of failure: four bytes are too few for a message at all; a well-formed empty
  // message has the wrong tag; and one with the right tag has no entries, so it lacks the nonce
  // proof.
  const Bad bad[] = {
      {"junk", "Unable to read reset message."},
      {FromHex("53 48 4C 4F 00 00 00 00"), "Incorrect message tag."},
      {FromHex("50 52 53 54 00 00 00 00"), "Unable to read nonce proof."},
  };
  for (const Bad& b : bad) {
    std::string bytes = FromHex("0A 01 02 03 04 05 06 07 08") + b.tail;
    RecordingVisitor v;
    client.set_visitor(&v);
    EXPECT_FALSE(client.ProcessPacket(QuicEncryptedPacket(bytes.data(), bytes.size())));
    EXPECT_EQ(client.error(), QUIC_INVALID_PUBLIC_RST_PACKET);
    EXPECT_EQ(client.detailed_error(), b.detail);
  }
}

TEST(QuicFramerTest, DecryptionFailureAndAlternativeDecrypter) {
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  std::string datagram =
      Seal(&client, FromHex(kClientHeaderHex) + "\x01\x07", PACKET_1BYTE_PACKET_NUMBER, 1);
  std::string corrupted = datagram;
  // A single flipped bit is enough for the hash check to fail.
  corrupted.back() ^= 0x40;
  QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server.set_visitor(&visitor);
  EXPECT_FALSE(server.ProcessPacket(QuicEncryptedPacket(corrupted.data(), corrupted.size())));
  EXPECT_EQ(server.error(), QUIC_DECRYPTION_FAILURE);

  // A primary decrypter for the wrong side fails; the non-latching alternative
  // opens the packet and is tried first from then on.
  QuicFramer swapped({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor v2;
  swapped.set_visitor(&v2);
  // The framer takes ownership of decrypters handed to it. The perspective is the reader's own
  // side and enters into the hash, so a client-side decrypter can't open a packet that a client
  // sent.
  swapped.SetDecrypter(ENCRYPTION_NONE, new NullDecrypter(Perspective::IS_CLIENT));
  auto* good = new NullDecrypter(Perspective::IS_SERVER);
  swapped.SetAlternativeDecrypter(ENCRYPTION_FORWARD_SECURE, good, false);
  ASSERT_TRUE(swapped.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  EXPECT_EQ(v2.levels, std::vector<EncryptionLevel>{ENCRYPTION_FORWARD_SECURE});
  EXPECT_EQ(swapped.decrypter(), good);
  EXPECT_EQ(swapped.decrypter_level(), ENCRYPTION_FORWARD_SECURE);
  // Without latching the two decrypters change places: the old primary is now the alternative, so
  // packets still protected the old way can be opened later.
  EXPECT_NE(swapped.alternative_decrypter(), nullptr);

  // Without a primary decrypter the check is logged and nothing is opened with it; the
  // alternative still gets its try and, latching, becomes the primary.
  {
    // The inner scope ends the log capture together with this framer.
    QuicFramer missing({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
    RecordingVisitor v3;
    missing.set_visitor(&v3);
    missing.SetDecrypter(ENCRYPTION_NONE, nullptr);
    EXPECT_EQ(missing.decrypter(), nullptr);
    crypto_test::LogCapture log;
    EXPECT_FALSE(missing.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
    EXPECT_TRUE(log.Contains("Check failed: decrypter_.get() != nullptr. "));
    EXPECT_EQ(missing.error(), QUIC_DECRYPTION_FAILURE);
    // The same datagram is processed again, now with an alternative in place. The empty primary
    // slot fails first, then the alternative opens the packet and moves up; since it latches,
    // nothing is kept behind it.
    auto* latched = new NullDecrypter(Perspective::IS_SERVER);
    missing.SetAlternativeDecrypter(ENCRYPTION_FORWARD_SECURE, latched, true);
    ASSERT_TRUE(missing.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
    EXPECT_EQ(v3.levels, std::vector<EncryptionLevel>{ENCRYPTION_FORWARD_SECURE});
    EXPECT_EQ(missing.decrypter(), latched);
    EXPECT_EQ(missing.alternative_decrypter(), nullptr);
  }

  // In-place sealing refuses lengths past the buffer.
  char in_place[64] = {};
  // The lengths are the clear header, the total and the buffer size, and the hash adds 12 bytes.
  // Refused are a header longer than the total (20 > 10), a total past the buffer (70 > 64), and a
  // total that leaves too little room for the hash (60 + 12 = 72 > 64). The last call fits: 40 +
  // 12 = 52.
  EXPECT_EQ(client.EncryptInPlace(ENCRYPTION_NONE, 1, 20, 10, sizeof(in_place), in_place), 0u);
  EXPECT_EQ(client.EncryptInPlace(ENCRYPTION_NONE, 1, 10, 70, sizeof(in_place), in_place), 0u);
  EXPECT_EQ(client.EncryptInPlace(ENCRYPTION_NONE, 1, 10, 60, sizeof(in_place), in_place), 0u)
      << "no room for the hash";
  EXPECT_EQ(client.EncryptInPlace(ENCRYPTION_NONE, 1, 10, 40, sizeof(in_place), in_place), 52u);

  // Sealing at a level without an encrypter fails cleanly.
  QuicPacket packet(const_cast<char*>(datagram.data()), 12, false, PACKET_8BYTE_CONNECTION_ID,
                    false, false, PACKET_1BYTE_PACKET_NUMBER);
  char out[100];
  EXPECT_EQ(client.EncryptPayload(ENCRYPTION_FORWARD_SECURE, 1, packet, out, sizeof(out)), 0u);
  EXPECT_EQ(client.error(), QUIC_ENCRYPTION_FAILURE);
}

// Of the framer's lines about a refused packet only the raised error names the side; the
// lines of the steps that fail stand without it.
TEST(QuicFramerTest, OnlyTheRaisedErrorNamesThePerspective) {
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  std::string sealed =
      Seal(&client, FromHex(kClientHeaderHex) + "\x01\x07", PACKET_1BYTE_PACKET_NUMBER, 1);
  sealed.back() ^= 0x40;
  struct Case {
    const char* name;
    std::string datagram;
    std::string step_line;
    std::string raised;  // empty: the step raises nothing
  };
  // One row for each stage a packet passes, from the first byte to the frames. The expected texts
  // start with "] ", the end of the log prefix, so a match also proves that nothing, such as the
  // name of the side, stands between prefix and message.
  const std::vector<Case> cases = {
      {"public header", "",
       "] Unable to process public header. Error: Unable to read public flags.",
       "] Server: Error: QUIC_INVALID_PACKET_HEADER detail: Unable to read public flags."},
      {"packet header", FromHex("0C 01 02 03 04 05 06 07 08"),
       "] Unable to process packet header. Stopping parsing. Error: Unable to read packet number.",
       "] Server: Error: QUIC_INVALID_PACKET_HEADER detail: Unable to read packet number."},
      {"decryption", sealed, "] DecryptPacket failed for packet_number:1",
       "] Server: Error: QUIC_DECRYPTION_FAILURE detail: Unable to decrypt payload."},
      {"frames",
       Seal(&client, FromHex(kClientHeaderHex) + "\x01\x08", PACKET_1BYTE_PACKET_NUMBER, 1),
       "] Unable to process frame data. Error: Illegal frame type.",
       "] Server: Error: QUIC_INVALID_FRAME_DATA detail: Illegal frame type."},
  };
  // The step lines are verbose and need level -1 to be written. The level is global, so it is
  // saved here and restored after the loop; a return in between would leave it changed for later
  // tests.
  const int level = logging::GetMinLogLevel();
  logging::SetMinLogLevel(-1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
    RecordingVisitor visitor;
    server.set_visitor(&visitor);
    // A new capture for each case, so that a line from an earlier case can't satisfy this one.
    crypto_test::LogCapture log;
    EXPECT_FALSE(server.ProcessPacket(QuicEncryptedPacket(c.datagram.data(), c.datagram.size())));
    EXPECT_TRUE(log.Contains(c.step_line));
    EXPECT_TRUE(log.Contains(c.raised));
  }
  logging::SetMinLogLevel(level);
}

// A decrypter that opens what the null encrypter seals and notes the nonce it is given.
class NonceNotingDecrypter : public NullDecrypter {
 public:
  explicit NonceNotingDecrypter(Perspective perspective) : NullDecrypter(perspective) {}
  // Passes the nonce on to the base class after noting it, so the framer sees the usual result and
  // only the flag is added.
  bool SetDiversificationNonce(const DiversificationNonce& nonce) override {
    got_nonce = true;
    return NullDecrypter::SetDiversificationNonce(nonce);
  }
  bool got_nonce = false;
};

// The order in which a client tries its decrypters, and what becomes of the alternative one.
TEST(QuicFramerTest, ClientDecryptionOrder) {
  DiversificationNonce nonce = {};
  // Builds and seals a packet from the server side. The nonce choice is used twice, in the header
  // and in the description of the packet, and both must agree, because it decides where the
  // protected part begins. The header points to the outer nonce, which outlives the lambda's
  // calls.
  auto server_packet = [&](QuicPacketNumber number, bool with_nonce) {
    QuicFramer server({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
    QuicPacketHeader header = DataHeader(number, PACKET_1BYTE_PACKET_NUMBER);
    if (with_nonce) header.public_header.nonce = &nonce;
    QuicFrames frames = {QuicFrame(QuicPingFrame())};
    char buffer[100];
    const size_t length = server.BuildDataPacket(header, frames, buffer, sizeof(buffer));
    QuicPacket packet(buffer, length, false, PACKET_8BYTE_CONNECTION_ID, false, with_nonce,
                      PACKET_1BYTE_PACKET_NUMBER);
    char sealed[200];
    const size_t sealed_length =
        server.EncryptPayload(ENCRYPTION_NONE, number, packet, sealed, sizeof(sealed));
    return std::string(sealed, sealed_length);
  };
  // The fields up to the nonce choice set up the case, and the rest is the expected outcome.
  struct Case {
    const char* name;
    EncryptionLevel alternative_level;
    bool latch;
    bool with_nonce;
    bool opens;
    bool nonce_passed;
    // After the packet: the alternative is in front, and the old one is kept behind it.
    bool alternative_in_front;
    bool old_kept;
  };
  // An alternative at the initial level needs the nonce first, so without one it isn't tried and
  // both decrypters stay where they were. At the forward secure level no nonce is needed. After
  // success the alternative moves to the front, and latching decides whether the old decrypter is
  // kept.
  const Case cases[] = {
      {"initial without a nonce is not tried", ENCRYPTION_INITIAL, false, false, false, false,
       false, true},
      {"initial with a nonce", ENCRYPTION_INITIAL, false, true, true, true, true, true},
      {"forward secure without a nonce", ENCRYPTION_FORWARD_SECURE, false, false, true, false, true,
       true},
      {"latched: the old decrypter goes", ENCRYPTION_FORWARD_SECURE, true, false, true, false, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
    RecordingVisitor visitor;
    client.set_visitor(&visitor);
    // A primary for the wrong side fails every packet.
    auto* old_decrypter = new NullDecrypter(Perspective::IS_SERVER);
    client.SetDecrypter(ENCRYPTION_NONE, old_decrypter);
    auto* alternative = new NonceNotingDecrypter(Perspective::IS_CLIENT);
    client.SetAlternativeDecrypter(c.alternative_level, alternative, c.latch);
    const std::string bytes = server_packet(1, c.with_nonce);
    EXPECT_EQ(client.ProcessPacket(QuicEncryptedPacket(bytes.data(), bytes.size())), c.opens);
    EXPECT_EQ(alternative->got_nonce, c.nonce_passed);
    if (!c.opens) {
      EXPECT_EQ(client.error(), QUIC_DECRYPTION_FAILURE);
      EXPECT_EQ(client.detailed_error(), "Unable to decrypt payload.");
      EXPECT_TRUE(visitor.levels.empty());
    } else {
      EXPECT_EQ(visitor.levels, std::vector<EncryptionLevel>{c.alternative_level});
    }
    EXPECT_EQ(client.decrypter() == alternative, c.alternative_in_front);
    EXPECT_EQ(client.decrypter_level(),
              c.alternative_in_front ? c.alternative_level : ENCRYPTION_NONE);
    // The old decrypter may already have been freed when the alternative latches, so it is
    // compared only by address and must not be used through this pointer.
    EXPECT_EQ(
        client.decrypter() == old_decrypter || client.alternative_decrypter() == old_decrypter,
        c.old_kept);
    if (c.latch) EXPECT_EQ(client.alternative_decrypter(), nullptr);
  }
}

TEST(QuicFramerTest, OversizedDatagramIsRejected) {
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  // Apart from its length the packet would be valid: a ping followed by 1500 bytes of padding.
  // With header, number and hash it comes to 9 + 1 + 1 + 1500 + 12 = 1523 bytes, so size is the
  // only reason to refuse it.
  std::string plaintext = FromHex(kClientHeaderHex) + "\x01" + "\x07" + std::string(1500, '\0');
  std::string datagram = Seal(&client, plaintext, PACKET_1BYTE_PACKET_NUMBER, 1);
  ASSERT_GT(datagram.size(), kMaxPacketSize);
  QuicFramer server({QUIC_VERSION_38}, QuicTime::Zero(), Perspective::IS_SERVER);
  server.set_version(QUIC_VERSION_38);
  QuicFramer server39({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_SERVER);
  RecordingVisitor visitor;
  server39.set_visitor(&visitor);
  EXPECT_FALSE(server39.ProcessPacket(QuicEncryptedPacket(datagram.data(), datagram.size())));
  EXPECT_EQ(server39.error(), QUIC_PACKET_TOO_LARGE);
  EXPECT_EQ(visitor.complete, 0);
}

// The printed form is what ends up in the log, so optional parts matter: versions appear only in
// the row with the version flag, and the nonce only in the row whose header has one. The id is
// printed in decimal, 0x0102030405060708 being 72623859790382856, and it appears even when its
// length is 0.
TEST(QuicFramerTest, HeadersAreLoggedInTheirPrintedForm) {
  DiversificationNonce nonce;
  // Values from A0 to AF, repeated twice, so each byte prints as two digits including a letter and
  // shows that the text is upper case.
  for (size_t i = 0; i < sizeof(nonce); ++i) nonce[i] = static_cast<uint8_t>(0xA0 + i % 16);
  QuicPacketHeader plain = DataHeader(300, PACKET_2BYTE_PACKET_NUMBER);
  QuicPacketHeader versioned = DataHeader(1, PACKET_6BYTE_PACKET_NUMBER);
  versioned.public_header.version_flag = true;
  versioned.public_header.versions = {QUIC_VERSION_39, QUIC_VERSION_35};
  QuicPacketHeader with_nonce = DataHeader(7, PACKET_1BYTE_PACKET_NUMBER);
  with_nonce.public_header.connection_id_length = PACKET_0BYTE_CONNECTION_ID;
  with_nonce.public_header.reset_flag = true;
  with_nonce.public_header.nonce = &nonce;
  struct Case {
    const QuicPacketHeader* header;
    std::string printed;
  };
  const std::string nonce_hex = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFA0A1A2A3A4A5A6A7A8A9AAABACADAEAF";
  const Case cases[] = {
      {&plain,
       "{ connection_id: 72623859790382856, connection_id_length: 8, packet_number_length: 2, "
       "reset_flag: 0, version_flag: 0, packet_number: 300 }\n"},
      {&versioned,
       "{ connection_id: 72623859790382856, connection_id_length: 8, packet_number_length: 6, "
       "reset_flag: 0, version_flag: 1, version: QUIC_VERSION_39 QUIC_VERSION_35, "
       "packet_number: 1 }\n"},
      {&with_nonce,
       "{ connection_id: 72623859790382856, connection_id_length: 0, packet_number_length: 1, "
       "reset_flag: 1, version_flag: 0, diversification_nonce: " +
           nonce_hex + ", packet_number: 7 }\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream printed;
    printed << *c.header;
    EXPECT_EQ(printed.str(), c.printed);
  }

  // Building a packet logs the header it writes at verbose level.
  const int level = logging::GetMinLogLevel();
  // Verbose lines must be on while the packet is built. The level goes back to its saved value
  // before the log is searched.
  logging::SetMinLogLevel(-1);
  crypto_test::LogCapture log;
  QuicFramer client({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  QuicFrames frames = {QuicFrame(QuicPingFrame())};
  char buffer[64];
  EXPECT_GT(client.BuildDataPacket(plain, frames, buffer, sizeof(buffer)), 0u);
  logging::SetMinLogLevel(level);
  EXPECT_TRUE(log.Contains("] Appending header: " + cases[0].printed));
}

// Sealing at a level that has no encrypter names the missing one.
TEST(QuicFramerTest, SealingWithoutAnEncrypterLogsTheMissingSlot) {
  QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  char plaintext[20] = {};
  QuicPacket packet(plaintext, sizeof(plaintext), false, PACKET_8BYTE_CONNECTION_ID, false, false,
                    PACKET_1BYTE_PACKET_NUMBER);
  char out[100];
  crypto_test::LogCapture log;
  EXPECT_EQ(framer.EncryptPayload(ENCRYPTION_INITIAL, 1, packet, out, sizeof(out)), 0u);
  EXPECT_EQ(framer.EncryptInPlace(ENCRYPTION_FORWARD_SECURE, 1, 10, 20, sizeof(out), out), 0u);
  size_t found = 0;
  for (const std::string& line : crypto_test::LogCapture::Lines()) {
    if (line.find("Check failed: encrypter_[level].get() != nullptr. ") != std::string::npos)
      ++found;
  }
  EXPECT_EQ(found, 2u);
  EXPECT_FALSE(log.Contains("level >= 0 &&"));
}

// Boundary values for the field widths. An offset of 0 takes no bytes, but 1 already takes 2, as
// there is no 1-byte offset. Packet numbers have no 3-byte form, so 65536, the first value too big
// for 2 bytes, takes 4.
TEST(QuicFramerTest, SizeFunctions) {
  EXPECT_EQ(QuicFramer::GetStreamIdSize(0), 1u);
  EXPECT_EQ(QuicFramer::GetStreamIdSize(0x100), 2u);
  EXPECT_EQ(QuicFramer::GetStreamIdSize(0xFFFFFFFF), 4u);
  EXPECT_EQ(QuicFramer::GetStreamOffsetSize(0), 0u);
  EXPECT_EQ(QuicFramer::GetStreamOffsetSize(1), 2u);
  EXPECT_EQ(QuicFramer::GetStreamOffsetSize(65536), 3u);
  EXPECT_EQ(QuicFramer::GetStreamOffsetSize(UINT64_MAX), 8u);
  EXPECT_EQ(QuicFramer::GetMinPacketNumberLength(255), PACKET_1BYTE_PACKET_NUMBER);
  EXPECT_EQ(QuicFramer::GetMinPacketNumberLength(65536), PACKET_4BYTE_PACKET_NUMBER);
  EXPECT_EQ(QuicFramer::GetMinPacketNumberLength(1ULL << 32), PACKET_6BYTE_PACKET_NUMBER);
  // The same frame as the table's block row with stream offset 300, without its data: 3 type
  // bytes, 1 for the stream id, 2 for the offset, 1 for the block id, 1 for the block sn, and 2
  // for the length because the frame is not last.
  EXPECT_EQ(QuicFramer::GetMinBlockStreamFrameSize(QUIC_VERSION_39, 7, 0, 3, 0, 300, BLOCK_TYPE_P1,
                                                   false),
            10u);
  QuicFramer framer({QUIC_VERSION_39}, QuicTime::Zero(), Perspective::IS_CLIENT);
  // A stream frame without content must be caught before it is read through: the size is 0 and the
  // framer carries an internal error.
  QuicFrame null_stream;
  null_stream.type = STREAM_FRAME;
  null_stream.stream_frame = nullptr;
  EXPECT_EQ(
      framer.GetSerializedFrameLength(null_stream, 100, true, true, PACKET_1BYTE_PACKET_NUMBER),
      0u);
  EXPECT_EQ(framer.error(), QUIC_INTERNAL_ERROR);
  // Padding of -1 means as much as fits, so its size is the whole of the free room.
  EXPECT_EQ(framer.GetSerializedFrameLength(QuicFrame(QuicPaddingFrame(-1)), 33, false, false,
                                            PACKET_1BYTE_PACKET_NUMBER),
            33u);
}

}  // namespace
}  // namespace net
