#include "livenet/core/packet/packet.h"

#include <gtest/gtest.h>

#include <vector>

#include "livenet/core/packet/frames/control_frame.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/test_tools/log_capture.h"

namespace zkrtn {
namespace {

using livenet_test::LogCapture;
using Bytes = std::vector<uint8_t>;

Bytes header(uint8_t first = 0x20) {
  return {first, 0x00, 0x7A, 0x6B, 0, 0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8};
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kRttReq = {0x18, 0x08, 0, 0, 0, 0, 0, 0, 0x12, 0x34};  // type 3, length 8

size_t parse(Packet& packet, const Bytes& bytes) { return packet.parse(bytes.data(), bytes.size()); }

TEST(PacketTest, EmptyPacket) {
  Packet packet(1500);
  EXPECT_EQ(Bytes(packet.data(), packet.data() + packet.length()),
            (Bytes{0x20, 0, 0x7A, 0x6B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  packet.set_packet_number(0x01020304);
  packet.set_connection_id(0x1112131415161718ull);
  packet.set_feedback_tracked(true);
  EXPECT_EQ(Bytes(packet.data(), packet.data() + 16),
            (Bytes{0x22, 0, 0x7A, 0x6B, 1, 2, 3, 4, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
  packet.set_feedback_tracked(false);
  EXPECT_EQ(packet.data()[0], 0x20);
  // A packet without buffer gets a header's worth on clear.
  Packet small(0);
  EXPECT_EQ(small.capacity(), 16u);
  EXPECT_EQ(small.length(), 16u);
}

TEST(PacketTest, ParsesHeaders) {
  const Bytes kHeader = header();
  struct Case {
    const char* name;
    Bytes bytes;
    size_t result;
    const char* error;
  };
  const Case cases[] = {
      {"header only", header(), 16, nullptr},
      {"feedback tracked", header(0x22), 16, nullptr},
      {"15 bytes", Bytes(kHeader.begin(), kHeader.end() - 1), 0, nullptr},
      {"version 2", header(0x40), 0, nullptr},
      {"version 0", header(0x00), 0, nullptr},
      {"magic swapped", Bytes{0x20, 0, 0x6B, 0x7A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, nullptr},
      {"encryption 1", header(0x24), 0, "not support encryption type 1"},
      {"encryption 3", header(0x2C), 0, "not support encryption type 3"},
      {"rtt frame", header() + kRttReq, 26, nullptr},
      {"stray byte", header() + kRttReq + Bytes{0x00}, 0, nullptr},
      {"frame past the end", header() + Bytes{0x18, 0x09, 0, 0, 0, 0, 0, 0, 0, 1}, 0, nullptr},
      {"lone byte", header() + Bytes{0x18}, 0, nullptr},
      {"extension missing", header(0x30), 0, nullptr},
      {"extension past end", header(0x30) + Bytes{2, 0, 0, 0, 0, 0, 0}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    Packet packet(1500);
    // A used packet: what it held must not survive the next datagram.
    ASSERT_EQ(parse(packet, header() + kRttReq), 26u);
    EXPECT_EQ(parse(packet, c.bytes), c.result);
    if (c.error) EXPECT_TRUE(logs.has(rtc::LS_ERROR, c.error));
    if (c.result == 16) EXPECT_TRUE(packet.frames.empty());
    if (c.result == 0) {
      EXPECT_TRUE(packet.frames.empty());
      EXPECT_EQ(packet.length(), 16u);
      EXPECT_EQ(packet.packet_number, 0u);
    }
  }
}

TEST(PacketTest, HeaderFieldsAndFrames) {
  Packet packet(1500);
  ASSERT_EQ(parse(packet, header(0x22) + kRttReq), 26u);
  EXPECT_TRUE(packet.feedback_tracked);
  EXPECT_EQ(packet.packet_number, 5u);
  EXPECT_EQ(packet.connection_id, 0x0102030405060708ull);
  EXPECT_EQ(packet.header_size, 16u);
  EXPECT_EQ(packet.payload_size, 10u);
  ASSERT_EQ(packet.frames.size(), 1u);
  EXPECT_EQ(packet.frames[0]->toString(), "RttReq[4660]");
}

TEST(PacketTest, UnknownFrameIsSkipped) {
  LogCapture logs;
  Packet packet(1500);
  ASSERT_EQ(parse(packet, header() + Bytes{0x38, 0x03, 1, 2, 3} + kRttReq), 31u);
  ASSERT_EQ(packet.frames.size(), 1u);
  EXPECT_EQ(packet.frames[0]->type, FRAME_RTT_REQ);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "skip unknown frame type: 7 len:3"));
  EXPECT_EQ(logs.lines.size(), 1u);
}

TEST(PacketTest, RefusedFrameBody) {
  LogCapture logs;
  Packet packet(1500);
  // Address acknowledgement of 6 bytes, after a good frame.
  EXPECT_EQ(parse(packet, header() + kRttReq + Bytes{0x30, 0x06, 1, 0, 80, 10, 0, 0}), 0u);
  EXPECT_TRUE(packet.frames.empty());
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "frame type:6 parse fail"));
  // An address request has no body.
  ASSERT_EQ(parse(packet, header() + Bytes{0x28, 0x00}), 18u);
  EXPECT_EQ(packet.frames[0]->toString(), "AddressReq[]");
}

TEST(PacketTest, ExtensionBlock) {
  LogCapture logs;
  Packet packet(1500);
  ASSERT_EQ(parse(packet, header(0x30) + Bytes{1, 0x10, 0xAA, 0x00}), 20u);
  ASSERT_EQ(packet.extensions.size(), 1u);
  EXPECT_EQ(packet.extensions[0].id, 1);
  EXPECT_EQ(packet.extensions[0].length, 1);
  EXPECT_EQ(packet.extensions[0].offset, 18);
  EXPECT_EQ(packet.header_size, 20u);
  EXPECT_EQ(packet.payload_size, 0u);

  // Two words: id 2 twice (the later wins), then an element running past the block.
  ASSERT_EQ(parse(packet, header(0x30) + Bytes{2, 0x20, 0x01, 0x21, 0x02, 0x03, 0x35, 0x00} +
                              kRttReq),
            34u);
  ASSERT_EQ(packet.extensions.size(), 1u);
  EXPECT_EQ(packet.extensions[0].length, 2);
  EXPECT_EQ(packet.extensions[0].offset, 20);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "Duplicate zkrtn header ext id 2. Overwriting"));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "Oversized rtp header extension"));
  EXPECT_EQ(packet.header_size, 24u);
  EXPECT_EQ(packet.frames.size(), 1u);

  // A count of 0 means 256 bytes, more than this datagram has.
  EXPECT_EQ(parse(packet, header(0x30) + Bytes(20, 0)), 0u);
  Bytes big = header(0x30) + Bytes(256, 0);
  EXPECT_EQ(parse(packet, big), 272u);
  big[16] = 64;
  EXPECT_EQ(parse(packet, big), 272u);
}

TEST(PacketTest, PushUntilFull) {
  static const uint8_t payload[1400] = {};
  Packet packet(1500);
  std::unique_ptr<BaseFrame> frame =
      SessionFrame::init(FRAME_SESSION_UP, 1, 2, payload, sizeof(payload));
  ASSERT_TRUE(packet.push_frame(frame));
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(packet.length(), 16u + 2 + 1 + 1 + 8 + 1400);
  std::unique_ptr<BaseFrame> second = SessionFrame::init(FRAME_SESSION_UP, 1, 2, payload, 62);
  // 62 + 10 + 2 = 74 more than 72 free bytes.
  ASSERT_FALSE(packet.push_frame(second));
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(packet.length(), 1428u);
  std::unique_ptr<BaseFrame> fits = SessionFrame::init(FRAME_SESSION_UP, 1, 2, payload, 60);
  ASSERT_TRUE(packet.push_frame(fits));
  EXPECT_EQ(packet.length(), 1500u);
  EXPECT_EQ(packet.frames.size(), 2u);
}

TEST(PacketTest, PushRefusals) {
  LogCapture logs;
  Packet packet(1500);
  std::unique_ptr<BaseFrame> none;
  EXPECT_FALSE(packet.push_frame(none));
  auto rtt = std::make_unique<RttReqFrame>();
  std::unique_ptr<BaseFrame> zero(rtt.release());
  EXPECT_FALSE(packet.push_frame(zero));
  EXPECT_NE(zero, nullptr);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "frame type:3 pack fail"));
  EXPECT_EQ(packet.length(), 16u);
  EXPECT_EQ(packet.payload_size, 0u);

  // A body that the 11-bit length cannot describe is refused, also in a larger packet.
  static const uint8_t payload[2100] = {};
  Packet large(4000);
  std::unique_ptr<BaseFrame> huge = SessionFrame::init(FRAME_SESSION_UP, 0, 1, payload, 2038);
  ASSERT_EQ(huge->frame_size(), 2048u);
  EXPECT_FALSE(large.push_frame(huge));
  std::unique_ptr<BaseFrame> edge = SessionFrame::init(FRAME_SESSION_UP, 0, 1, payload, 2037);
  EXPECT_TRUE(large.push_frame(edge));
  EXPECT_EQ(large.data()[16], (FRAME_SESSION_UP << 3) | 0x07);
  EXPECT_EQ(large.data()[17], 0xFF);
}

TEST(PacketTest, FullPacketRoundTrip) {
  static const uint8_t payload[] = {9, 8, 7, 6, 5};
  Packet out(1500);
  out.set_packet_number(77);
  out.set_connection_id((uint64_t{0xBEEF} << 48) | 12345);
  std::set<uint64_t> dst = {900, 5};
  std::unique_ptr<BaseFrame> session =
      SessionFrame::init(FRAME_SESSION_DOWN, 64, (uint64_t{3} << 32) | 1, payload, sizeof(payload),
                         &dst, true, FRAME_PRIORITY_1, 16384);
  auto rtt = std::make_unique<RttAckFrame>();
  rtt->timestamp = 1000;
  rtt->delay = 3;
  std::unique_ptr<BaseFrame> ack(rtt.release());
  Node relay;
  relay.role = 2;
  relay.id = 900;
  auto controlFrame = std::make_unique<ControlFrame>(MSG_INBAND_SESSION_CONTROL_ACK, relay);
  controlFrame->control_packet.rtn_msg.set_transaction("sub|open");
  auto body = std::make_unique<SessionControlAck>();
  body->proto().set_direction(rtn::PUB);
  body->proto().set_session_id(42);
  ASSERT_TRUE(controlFrame->control_packet.set_msg(MSG_INBAND_SESSION_CONTROL_ACK, std::move(body)));
  std::unique_ptr<BaseFrame> control(controlFrame.release());
  auto address = std::make_unique<AddressAckFrame>();
  address->port = 4000;
  address->address = 0xCB007105;
  std::unique_ptr<BaseFrame> addr(address.release());
  ASSERT_TRUE(out.push_frame(session));
  ASSERT_TRUE(out.push_frame(ack));
  ASSERT_TRUE(out.push_frame(control));
  ASSERT_TRUE(out.push_frame(addr));

  Packet in(64);  // grows to take the datagram
  ASSERT_EQ(in.parse(out.data(), out.length()), out.length());
  EXPECT_EQ(in.packet_number, 77u);
  EXPECT_EQ(in.connection_id >> 48, 0xBEEFu);
  ASSERT_EQ(in.frames.size(), 4u);
  std::vector<std::string> texts;
  for (const auto& f : in.frames) texts.push_back(f->toString());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Session[12884901889|context:3|payload:5|offset:64|priority:1|src:16384"
                       "|dst:5,900]",
                       "RttAck[1000|3]",
                       "Control[MSG_INBAND_SESSION_CONTROL_ACK|sub|open| node 900|]",
                       "AddressAck[ipv4|203.0.113.5:4000]"}));
  auto* parsed = static_cast<SessionFrame*>(in.frames[0].get());
  EXPECT_TRUE(parsed->flag);
  EXPECT_EQ(Bytes(parsed->payload, parsed->payload + parsed->payload_length),
            Bytes(std::begin(payload), std::end(payload)));
  EXPECT_GE(parsed->payload, in.data());
  EXPECT_LT(parsed->payload, in.data() + in.length());
  auto* ctrl = static_cast<ControlFrame*>(in.frames[2].get());
  auto* ackBody = dynamic_cast<SessionControlAck*>(ctrl->control_packet.body_msg.get());
  ASSERT_NE(ackBody, nullptr);
  EXPECT_EQ(ackBody->proto().session_id(), 42u);

  // Re-packing the parsed frames gives the same bytes.
  Packet again(1500);
  again.set_packet_number(77);
  again.set_connection_id(in.connection_id);
  for (auto& f : in.frames) {
    std::unique_ptr<BaseFrame> moved = std::move(f);
    ASSERT_TRUE(again.push_frame(moved));
  }
  EXPECT_EQ(Bytes(again.data(), again.data() + again.length()),
            Bytes(out.data(), out.data() + out.length()));
  Packet::return_packet(nullptr);
}

}  // namespace
}  // namespace zkrtn
