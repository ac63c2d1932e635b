/*
 * Checks the byte-level encoding of QuicDataWriter and QuicDataReader against fixed wire bytes,
 * mostly by writing a value, comparing the buffer and reading it back. The failure cases matter as
 * much as the round trips: they pin down where the position stands after a refused operation,
 * which differs between calls. Reader and writer must be given the same byte order for a round
 * trip to hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "quic/core/quic_data_reader.h"
#include "quic/core/quic_data_writer.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace {

// Goes through uint8_t because char may be signed: a byte such as 0xFF would otherwise be a
// negative number when shifted.
std::string Hex(const char* data, size_t len) {
  static const char* k = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < len; ++i) {
    if (i) out += ' ';
    out += k[(static_cast<uint8_t>(data[i]) >> 4) & 0xF];
    out += k[static_cast<uint8_t>(data[i]) & 0xF];
  }
  return out;
}

// The format has a 5-bit exponent over an 11-bit mantissa, and values from 4096 up lose their low
// bits by truncation. 1000000 becomes 0x4F42: exponent 9, mantissa 0x742 = 1858. Decoding adds the
// hidden bit, 1858 + 2048 = 3906, and shifts by 9 - 1 = 8, giving 999936. Values above the largest
// one that can be encoded are clamped to 0xFFFF.
TEST(UFloat16Test, WireTableBothWays) {
  struct Case {
    uint64_t value;
    uint16_t encoded;
    uint64_t decoded;
  };
  const Case cases[] = {
      {0, 0x0000, 0},
      {4095, 0x0FFF, 4095},
      {4096, 0x1000, 4096},
      {4097, 0x1000, 4096},
      {8191, 0x17FF, 8190},
      {8192, 0x1800, 8192},
      {1000000, 0x4F42, 999936},
      {4396972769279ULL, 0xFFFE, 4395899027456ULL},
      {4396972769280ULL, 0xFFFF, 4396972769280ULL},
      {UINT64_MAX, 0xFFFF, 4396972769280ULL},
  };
  for (Endianness order : {NETWORK_BYTE_ORDER, HOST_BYTE_ORDER}) {
    for (const Case& c : cases) {
      char buf[2];
      QuicDataWriter writer(sizeof(buf), buf, Perspective::IS_CLIENT, order);
      ASSERT_TRUE(writer.WriteUFloat16(c.value));
      // Rebuilds the number by hand from the two bytes, so that one encoded column serves both
      // orders and the reader is not needed to judge the writer.
      uint16_t wire = order == NETWORK_BYTE_ORDER
                          ? static_cast<uint16_t>(static_cast<uint8_t>(buf[0]) << 8 |
                                                  static_cast<uint8_t>(buf[1]))
                          : static_cast<uint16_t>(static_cast<uint8_t>(buf[1]) << 8 |
                                                  static_cast<uint8_t>(buf[0]));
      EXPECT_EQ(wire, c.encoded) << c.value;
      QuicDataReader reader(buf, sizeof(buf), Perspective::IS_CLIENT, order);
      uint64_t decoded = 0;
      ASSERT_TRUE(reader.ReadUFloat16(&decoded));
      EXPECT_EQ(decoded, c.decoded) << c.value;
    }
  }
  // Every 16-bit value decodes and encodes back to itself.
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    // The round trip is exact because a decoded value has at most 12 significant bits, so encoding
    // it again has nothing to truncate.
    char in[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    QuicDataReader reader(in, 2, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
    uint64_t decoded;
    ASSERT_TRUE(reader.ReadUFloat16(&decoded));
    char out[2];
    QuicDataWriter writer(2, out, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
    ASSERT_TRUE(writer.WriteUFloat16(decoded));
    ASSERT_EQ(std::string(in, 2), std::string(out, 2)) << v;
  }
}

// The top two bits of the first byte select a length of 1, 2, 4 or 8 bytes, and the rest hold the
// value in network order. 300 is 0x012C, too large for 6 bits, so it takes two bytes: 0x40 | 0x01,
// then 0x2C. The table sits on both sides of each length boundary.
TEST(VarInt62Test, WireTableBothWays) {
  struct Case {
    uint64_t value;
    const char* hex;
  };
  const Case cases[] = {
      {0, "00"},
      {37, "25"},
      {63, "3F"},
      {64, "40 40"},
      {300, "41 2C"},
      {16383, "7F FF"},
      {16384, "80 00 40 00"},
      {1073741823, "BF FF FF FF"},
      {1073741824, "C0 00 00 00 40 00 00 00"},
      {4611686018427387903ULL, "FF FF FF FF FF FF FF FF"},
  };
  for (const Case& c : cases) {
    char buf[8];
    QuicDataWriter writer(sizeof(buf), buf, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
    ASSERT_TRUE(writer.WriteVarInt62(c.value)) << c.value;
    EXPECT_EQ(Hex(buf, writer.length()), c.hex);
    EXPECT_EQ(static_cast<size_t>(QuicDataWriter::GetVarInt62Len(c.value)), writer.length());
    QuicDataReader reader(buf, writer.length(), Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
    uint64_t read = 0;
    ASSERT_TRUE(reader.ReadVarInt62(&read));
    EXPECT_EQ(read, c.value);
    EXPECT_TRUE(reader.IsDoneReading());
    // One byte short fails without moving.
    QuicDataReader short_reader(buf, writer.length() - 1, Perspective::IS_CLIENT,
                                NETWORK_BYTE_ORDER);
    EXPECT_FALSE(short_reader.ReadVarInt62(&read));
    EXPECT_EQ(short_reader.pos(), 0u);
  }
  char buf[8];
  QuicDataWriter writer(sizeof(buf), buf, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  // This is 2^62, the first value that no longer fits beside the two length bits. The length
  // helper answers 0 for it, so a caller must not take 0 as a usable size.
  EXPECT_FALSE(writer.WriteVarInt62(4611686018427387904ULL));
  EXPECT_EQ(QuicDataWriter::GetVarInt62Len(4611686018427387904ULL), 0);
  EXPECT_EQ(writer.length(), 0u);
  // 16384 needs four bytes and three are available; the write is refused as a whole, with no
  // partial output.
  QuicDataWriter tight(3, buf, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  EXPECT_FALSE(tight.WriteVarInt62(16384));
  EXPECT_EQ(tight.length(), 0u);
  // A longer form than needed is accepted.
  const char longer[] = {0x40, 0x25};
  // 0x40 announces two bytes and leaves zero as the high part, so the value is 0x25 = 37, which
  // would also fit in one byte.
  QuicDataReader reader(longer, 2, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  uint64_t v = 0;
  ASSERT_TRUE(reader.ReadVarInt62(&v));
  EXPECT_EQ(v, 37u);
  // Stream ids above 32 bits fail after consuming.
  char big[8];
  QuicDataWriter big_writer(8, big, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  // 4294967296 is 2^32, one more than a uint32_t can hold: a valid varint but not a valid id.
  ASSERT_TRUE(big_writer.WriteVarInt62(4294967296ULL));
  QuicDataReader id_reader(big, 8, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  uint32_t id = 0;
  EXPECT_FALSE(id_reader.ReadVarIntStreamId(&id));
}

// A failed fixed-width or string read uses up the reader, so that later reads fail too instead of
// continuing at a wrong position.
TEST(QuicDataReaderTest, FailedReadsMoveToTheEnd) {
  const char data[] = {1, 2, 3};
  QuicDataReader reader(data, 3, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  uint32_t v32;
  EXPECT_FALSE(reader.ReadUInt32(&v32));
  EXPECT_TRUE(reader.IsDoneReading());
  uint8_t v8;
  EXPECT_FALSE(reader.ReadUInt8(&v8));
  // At the end PeekByte answers 0, which looks the same as a real zero byte; IsDoneReading tells
  // them apart.
  EXPECT_EQ(reader.PeekByte(), 0);
  QuicDataReader r2(data, 3, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  uint64_t v = 0;
  // A width above the 8 bytes of a uint64_t is refused without moving, unlike the failed reads
  // above.
  EXPECT_FALSE(r2.ReadBytesToUInt64(9, &v));
  EXPECT_EQ(r2.pos(), 0u);
  base::StringPiece piece;
  // The length field promises 5 bytes but only 2 follow.
  const char sp[] = {0, 5, 'a', 'b'};
  QuicDataReader r3(sp, 4, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  EXPECT_FALSE(r3.ReadStringPiece16(&piece));
  EXPECT_TRUE(r3.IsDoneReading());
}

// A negative width selects WriteBytesToUInt64 with that many bytes, so -2 and 2 check that both
// ways of writing 0x1234 agree. The host column holds for a little-endian machine.
TEST(QuicDataWriterTest, IntegersInBothByteOrders) {
  struct Case {
    int width;
    uint64_t value;
    const char* network;
    const char* host;
  };
  const Case cases[] = {
      {1, 0xAB, "AB", "AB"},
      {2, 0x1234, "12 34", "34 12"},
      {4, 0x01020304, "01 02 03 04", "04 03 02 01"},
      {8, 0x0102030405060708ULL, "01 02 03 04 05 06 07 08", "08 07 06 05 04 03 02 01"},
      {-3, 0x123456, "12 34 56", "56 34 12"},
      {-6, 0x010203040506ULL, "01 02 03 04 05 06", "06 05 04 03 02 01"},
      {-2, 0x1234, "12 34", "34 12"},
  };
  for (const Case& c : cases) {
    for (Endianness order : {NETWORK_BYTE_ORDER, HOST_BYTE_ORDER}) {
      char buf[8];
      QuicDataWriter writer(sizeof(buf), buf, Perspective::IS_CLIENT, order);
      size_t width = static_cast<size_t>(c.width < 0 ? -c.width : c.width);
      bool ok = false;
      switch (c.width) {
        case 1:
          ok = writer.WriteUInt8(static_cast<uint8_t>(c.value));
          break;
        case 2:
          ok = writer.WriteUInt16(static_cast<uint16_t>(c.value));
          break;
        case 4:
          ok = writer.WriteUInt32(static_cast<uint32_t>(c.value));
          break;
        case 8:
          ok = writer.WriteUInt64(c.value);
          break;
        default:
          ok = writer.WriteBytesToUInt64(width, c.value);
          break;
      }
      ASSERT_TRUE(ok);
      EXPECT_EQ(Hex(buf, writer.length()), order == NETWORK_BYTE_ORDER ? c.network : c.host);
      QuicDataReader reader(buf, writer.length(), Perspective::IS_CLIENT, order);
      uint64_t back = 0;
      ASSERT_TRUE(reader.ReadBytesToUInt64(width, &back));
      EXPECT_EQ(back, c.value);
    }
  }
}

TEST(QuicDataWriterTest, ConnectionIdTagStringsAndPadding) {
  char buf[16];
  // Host order is chosen on purpose: the connection id still comes out with its high byte first
  // and the tag as its four letters, so neither follows the writer's byte order.
  QuicDataWriter writer(sizeof(buf), buf, Perspective::IS_CLIENT, HOST_BYTE_ORDER);
  ASSERT_TRUE(writer.WriteConnectionId(0x0102030405060708ULL));
  EXPECT_EQ(Hex(buf, 8), "01 02 03 04 05 06 07 08");
  ASSERT_TRUE(writer.WriteTag(MakeQuicTag('C', 'H', 'L', 'O')));
  EXPECT_EQ(std::string(buf + 8, 4), "CHLO");
  // Limited to the 8 + 4 bytes written, since the rest of buf is uninitialized.
  QuicDataReader reader(buf, 12, Perspective::IS_CLIENT, HOST_BYTE_ORDER);
  uint64_t cid = 0;
  QuicTag tag = 0;
  ASSERT_TRUE(reader.ReadConnectionId(&cid));
  ASSERT_TRUE(reader.ReadTag(&tag));
  EXPECT_EQ(cid, 0x0102030405060708ULL);
  EXPECT_EQ(tag, MakeQuicTag('C', 'H', 'L', 'O'));

  // One byte more than a 16-bit length can express, so the write is refused before the length
  // field goes out.
  std::string big(65536, 'x');
  char out[70000];
  QuicDataWriter big_writer(sizeof(out), out, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  EXPECT_FALSE(big_writer.WriteStringPiece16(base::StringPiece(big)));
  EXPECT_EQ(big_writer.length(), 0u);
  // Two bytes go to the length and one is left for three characters. The failed write is not
  // rolled back, so the output must be dropped and not continued.
  QuicDataWriter tight(3, out, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  EXPECT_FALSE(tight.WriteStringPiece16(base::StringPiece("abc")));
  EXPECT_EQ(tight.length(), 2u) << "the length field stays";

  QuicDataWriter null_writer(4, nullptr, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  EXPECT_FALSE(null_writer.WriteUInt8(1));
  // Filled with ones so that the zeros found later must come from WritePadding.
  char pad[4] = {1, 1, 1, 1};
  QuicDataWriter padder(4, pad, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  ASSERT_TRUE(padder.WriteUInt8(7));
  padder.WritePadding();
  EXPECT_EQ(padder.length(), 4u);
  EXPECT_EQ(Hex(pad, 4), "07 00 00 00");
  padder.WritePadding();
  EXPECT_EQ(padder.length(), 4u);
  EXPECT_FALSE(padder.WriteUInt8(1));
  char vbuf[8];
  QuicDataWriter vw(8, vbuf, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  ASSERT_TRUE(vw.WriteStringPieceVarInt62(base::StringPiece("hi")));
  EXPECT_EQ(Hex(vbuf, vw.length()), "02 68 69");
}

// Cut down to 32 bits the length would be 1, which fits the 4-byte buffer and would succeed. The
// log line shows that the size limit itself was checked, not just the remaining room.
TEST(QuicDataWriterTest, OversizedSingleWriteIsReportedEvenWhenItCannotFit) {
  char buf[4];
  QuicDataWriter writer(sizeof(buf), buf, Perspective::IS_CLIENT, NETWORK_BYTE_ORDER);
  crypto_test::LogCapture log;
  EXPECT_FALSE(writer.WriteRepeatedByte(0, (UINT64_C(1) << 32) + 1));
  EXPECT_EQ(writer.length(), 0u);
  EXPECT_TRUE(log.Contains("Check failed: length <= std::numeric_limits<uint32_t>::max()"));
}

}  // namespace
}  // namespace net
