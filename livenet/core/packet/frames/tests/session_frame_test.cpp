/*
 * Checks SessionFrame in both directions: what init() refuses to build, the exact bytes a frame
 * packs to, and what frame_parse() reads or refuses. The body is a flag byte, a variable-length
 * offset, an 8-byte session id, the destinations, an optional source and then the payload up to
 * the end. Building is stricter than parsing: init() wants a payload, while a received frame may
 * have none.
 */
#include "livenet/core/packet/frames/session_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace zkrtn {
namespace {

using Bytes = std::vector<uint8_t>;
const uint8_t kPayload[] = {0xA1, 0xA2, 0xA3};

TEST(SessionFrameTest, InitRefusals) {
  // The flag byte has three bits for the number of destinations, so seven is the most a frame can
  // carry.
  const std::set<uint64_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::set<uint64_t> seven = {1, 2, 3, 4, 5, 6, 7};
  const std::set<uint64_t> tooLarge = {1, base::kVintLimit};
  // The first value a variable-length integer cannot hold. It is refused as offset, destination
  // and source alike, while limit - 1 is accepted below as offset and source.
  const uint64_t limit = base::kVintLimit;
  EXPECT_NE(SessionFrame::init(FRAME_SESSION_UP, 0, 1, kPayload, 3), nullptr);
  EXPECT_NE(SessionFrame::init(FRAME_SESSION_DOWN, limit - 1, 1, kPayload, 3, &seven, false,
                               FRAME_PRIORITY_3, limit - 1),
            nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_RTT_REQ, 0, 1, kPayload, 3), nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, 0, 1, kPayload, 0), nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, 0, 1, nullptr, 3), nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, 0, 1, kPayload, 3, &eight), nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, limit, 1, kPayload, 3), nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, 0, 1, kPayload, 3, &tooLarge), nullptr);
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, 0, 1, kPayload, 3, nullptr, false,
                               FRAME_PRIORITY_2, limit),
            nullptr);
  // Priority has two bits in the flag byte, so 4 would spill into the source bit.
  EXPECT_EQ(SessionFrame::init(FRAME_SESSION_UP, 0, 1, kPayload, 3, nullptr, false,
                               static_cast<FramePriority>(4)),
            nullptr);
}

TEST(SessionFrameTest, OffsetEncodings) {
  struct Case {
    uint64_t offset;
    Bytes offsetBytes;
  };
  // The top two bits of the first byte give the length. 63 is the last value for one byte, 64
  // takes two (0x40 0x40), and 16384, the first beyond 14 bits, takes four.
  const Case cases[] = {
      {63, {0x3F}},
      {64, {0x40, 0x40}},
      {16384, {0x80, 0x00, 0x40, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    auto frame = SessionFrame::init(FRAME_SESSION_UP, c.offset, 0x0000000300000001ull, kPayload, 3);
    ASSERT_EQ(frame->frame_size(), 1 + c.offsetBytes.size() + 8 + 3);
    Bytes out(frame->frame_size());
    ASSERT_EQ(frame->frame_pack(out.data(), out.size()), static_cast<int64_t>(out.size()));
    // One byte short of frame_size() must fail rather than cut the payload.
    EXPECT_EQ(frame->frame_pack(out.data(), out.size() - 1), -1);
    // Flag byte 0x02: the default priority 2, no destinations, no source and the flag off.
    Bytes expected = {0x02};
    expected.insert(expected.end(), c.offsetBytes.begin(), c.offsetBytes.end());
    expected.insert(expected.end(), {0, 0, 0, 3, 0, 0, 0, 1, 0xA1, 0xA2, 0xA3});
    EXPECT_EQ(out, expected);
    SessionFrame parsed(FRAME_SESSION_UP);
    ASSERT_TRUE(parsed.frame_parse(out.data(), out.size()));
    EXPECT_EQ(parsed.offset, c.offset);
    EXPECT_EQ(parsed.payload_length, 3u);
  }
}

TEST(SessionFrameTest, ParsesFlagsDestinationsAndSource) {
  // Bit 7 set (ignored), flag, 3 destinations (one repeated), source, priority 3.
  Bytes body = {0xC0 | (3 << 3) | 0x04 | 0x03, 0x05, 0, 0, 0, 7, 0, 0, 0, 9,
                0x0A, 0x0A, 0x40, 0x80, 0x11, 0xEE, 0xFF};
  SessionFrame frame(FRAME_SESSION_DOWN);
  ASSERT_TRUE(frame.frame_parse(body.data(), body.size()));
  EXPECT_TRUE(frame.flag);
  EXPECT_EQ(frame.priority, FRAME_PRIORITY_3);
  EXPECT_EQ(frame.offset, 5u);
  EXPECT_EQ(frame.session_id, 0x0000000700000009ull);
  // The repeated 10 is read from the wire but kept once, since dst is a set. 0x40 0x80 is 128 in
  // two bytes.
  EXPECT_EQ(frame.dst, (std::set<uint64_t>{10, 128}));
  EXPECT_EQ(frame.src, 17u);
  EXPECT_EQ(Bytes(frame.payload, frame.payload + frame.payload_length), (Bytes{0xEE, 0xFF}));
  // The first number is the whole session id, 7 * 2^32 + 9, and the context is its upper 32 bits.
  EXPECT_EQ(frame.toString(),
            "Session[30064771081|context:7|payload:2|offset:5|priority:3|src:17|dst:10,128]");

  struct Refusal {
    const char* name;
    Bytes body;
  };
  // Ten bytes are the least a frame can have: flags, a one-byte offset and the session id. In
  // "session id cut" the offset takes four bytes and leaves six for the id. In "src cut" the
  // prefix 0x40 announces two bytes and one is there.
  const Refusal refusals[] = {
      {"9 bytes", {0x02, 0x05, 0, 0, 0, 7, 0, 0, 0}},
      {"offset runs past the end", {0x02, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"session id cut", {0x02, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"dst missing", {0x02 | (1 << 3), 0x05, 0, 0, 0, 7, 0, 0, 0, 9}},
      {"src cut", {0x02 | 0x04, 0x05, 0, 0, 0, 7, 0, 0, 0, 9, 0x40}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    SessionFrame refused(FRAME_SESSION_UP);
    Bytes copy = r.body;
    EXPECT_FALSE(refused.frame_parse(copy.data(), copy.size()));
  }
  // No payload at all is a valid received frame.
  Bytes bare = {0x02, 0x05, 0, 0, 0, 7, 0, 0, 0, 9};
  SessionFrame empty(FRAME_SESSION_UP);
  ASSERT_TRUE(empty.frame_parse(bare.data(), bare.size()));
  EXPECT_EQ(empty.payload_length, 0u);
  EXPECT_FALSE(empty.has_src());
}

}  // namespace
}  // namespace zkrtn
