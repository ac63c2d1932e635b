/*
 * Checks ControlPacket, the protobuf envelope that carries a node, a message type, a transaction
 * and an optional typed body. Envelopes are either serialized with the generated classes, written
 * byte by byte, or read from fixture files, then passed through parse() and pack(). Parsing is
 * tested in two stages: the envelope must be well formed with its required fields, and then its
 * body must suit the type. Packing is compared with the fixtures byte for byte. LogCapture is
 * created before the calls whose messages a test looks for.
 */
#include "livenet/core/packet/control_packet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "livenet/test_tools/log_capture.h"

namespace zkrtn {
namespace {

using livenet_test::LogCapture;

// Reads the whole file in binary mode, so that no byte is translated. A file that cannot be opened
// gives an empty string, which shows up as a failed comparison or parse in the test.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Node ownNode(uint64_t id) {
  Node node;
  node.role = 1;
  node.id = id;
  return node;
}

// The bytes go in with their explicit length, since serialized messages contain zeros.
int parseBytes(ControlPacket& packet, const std::string& bytes) {
  return packet.parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Envelope bytes built by hand: node, type, transaction and optionally a body.
std::string envelope(int type, const std::string* body, int nodeType = 1) {
  rtn::RtnMsg msg;
  msg.mutable_node()->set_type(static_cast<rtn::NodeType>(nodeType));
  msg.mutable_node()->set_id(7);
  msg.set_type(static_cast<rtn::MsgType>(type));
  msg.set_transaction("tx");
  if (body) msg.set_body(*body);
  return msg.SerializeAsString();
}

TEST(ControlPacketTest, TypeTable) {
  struct Row {
    int type;
    const char* name;
    bool bodyRequired;
  };
  // The third column says whether the body must be present, which is not the same as non-empty: an
  // empty Register is accepted in BodiesOnReceipt. The numbers jump from 24 to 61, and values in
  // the gap are invalid.
  const Row rows[] = {
      {1, "REGISTER", true},
      {2, "REGISTER_ACK", false},
      {3, "KEEPALIVE", false},
      {4, "KEEPALIVE_ACK", false},
      {5, "UNREGISTER", false},
      {6, "UNREGISTER_ACK", false},
      {7, "SESSION_PUB", true},
      {8, "SESSION_PUB_ACK", true},
      {9, "SESSION_UNPUB", true},
      {10, "SESSION_UNPUB_ACK", false},
      {11, "CONTEXT_SUB", true},
      {12, "CONTEXT_SUB_ACK", true},
      {13, "CONTEXT_UNSUB", true},
      {14, "CONTEXT_UNSUB_ACK", false},
      {15, "ROUTE_PEER", true},
      {16, "ROUTE_PEER_ACK", false},
      {17, "ROUTE_PROBE", true},
      {18, "ROUTE_PROBE_ACK", false},
      {19, "ROUTE_CTRL", true},
      {20, "ROUTE_CTRL_ACK", false},
      {21, "MSG_SESSION_CLOSE", true},
      {22, "MSG_SESSION_CLOSE_ACK", false},
      {23, "ROUTE_CTRL_NOTIFY", true},
      {24, "ROUTE_CTRL_NOTIFY_ACK", false},
      {61, "MSG_INBAND_SESSION_CONTROL", true},
      {62, "MSG_INBAND_SESSION_CONTROL_ACK", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(toString(static_cast<MsgType>(row.type)), row.name);
    EXPECT_TRUE(IsValidMsgType(row.type));
    // Without body: refused exactly when the type requires one.
    LogCapture logs;
    // A new packet for each row, so that no body from the row before can satisfy the check on
    // body_msg.
    ControlPacket packet;
    EXPECT_EQ(parseBytes(packet, envelope(row.type, nullptr)), row.bodyRequired ? -1 : 0);
    EXPECT_EQ(packet.body_msg == nullptr, true);
    if (row.bodyRequired) {
      EXPECT_TRUE(logs.has(
          rtc::LS_ERROR, "Node[7|sdk|:0][type:" + std::to_string(row.type) +
                             "][transaction:tx][body_size:0][parse fail because body is invalid]"));
    }
  }
  // Zero, both edges of the gap between 24 and 61, the first value after the table and one far
  // beyond it.
  for (int invalid : {0, 25, 60, 63, 200}) {
    EXPECT_STREQ(toString(static_cast<MsgType>(invalid)), "MSG_INVALID");
    EXPECT_FALSE(IsValidMsgType(invalid));
  }
}

TEST(ControlPacketTest, BodiesOnReceipt) {
  const std::string empty;
  struct Case {
    int type;
    bool withBody;
    int result;
    bool hasBodyMsg;
  };
  // An empty body is parsed as a message of its type, so it passes if that message has no required
  // fields. An absent body leaves body_msg null and passes only where the type does not need one.
  const Case cases[] = {
      {REGISTER, true, 0, true},           // an empty Register is valid
      {SESSION_PUB_ACK, true, -1, false},  // its session_id is required
      {KEEPALIVE, true, 0, true},          {KEEPALIVE, false, 0, false},
      {CONTEXT_SUB_ACK, false, -1, false}, {MSG_INBAND_SESSION_CONTROL_ACK, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ControlPacket packet;
    EXPECT_EQ(parseBytes(packet, envelope(c.type, c.withBody ? &empty : nullptr)), c.result);
    EXPECT_EQ(packet.body_msg != nullptr, c.hasBodyMsg);
  }
}

TEST(ControlPacketTest, RefusesMalformedEnvelopes) {
  LogCapture logs;
  ControlPacket packet;
  const std::string good = envelope(KEEPALIVE, nullptr);
  ASSERT_EQ(parseBytes(packet, good), 0);
  // The same packet goes through every refusal after one good parse. Losing just the last byte
  // cuts a field short, which must fail.
  EXPECT_EQ(parseBytes(packet, good.substr(0, good.size() - 1)), -1);
  EXPECT_EQ(parseBytes(packet, envelope(25, nullptr)), -1);  // type goes to unknown fields
  EXPECT_EQ(parseBytes(packet, envelope(KEEPALIVE, nullptr, 3)), -1);  // node type 3
  // Field 1 announces five bytes and only one follows.
  EXPECT_EQ(parseBytes(packet, std::string("\x0a\x05\x08", 3)), -1);   // length past the end
  EXPECT_EQ(logs.count("[parse control packet fail]"), 4u);
  // Zero bytes are a well-formed message on the wire, so it is the required fields that make this
  // fail. It runs after the count above and does not belong to the four.
  EXPECT_EQ(packet.parse(nullptr, 0), -1);  // nothing: required fields missing
}

// However many elements a message holds, it is parsed as the wire format says: long lists of
// addresses, ids and nodes are taken, and only what the parser refuses is refused.
TEST(ControlPacketTest, TakesMessagesOfAnyNumberOfElements) {
  const auto addresses = [](int count) {
    rtn::RtnMsg msg;
    msg.mutable_node()->set_type(rtn::SDK);
    // An empty address still costs a tag and a length byte, so 100000 of them make a node of over
    // 200000 bytes.
    for (int i = 0; i < count; ++i) msg.mutable_node()->add_addrs("");
    msg.set_type(rtn::KEEPALIVE);
    msg.set_transaction("tx");
    return msg.SerializeAsString();
  };
  const auto unpackedIds = [](int count) {
    rtn::RouteCtrlNotify notify;
    // Each id is added through the generated class, to be compared with the packed list written by
    // hand in the next helper.
    for (int i = 0; i < count; ++i) notify.add_session_ids(1);
    const std::string body = notify.SerializeAsString();
    return envelope(ROUTE_CTRL_NOTIFY, &body);
  };
  const auto packedIds = [](int count) {
    // Tag 0x0a is field 1 as a length-delimited block, the packed form of the same list. A
    // protobuf parser has to accept both forms whichever one the schema declares.
    std::string body = "\x0a";
    // Writes the block length as a varint, seven bits at a time with the low ones first: 1000
    // becomes 0xE8 0x07. The loop has no condition of its own because even a length below 0x80
    // needs one byte.
    for (uint32_t n = static_cast<uint32_t>(count);; n >>= 7) {
      body += static_cast<char>(n < 0x80 ? n : (n & 0x7f) | 0x80);
      if (n < 0x80) break;
    }
    // The id 1 takes a single byte, so the number of ids is also the block length.
    body += std::string(static_cast<size_t>(count), '\x01');
    return envelope(ROUTE_CTRL_NOTIFY, &body);
  };
  const auto nestedNodes = [](int nodes, int addrs) {
    rtn::SessionPub pub;
    // The session id is set so that only the size of the nested lists is on trial.
    pub.set_session_id(5);
    for (int i = 0; i < nodes; ++i) {
      rtn::Node* node = pub.add_nodes();
      node->set_type(rtn::RELAY);
      for (int k = 0; k < addrs; ++k) node->add_addrs("");
    }
    const std::string body = pub.SerializeAsString();
    return envelope(SESSION_PUB, &body);
  };
  // A group of unknown fields (field 9) ahead of the known ones, as an older peer may send.
  const std::string withGroup = std::string("\x4b\x08\x01\x4c", 4) + addresses(3);
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  };
  // 0x4b opens group 9, 0x08 0x01 is a field inside it and 0x4c closes it. With the closing tag
  // left out, the fields that follow are swallowed by the group and the input ends inside it, so
  // the parse must fail.
  const Case cases[] = {
      {"a thousand addresses", addresses(1000), 0},
      {"a hundred thousand addresses", addresses(100000), 0},
      {"a thousand ids", unpackedIds(1000), 0},
      {"a hundred thousand ids", unpackedIds(100000), 0},
      {"a thousand packed ids", packedIds(1000), 0},
      {"a hundred thousand packed ids", packedIds(100000), 0},
      {"thirty nodes of thirty addresses", nestedNodes(30, 30), 0},
      {"three hundred nodes of three hundred addresses", nestedNodes(300, 300), 0},
      {"an unknown group", withGroup, 0},
      {"an unknown group left open", std::string("\x4b\x08\x01", 3) + addresses(3), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlPacket packet;
    EXPECT_EQ(parseBytes(packet, c.bytes), c.result);
  }
  // Success alone would not show that the elements were kept, so the largest lists are counted
  // too. Both parses use one packet, and the second must replace the content of the first.
  ControlPacket packet;
  ASSERT_EQ(parseBytes(packet, packedIds(100000)), 0);
  // The cast relies on parse() having made the body from the type ROUTE_CTRL_NOTIFY.
  EXPECT_EQ(static_cast<RouteCtrlNotify&>(*packet.body_msg).proto().session_ids_size(), 100000);
  ASSERT_EQ(parseBytes(packet, addresses(100000)), 0);
  EXPECT_EQ(packet.rtn_msg.node().addrs_size(), 100000);
}

std::string fromHex(const std::string& hex) {
  std::string out;
  // Takes two digits at a time; an odd digit at the end would be ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// A tag is a 32-bit varint of at most five bytes: bits a fifth byte carries above bit 31 are
// dropped, and what is left must name a field. The envelopes are UNREGISTER_ACK from node
// type 1 with transaction "q" and a body of one unknown length-delimited field.
TEST(ControlPacketTest, ReadsTagsAsThirtyTwoBits) {
  struct Case {
    const char* name;
    const char* hex;
    int result;
  };
  // In 0a020801 10 06 1a0171 22 07 the envelope ends with field 4, a body of 7 bytes: five tag
  // bytes, length 1 and one zero. Of the fifth byte 0x7c only the low four bits count, as bits 28
  // to 31. In the third case 0x8f has its continuation bit set and asks for a sixth byte. In the
  // last, 0x10 in the fifth byte is bit 32 alone; once it is dropped the tag is 2, which is field
  // 0.
  const Case cases[] = {
      {"bits above bit 31 in the fifth byte", "0a02080110061a01712207aab0a18f7c0100", 0},
      {"all bits of the fifth byte", "0a02080110061a01712207aab0a18f7f0100", 0},
      {"a tag of six bytes", "0a02080110061a01712208aab0a18f8f010100", -1},
      {"field 0 once the high bits go", "0a02080110061a0171220782808080100100", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlPacket packet;
    EXPECT_EQ(parseBytes(packet, fromHex(c.hex)), c.result);
    if (c.result == 0) {
      EXPECT_EQ(packet.rtn_msg.type(), rtn::UNREGISTER_ACK);
      EXPECT_EQ(packet.rtn_msg.transaction(), "q");
      // Five tag bytes, a length and one data byte: the body is kept as received although its only
      // field is unknown.
      EXPECT_EQ(packet.rtn_msg.body().size(), 7u);
    }
  }
}

TEST(ControlPacketTest, PacksLikeTheReferenceEncoder) {
  // REGISTER with an empty, present body.
  Node own = ownNode((3ull << 36) | (7ull << 32) | 1001);
  own.set_outer_addr(rtc::SocketAddress("192.168.1.5", 4000));
  own.set_outer_addr(rtc::SocketAddress("203.0.113.5", 6000));
  ControlPacket registration(REGISTER, own);
  // Set by hand so that the bytes can equal the fixture.
  registration.rtn_msg.set_transaction("t1");
  ASSERT_TRUE(registration.set_msg(REGISTER, std::make_unique<Register>()));
  EXPECT_EQ(registration.pack(), fixture("envelope_register.bin"));

  ControlPacket ack(REGISTER_ACK, ownNode(7));
  ack.rtn_msg.set_transaction("t1");
  ack.set_reply(0, "ok");
  EXPECT_EQ(ack.pack(), fixture("envelope_register_ack.bin"));
  // With a reply set, its text fills the last part of the line; without one that part stays empty,
  // as in the session control packet below.
  EXPECT_EQ(ack.to_string(), "Control[REGISTER_ACK|t1| node 7|reply[0 ok]]");

  Node relay;
  relay.role = 2;
  relay.id = 900;
  ControlPacket control(MSG_INBAND_SESSION_CONTROL, relay);
  // The transaction contains the separator that to_string() uses. It is printed unchanged, so that
  // line cannot be split reliably on "|".
  control.rtn_msg.set_transaction("sub|open");
  auto body = std::make_unique<SessionControl>();
  body->proto().set_direction(rtn::SUB);
  body->proto().set_session_id((5ull << 32) | 2);
  body->proto().set_op(1);
  ASSERT_TRUE(control.set_msg(MSG_INBAND_SESSION_CONTROL, std::move(body)));
  EXPECT_EQ(control.pack(), fixture("envelope_session_control.bin"));
  EXPECT_EQ(control.to_string(), "Control[MSG_INBAND_SESSION_CONTROL|sub|open| node 900|]");
}

TEST(ControlPacketTest, ParsesReferenceRouteCtrl) {
  ControlPacket packet;
  ASSERT_EQ(parseBytes(packet, fixture("envelope_route_ctrl.bin")), 0);
  EXPECT_EQ(packet.rtn_msg.type(), rtn::ROUTE_CTRL);
  EXPECT_EQ(packet.node.id, 12u);
  EXPECT_EQ(packet.node.opaque, 0xDEADBEEFu);
  // The dynamic type is checked because parse() picks the body class from the message type.
  auto* ctrl = dynamic_cast<RouteCtrl*>(packet.body_msg.get());
  ASSERT_NE(ctrl, nullptr);
  ASSERT_EQ(ctrl->proto().routes_size(), 1);
  const rtn::Route& route = ctrl->proto().routes(0);
  EXPECT_EQ(route.policy(), rtn::QUALITY);
  // The upper 32 bits of the destination.
  EXPECT_EQ(route.dst() >> 32, 5u);
  ASSERT_EQ(route.next_size(), 2);
  EXPECT_EQ(route.next(0).ends_size(), 2);
  EXPECT_EQ(route.next(1).ends_size(), 0);
  EXPECT_EQ(route.prev().id(), 20u);
  EXPECT_EQ(route.priority(), 3u);
  // The envelope carries no reply, and reply() then gives the code of CONTROL_REPLY_EMPTY.
  EXPECT_EQ(packet.reply().code, CONTROL_REPLY_EMPTY.code);
  // Re-packed, it gives the same bytes.
  EXPECT_EQ(packet.pack(), fixture("envelope_route_ctrl.bin"));
}

TEST(ControlPacketTest, PackIntoBuffer) {
  LogCapture logs;
  ControlPacket packet(KEEPALIVE, ownNode(3));
  packet.rtn_msg.set_transaction("k");
  const size_t size = packet.rtn_msg.ByteSizeLong();
  std::vector<uint8_t> buffer(size, 0xEE);
  // One byte too few is refused before anything is written, so the 0xEE filling must survive.
  EXPECT_EQ(packet.pack(buffer.data(), size - 1), -1);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[provide:" + std::to_string(size - 1) +
                                          "][required:" + std::to_string(size) + "][lack buff]"));
  EXPECT_EQ(buffer, std::vector<uint8_t>(size, 0xEE));
  // Returns 0 on success, not the number of bytes; a caller gets the size from ByteSizeLong().
  ASSERT_EQ(packet.pack(buffer.data(), size), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), packet.pack());
}

TEST(ControlPacketTest, InvalidTypeCannotBePacked) {
  LogCapture logs;
  // 30 lies in the gap of the type table, so the type field stays unset. The transaction is set
  // below to leave the type as the missing field.
  ControlPacket packet(static_cast<MsgType>(30), ownNode(1));
  packet.rtn_msg.set_transaction("x");
  EXPECT_EQ(packet.pack(), "");
  uint8_t buffer[64];
  EXPECT_EQ(packet.pack(buffer, sizeof(buffer)), -1);
  // One message from each form of pack(). The roleless packet is packed only after this count.
  EXPECT_EQ(logs.count("[required field missing]"), 2u);
  // The unset type reads as REGISTER, the default of the enum, so this text does not prove that a
  // type was set.
  EXPECT_EQ(packet.to_string(), "Control[REGISTER|x| node 1|]");
  // A node of no known role has no type either.
  ControlPacket roleless(KEEPALIVE, Node());
  roleless.rtn_msg.set_transaction("x");
  EXPECT_EQ(roleless.pack(), "");
}

TEST(ControlPacketTest, SetMsgKeepsOldBodyOnRefusal) {
  ControlPacket packet(REGISTER, ownNode(1));
  ASSERT_TRUE(packet.set_msg(REGISTER, std::make_unique<Register>()));
  // The raw pointer is taken to show that the same object is still there, not an equal one.
  Msg* first = packet.body_msg.get();
  EXPECT_FALSE(packet.set_msg(static_cast<MsgType>(40), std::make_unique<Keepalive>()));
  EXPECT_EQ(packet.body_msg.get(), first);
  EXPECT_EQ(packet.rtn_msg.type(), rtn::REGISTER);
  // A valid type does not help when there is no body to set.
  EXPECT_FALSE(packet.set_msg(KEEPALIVE, nullptr));
}

TEST(ControlPacketTest, ReplyTexts) {
  EXPECT_EQ(CONTROL_REPLY_SUCC.toString(), "reply[0 success]");
  EXPECT_EQ(CONTROL_REPLY_EMPTY.toString(), "");
  // The code is unsigned: 2^32 - 2 must print as such and not as -2.
  EXPECT_EQ((ControlReply{4294967294u, "x"}).toString(), "reply[4294967294 x]");
  ControlPacket packet(ROUTE_PEER_ACK, ownNode(1));
  packet.set_reply(CONTROL_REPLY_SUCC.code, CONTROL_REPLY_SUCC.text);
  EXPECT_EQ(packet.reply().text, "success");
  EXPECT_TRUE(packet.rtn_msg.reply().has_text());
}

}  // namespace
}  // namespace zkrtn
