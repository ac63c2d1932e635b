/*
 * Pins down the wire format with frames built by hand and with round trips through the encoder. A
 * frame is a big-endian 32-bit length L1, the tag byte 1 and a protobuf message, optionally
 * followed by a length L2, the tag byte 2 and the payload; both lengths count their tag byte.
 * FrameBuffer writes both blocks. Reading goes in two steps, because DecodeFramePayload needs the
 * L1 that DecodeFrameHeader hands out to find the second block. Both decoders return an empty
 * string on success and otherwise an error text, which the tests compare in full.
 */
#include "mqzclient/mqz_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mqzclient/proto/mqz_comm.pb.h"

namespace {

using mqz_client::DecodeFrameHeader;
using mqz_client::DecodeFramePayload;
using mqz_client::FrameBuffer;

// Shifting gives the highest byte first on any host: 10 becomes 00 00 00 0a. The braces build a
// string of exactly four characters, so the zero bytes don't cut it short.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// Sets enough fields for Encode() to accept the message; the last test sets trans alone and is
// refused.
mqz_comm::MqzMsg Message(uint64_t trans, const std::string& topic, mqz_comm::MqzMsgType type) {
  mqz_comm::MqzMsg msg;
  msg.set_trans(trans);
  msg.mutable_topic()->set_name(topic);
  msg.set_type(type);
  return msg;
}

// {trans 1, topic "t", SUBSCRIBE} by hand: 08 01 | 12 03 0a 01 't' | 18 01.
const std::string kSubscribeBytes("\x08\x01\x12\x03\x0a\x01t\x18\x01", 9);

TEST(MqzFrameTest, FramesHaveTheDocumentedBytes) {
  FrameBuffer buffer;
  ASSERT_TRUE(buffer.Encode(Message(1, "t", mqz_comm::SUBSCRIBE), false, nullptr, 0));
  // The message is 9 bytes and its tag byte 1, hence an L1 of 10 and a frame of 14 bytes.
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), Be32(10) + "\x01" + kSubscribeBytes);

  mqz_comm::MqzMsg publish = Message(1, "t", mqz_comm::PUBLISH);
  ASSERT_TRUE(buffer.Encode(publish, true, "abc", 3));
  const std::string message = publish.SerializeAsString();
  // The tag and "abc" stay separate literals: a, b and c are hex digits, so in one literal they
  // would become part of the \x escape. L2 is 4, for the tag and three bytes.
  EXPECT_EQ(std::string(buffer.data(), buffer.size()),
            Be32(static_cast<uint32_t>(message.size() + 1)) + "\x01" + message + Be32(4) + "\x02" +
                "abc");

  // An empty payload still has its block.
  ASSERT_TRUE(buffer.Encode(publish, true, nullptr, 0));
  // The 10 extra bytes are two lengths of 4 and two tags of 1.
  EXPECT_EQ(buffer.size(), message.size() + 10);
}

TEST(MqzFrameTest, DecodesWhatItEncodes) {
  for (const std::string& payload : {std::string(), std::string("x"), std::string(5000, 'p')}) {
    mqz_comm::MqzMsg msg = Message(77, "room", mqz_comm::PUBLISH);
    msg.set_topic_id(123456789012345ull);
    msg.mutable_policy()->add_streams()->set_name("bus://1");
    msg.mutable_option()->set_urgent(true);
    FrameBuffer buffer;
    ASSERT_TRUE(buffer.Encode(msg, true, payload.data(), static_cast<uint32_t>(payload.size())));
    mqz_comm::MqzMsg got;
    uint32_t l1 = 0;
    const auto n = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(DecodeFrameHeader(buffer.data(), n, &got, &l1), "");
    EXPECT_EQ(got.SerializeAsString(), msg.SerializeAsString());
    const char* data = nullptr;
    // Starts at a wrong value so that the empty payload passes only if the decoder really writes
    // 0.
    uint32_t size = 99;
    ASSERT_EQ(DecodeFramePayload(buffer.data(), n, l1, &data, &size), "");
    EXPECT_EQ(std::string(data, size), payload);
  }
}

TEST(MqzFrameTest, RejectsMalformedHeaders) {
  mqz_comm::MqzMsg sack = Message(5, "t", mqz_comm::ACK);
  // The partial serializer skips the check for required fields, which lets the incomplete range
  // into the bytes for the decoder to refuse.
  sack.mutable_option()->add_sacks()->set_first(7);  // no `last`
  const std::string sack_bytes = sack.SerializePartialAsString();
  // Type 9 in place of SUBSCRIBE's 1.
  std::string type9 = kSubscribeBytes;
  // The last byte is the value of the type field, so only the type changes and L1 stays 10.
  type9.back() = '\x09';
  struct Case {
    const char* name;
    std::string frame;
    std::string error;
  };
  // The frame around kSubscribeBytes has 14 bytes, so 10 is the largest L1 that fits and 11 is the
  // first to fail the size check. An L1 of 0 passes that check, having no room even for the tag,
  // and is reported as a parse failure.
  const std::vector<Case> cases = {
      {"three bytes", std::string(3, '\0'), "on transport receipt: packet size 3 < 4"},
      {"L1 past the end", Be32(11) + "\x01" + kSubscribeBytes,
       "on transport receipt: packet size 14 < 4 + protoSizePlus1 11"},
      {"L1 of 0", Be32(0) + "\x01" + kSubscribeBytes,
       "on transport receipt: parse proto packet failed! msg len:14"},
      {"garbage", Be32(3) + "\x01\xff\xff",
       "on transport receipt: parse proto packet failed! msg len:7"},
      {"type 9", Be32(10) + "\x01" + type9,
       "on transport receipt: parse proto packet failed! msg len:14"},
      {"sack without last",
       Be32(static_cast<uint32_t>(sack_bytes.size() + 1)) + "\x01" + sack_bytes,
       "on transport receipt: parse proto packet failed! msg len:" +
           std::to_string(sack_bytes.size() + 5)},
  };
  for (const Case& c : cases) {
    mqz_comm::MqzMsg msg;
    uint32_t l1 = 0;
    EXPECT_EQ(DecodeFrameHeader(c.frame.data(), static_cast<uint32_t>(c.frame.size()), &msg, &l1),
              c.error)
        << c.name;
  }
  // Bytes after a header block without payload are ignored.
  const std::string trailing = Be32(10) + "\x01" + kSubscribeBytes + "junk";
  mqz_comm::MqzMsg msg;
  uint32_t l1 = 0;
  EXPECT_EQ(DecodeFrameHeader(trailing.data(), static_cast<uint32_t>(trailing.size()), &msg, &l1),
            "");
  // The L1 handed out still includes the tag byte, which is the form DecodeFramePayload takes.
  EXPECT_EQ(l1, 10u);
  EXPECT_EQ(msg.topic().name(), "t");
}

TEST(MqzFrameTest, RejectsPayloadBlocksThatDoNotEndTheFrame) {
  const std::string header = Be32(10) + "\x01" + kSubscribeBytes;  // 14 bytes
  struct Case {
    const char* name;
    std::string frame;
    std::string error;
  };
  // The payload block must end exactly where the frame does. With L2 of 4 the frame has to be 4 +
  // 10 + 4 + 4 = 22 bytes, so 21 and 23 both fail. In the last case the same sum goes past 32
  // bits, and the text must still show L2 as an unsigned number.
  const std::vector<Case> cases = {
      {"no payload block", header,
       "on transport receipt: packet size 14 < 4 + protoSizePlus1 10 + 4"},
      {"one byte short", header + Be32(4) + "\x02" + "ab",
       "on transport receipt: packet size 21 != 4 + protoSizePlus1 10 + 4 + payloadSizePlus1 4"},
      {"one byte long", header + Be32(4) + "\x02" + "abcd",
       "on transport receipt: packet size 23 != 4 + protoSizePlus1 10 + 4 + payloadSizePlus1 4"},
      {"L2 of 0", header + Be32(0),
       "on transport receipt: payloadSizePlus1 0 in packet of size 18"},
      {"L2 near the 32-bit limit", header + Be32(0xffffffffu) + "\x02",
       "on transport receipt: packet size 19 != 4 + protoSizePlus1 10 + 4 + payloadSizePlus1 "
       "4294967295"},
  };
  for (const Case& c : cases) {
    const char* payload = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(DecodeFramePayload(c.frame.data(), static_cast<uint32_t>(c.frame.size()), 10,
                                 &payload, &size),
              c.error)
        << c.name;
    // A failed decode must not leave a pointer into the frame behind.
    EXPECT_EQ(payload, nullptr) << c.name;
  }
  // L2 of 1: a payload of length 0.
  const std::string empty = header + Be32(1) + "\x02";
  const char* payload = nullptr;
  // Starts at 9 so that the 0 below has to come from the decoder.
  uint32_t size = 9;
  EXPECT_EQ(
      DecodeFramePayload(empty.data(), static_cast<uint32_t>(empty.size()), 10, &payload, &size),
      "");
  EXPECT_EQ(size, 0u);
}

TEST(MqzFrameTest, BufferGrowsToTheNeedPlusItsMarginAndNeverShrinks) {
  FrameBuffer buffer;
  EXPECT_EQ(buffer.capacity(), 10240u);
  const mqz_comm::MqzMsg msg = Message(1, "t", mqz_comm::PUBLISH);
  const size_t l = msg.ByteSizeLong();
  // Exactly fitting: no growth.
  std::string payload(10240 - l - 10, 'a');
  // Message, payload and 10 bytes of framing come to 10240, just the initial capacity.
  ASSERT_TRUE(buffer.Encode(msg, true, payload.data(), static_cast<uint32_t>(payload.size())));
  EXPECT_EQ(buffer.capacity(), 10240u);
  // One more byte makes the need 10241, and the buffer grows to 10241 + 102400 = 112641.
  payload.push_back('b');
  ASSERT_TRUE(buffer.Encode(msg, true, payload.data(), static_cast<uint32_t>(payload.size())));
  EXPECT_EQ(buffer.capacity(), l + payload.size() + 10 + 102400);
  // A small frame after a large one reduces size() but not the capacity; without a payload block
  // the framing is 5 bytes.
  ASSERT_TRUE(buffer.Encode(msg, false, nullptr, 0));
  EXPECT_EQ(buffer.capacity(), l + payload.size() + 10 + 102400);
  EXPECT_EQ(buffer.size(), l + 5);
}

TEST(MqzFrameTest, AMessageWithoutItsRequiredFieldsIsNotFramed) {
  mqz_comm::MqzMsg msg;
  msg.set_trans(1);
  FrameBuffer buffer;
  // Encode() reports the missing fields through its result and leaves nothing in the buffer to
  // send.
  EXPECT_FALSE(buffer.Encode(msg, false, nullptr, 0));
  EXPECT_EQ(buffer.size(), 0u);
}

}  // namespace
