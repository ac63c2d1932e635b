/*
 * Pins the byte layouts and refusal rules of the variable-length integers, the round-trip and
 * address frames, and the parsing of a packet body into frames. Expected bytes are written out by
 * hand, so a change of the wire format fails here even if writer and reader still agree with each
 * other.
 */
#include "livenet/core/packet/frames/base_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace zkrtn {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(VintTest, ShortestFormsAndLimits) {
  struct Case {
    uint64_t value;
    Bytes bytes;
  };
  // Both sides of each length boundary. The top two bits give the length: 64 no longer fits six
  // bits, so it becomes 0x40 0x40, a 01 prefix followed by 14 bits of value.
  const Case cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {64, {0x40, 0x40}},
      {16383, {0x7F, 0xFF}},
      {16384, {0x80, 0x00, 0x40, 0x00}},
      {(uint64_t{1} << 30) - 1, {0xBF, 0xFF, 0xFF, 0xFF}},
      {uint64_t{1} << 30, {0xC0, 0, 0, 0, 0x40, 0, 0, 0}},
      {base::kVintLimit - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(base::vint_size(c.value), c.bytes.size());
    uint8_t out[8];
    EXPECT_EQ(base::vint_write(out, c.value) - out, static_cast<long>(c.bytes.size()));
    EXPECT_EQ(Bytes(out, out + c.bytes.size()), c.bytes);
    uint64_t read = 1234;
    EXPECT_EQ(base::vint_read(c.bytes.data(), c.bytes.data() + c.bytes.size(), &read),
              static_cast<int>(c.bytes.size()));
    EXPECT_EQ(read, c.value);
    // Any shorter input is refused and stores nothing.
    uint64_t untouched = 99;
    EXPECT_EQ(base::vint_read(c.bytes.data(), c.bytes.data() + c.bytes.size() - 1, &untouched),
              -1);
    EXPECT_EQ(untouched, 99u);
  }
  EXPECT_EQ(base::vint_size(base::kVintLimit), 0u);
  // A longer form than needed is accepted on input.
  const Bytes loose = {0x40, 0x05};
  uint64_t value = 0;
  EXPECT_EQ(base::vint_read(loose.data(), loose.data() + 2, &value), 2);
  EXPECT_EQ(value, 5u);
}

TEST(SmallFramesTest, RttFrames) {
  RttReqFrame req;
  uint8_t out[32] = {};
  EXPECT_EQ(req.frame_pack(out, sizeof(out)), -1);  // timestamp 0
  req.timestamp = 0x0102030405060708ull;
  req.padding = 3;
  // Eight timestamp bytes and three of padding need 11, so a capacity of 10 is one short.
  EXPECT_EQ(req.frame_pack(out, 10), -1);
  ASSERT_EQ(req.frame_pack(out, 11), 11);
  EXPECT_EQ(Bytes(out, out + 11), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0}));
  EXPECT_EQ(req.toString(), "RttReq[72623859790382856|3]");
  RttReqFrame parsed;
  EXPECT_FALSE(parsed.frame_parse(out, 7));
  ASSERT_TRUE(parsed.frame_parse(out, 11));
  EXPECT_EQ(parsed.padding, 3u);

  // Ten bytes are too few for a delay, so the two after the timestamp count as padding, whatever
  // their values.
  uint8_t ten[10] = {0, 0, 0, 0, 0, 0, 0, 9, 0xAA, 0xBB};
  RttAckFrame ack;
  ASSERT_TRUE(ack.frame_parse(ten, sizeof(ten)));
  EXPECT_EQ(ack.timestamp, 9u);
  EXPECT_EQ(ack.delay, 0u);
  EXPECT_EQ(ack.padding, 2u);
  EXPECT_EQ(ack.toString(), "RttAck[9|2]");
  // Thirteen bytes: timestamp 9, delay 0x00000100 = 256, then one byte of padding.
  uint8_t twelve[13] = {0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 0, 0};
  ASSERT_TRUE(ack.frame_parse(twelve, sizeof(twelve)));
  EXPECT_EQ(ack.delay, 256u);
  EXPECT_EQ(ack.padding, 1u);
  EXPECT_FALSE(ack.frame_parse(twelve, 7));
  // Padding parsed above would be packed again; without it the frame is exactly 12 bytes.
  ack.padding = 0;
  ASSERT_EQ(ack.frame_pack(out, 12), 12);
  EXPECT_EQ(Bytes(out, out + 12), (Bytes{0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 0}));
  EXPECT_EQ(ack.frame_pack(out, 11), -1);
}

TEST(SmallFramesTest, AddressFrames) {
  AddressAckFrame ack;
  uint8_t out[7];
  EXPECT_EQ(ack.frame_pack(out, 6), -1);
  ack.port = 443;
  ack.address = 0x0A000002;
  ASSERT_EQ(ack.frame_pack(out, 7), 7);
  // Family 1, port 443 as 0x01 0xBB, then the address with its highest byte first.
  EXPECT_EQ(Bytes(out, out + 7), (Bytes{1, 0x01, 0xBB, 10, 0, 0, 2}));
  AddressAckFrame parsed;
  EXPECT_FALSE(parsed.frame_parse(out, 6));
  EXPECT_FALSE(parsed.frame_parse(nullptr, 7));
  ASSERT_TRUE(parsed.frame_parse(out, 7));
  EXPECT_EQ(parsed.toString(), "AddressAck[ipv4|10.0.0.2:443]");
  // The family only changes the label; the address is still printed in IPv4 form.
  parsed.family = 2;
  EXPECT_EQ(parsed.toString(), "AddressAck[ipv6|10.0.0.2:443]");
}

TEST(FrameListTest, BodyEdges) {
  FrameList frames;
  // 0x28 0x00 is a header of type 5 (0x28 >> 3) and length 0, an address request. The fifth byte
  // is half a header.
  uint8_t body[] = {0x28, 0x00, 0x28, 0x00, 0x00};
  EXPECT_FALSE(BaseFrame::parse(frames, nullptr, 0));
  EXPECT_TRUE(BaseFrame::parse(frames, body, 0));
  EXPECT_TRUE(frames.empty());
  EXPECT_FALSE(BaseFrame::parse(frames, body, 1));
  EXPECT_TRUE(BaseFrame::parse(frames, body, 4));
  EXPECT_EQ(frames.size(), 2u);
  frames.clear();
  // The two complete frames before the stray byte are dropped too: a body is taken whole or not at
  // all.
  EXPECT_FALSE(BaseFrame::parse(frames, body, 5));
  EXPECT_TRUE(frames.empty());
}

}  // namespace
}  // namespace zkrtn
