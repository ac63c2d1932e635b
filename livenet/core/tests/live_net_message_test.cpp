// What the servers send, on the virtual clock without worker or transport thread.
#include <gtest/gtest.h>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

namespace {

using livenet_test::LiveNetFixture;
using livenet_test::LogCapture;
using namespace zkrtn;

class SignalMessageTest : public LiveNetFixture {
 protected:
  static std::string Key(const Node& node) { return "node" + std::to_string(node.id) + "register"; }
  std::unique_ptr<Msg> peers(std::initializer_list<const char*> texts) {
    auto body = std::make_unique<RoutePeer>();
    for (const char* t : texts) body->proto().add_peers(t);
    return body;
  }
};

TEST_F(SignalMessageTest, UndecodableChangesNothing) {
  LogCapture logs;
  connect();
  Node& node = add_node(1);
  imp->signal_register(node);
  const auto before = imp->pending_requests();
  // Garbage, a type outside the table, a type whose body is missing.
  rtn::Node raw_node;
  raw_node.set_type(rtn::SDK);
  raw_node.set_id(node.id);
  const std::string n = raw_node.SerializeAsString();
  // Type 30 and the node's pending transaction, by hand: the schema cannot write it.
  const std::string unknown_type = std::string("\x0a") + static_cast<char>(n.size()) + n +
                                   "\x10\x1e\x1a" + static_cast<char>(Key(node).size()) + Key(node);
  for (const std::string& bytes : {std::string("\xff\x01garbage"), unknown_type,
                                   server_message(ROUTE_PEER, node.id, Key(node))}) {
    EXPECT_EQ(deliver(bytes), -1);
  }
  EXPECT_EQ(imp->pending_requests().size(), before.size());
  EXPECT_EQ(imp->pending_requests().at(Key(node)).send_count, 1);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[signal recv message][parse failed]"));
  EXPECT_EQ(imp->handle_message(nullptr, 4), -1);
  // The signalling channel's callback gives the same result.
  WebSocketCallback& callback = *imp;
  EXPECT_EQ(callback.on_message(reinterpret_cast<const uint8_t*>("\xff\x01garbage"), 9), -1);
}

TEST_F(SignalMessageTest, UnknownOrNilNodeStillCompletesItsRequest) {
  LogCapture logs;
  connect();
  Node& node = add_node(1);
  imp->signal_register(node);
  for (int i = 0; i < 3; ++i) advance(1000);
  ASSERT_EQ(imp->pending_requests().at(Key(node)).send_count, 3);
  EXPECT_EQ(deliver(server_message(REGISTER_ACK, NodeId(5), Key(node))), -1);
  EXPECT_EQ(imp->pending_requests().count(Key(node)), 0u);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[signal resend replied]" + Key(node) + ", resend times:3"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[signal recv message] unrecognized node "));
  EXPECT_EQ(deliver(server_message(REGISTER_ACK, 0, "x")), -1);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[signal recv message] node is nil "));
}

TEST_F(SignalMessageTest, RegisterAndKeepaliveAnswersSetTheNodeState) {
  struct Case {
    MsgType type;
    int64_t code;  // < 0: no reply part
    ZkrtnNodeState state;
  };
  connect();
  Node& node = add_node(1);
  host.nodes.clear();
  for (const Case& c : std::vector<Case>{{REGISTER_ACK, 0, ZKRTN_NODE_REGISTERED},
                                         {KEEPALIVE_ACK, 0, ZKRTN_NODE_REGISTERED},
                                         {KEEPALIVE_ACK, 5, ZKRTN_NODE_REGISTER_REJECTED},
                                         {REGISTER_ACK, 0, ZKRTN_NODE_REGISTERED},
                                         {REGISTER_ACK, -1, ZKRTN_NODE_REGISTER_REJECTED}}) {
    clock.AdvanceWallClock(std::chrono::seconds(1));
    const int64_t now = rtc::TimeUTCMillis();
    EXPECT_EQ(deliver(server_message(c.type, node.id, "t", c.code)), 0);
    EXPECT_EQ(node.state(), c.state);
    EXPECT_EQ(node.registered, c.state == ZKRTN_NODE_REGISTERED);
    EXPECT_EQ(node.register_rejected, c.state != ZKRTN_NODE_REGISTERED);
    EXPECT_EQ(node.last_answer_time, now);
  }
  // Only changes reach the host.
  std::vector<ZkrtnNodeState> states;
  for (const auto& r : host.nodes) states.push_back(r.state);
  EXPECT_EQ(states,
            (std::vector<ZkrtnNodeState>{ZKRTN_NODE_REGISTERED, ZKRTN_NODE_REGISTER_REJECTED,
                                         ZKRTN_NODE_REGISTERED, ZKRTN_NODE_REGISTER_REJECTED}));
}

TEST_F(SignalMessageTest, PublishAndSubscribeResults) {
  connect();
  Node& node = add_node(1);
  Session& pub = add_session(7, node);
  Session& sub = add_session(8, node, ZKRTN_SESSION_SUB);
  auto ack = std::make_unique<SessionPubAck>();
  ack->proto().set_session_id(pub.session_id);
  ack->proto().add_dst_nodes()->set_id(41);
  ack->proto().mutable_dst_nodes(0)->set_type(rtn::RELAY);
  EXPECT_EQ(deliver(server_message(SESSION_PUB_ACK, node.id, "p", 0, std::move(ack))), 0);
  EXPECT_EQ(pub.state(), ZKRTN_SESSION_OPENED);
  EXPECT_TRUE(pub.acked);
  EXPECT_EQ(pub.dst_nodes, (std::vector<uint64_t>{41}));
  EXPECT_EQ(pub.reply_text, "reply[0 success]");
  EXPECT_EQ(pub.last_reply_time, rtc::TimeMillis());

  auto sub_ack = std::make_unique<ContextSubAck>();
  sub_ack->proto().set_context_id(8);
  EXPECT_EQ(deliver(server_message(CONTEXT_SUB_ACK, node.id, "s", 9, std::move(sub_ack))), 0);
  EXPECT_EQ(sub.state(), ZKRTN_SESSION_OPEN_REJECTED);
  EXPECT_TRUE(sub.rejected);
  EXPECT_FALSE(sub.acked);

  // Unknown sessions are dropped; a malformed session keeps its state, flags still move.
  LogCapture logs;
  auto unknown = std::make_unique<ContextSubAck>();
  unknown->proto().set_context_id(99);
  EXPECT_EQ(deliver(server_message(CONTEXT_SUB_ACK, node.id, "u", 0, std::move(unknown))), 0);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[signal recv message] unknown session: "));
  pub.set_state(ZKRTN_SESSION_ROUTE_MALFORMED);
  auto again = std::make_unique<SessionPubAck>();
  again->proto().set_session_id(pub.session_id);
  EXPECT_EQ(deliver(server_message(SESSION_PUB_ACK, node.id, "p2", 3, std::move(again))), 0);
  EXPECT_EQ(pub.state(), ZKRTN_SESSION_ROUTE_MALFORMED);
  EXPECT_TRUE(pub.rejected);
}

TEST_F(SignalMessageTest, RoutePeerListsAreAcknowledgedOnlyWhenChanged) {
  LogCapture logs;
  connect();
  Node& node = add_node(1);
  take_sent();
  // An empty first list is no change.
  EXPECT_EQ(deliver(server_message(ROUTE_PEER, node.id, "r0", -1, peers({}))), 0);
  EXPECT_TRUE(take_sent().empty());

  EXPECT_EQ(deliver(server_message(ROUTE_PEER, node.id, "r1", -1,
                                   peers({"10.0.0.9:7000", "10.0.0.8:7000", "10.0.0.9:7000"}))),
            0);
  auto sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, ROUTE_PEER_ACK);
  EXPECT_EQ(sent[0].transaction, "r1");
  EXPECT_EQ(imp->route_peers().at(node.id),
            (std::set<std::string>{"10.0.0.8:7000", "10.0.0.9:7000"}));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, " update route peers: 10.0.0.8:7000 10.0.0.9:7000"));

  // The same set in another order: nothing.
  EXPECT_EQ(deliver(server_message(ROUTE_PEER, node.id, "r2", -1,
                                   peers({"10.0.0.9:7000", "10.0.0.8:7000"}))),
            0);
  EXPECT_TRUE(take_sent().empty());

  // A dropped peer is reported lost, then the list is acknowledged with an empty
  // transaction.
  EXPECT_EQ(deliver(server_message(ROUTE_PEER, node.id, "", -1, peers({"10.0.0.9:7000", "bogus"}))),
            0);
  sent = take_sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, ROUTE_PROBE);
  EXPECT_EQ(sent[0].transaction, "probe" + std::to_string(node.id) + "->10.0.0.8:7000");
  RouteProbe probe;
  ASSERT_TRUE(probe.parse(sent[0].body));
  EXPECT_EQ(probe.proto().rtt(), 3000u);
  EXPECT_EQ(probe.proto().lost(), 100u);
  EXPECT_EQ(sent[1].type, ROUTE_PEER_ACK);
  EXPECT_EQ(sent[1].transaction, "");

  // A peer text that is no numeric address is reported lost like any other, by the address
  // its text gives.
  EXPECT_EQ(deliver(server_message(ROUTE_PEER, node.id, "r3", -1, peers({"10.0.0.9:7000"}))), 0);
  sent = take_sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, ROUTE_PROBE);
  EXPECT_EQ(sent[0].transaction, "probe" + std::to_string(node.id) + "->bogus:0");
  EXPECT_EQ(sent[1].type, ROUTE_PEER_ACK);
  EXPECT_EQ(sent[1].transaction, "r3");
}

TEST_F(SignalMessageTest, ProbeAcknowledgementsAndNotifications) {
  connect();
  Node& node = add_node(1);
  cricket::ConnectionInfo info;
  info.local_candidate.set_node_id(node.id);
  rtc::SocketAddress address;
  address.FromString("203.0.113.5:7000");
  info.remote_candidate = cricket::Candidate("udp", address, "local", 1, 10);
  imp->signal_route_probe(info, true);
  const std::string key = "probe" + std::to_string(node.id) + "->203.0.113.5:7000";
  EXPECT_EQ(deliver(server_message(ROUTE_PROBE_ACK, node.id, "other")), 0);
  EXPECT_TRUE(imp->acked_probes().empty());
  EXPECT_EQ(deliver(server_message(ROUTE_PROBE_ACK, node.id, key)), 0);
  ASSERT_EQ(imp->acked_probes().count(key), 1u);
  EXPECT_EQ(imp->acked_probes().at(key).acknowledged, rtc::TimeUTCMillis());
  EXPECT_EQ(imp->sent_probes().count(key), 1u);

  Session& session = add_session(7, node);
  Session& malformed = add_session(8, node);
  malformed.set_state(ZKRTN_SESSION_ROUTE_MALFORMED);
  take_sent();
  auto notify = std::make_unique<RouteCtrlNotify>();
  for (uint64_t context : {7ull, 8ull, 9ull}) notify->proto().add_session_ids(context << 32);
  EXPECT_EQ(deliver(server_message(ROUTE_CTRL_NOTIFY, node.id, "n1", -1, std::move(notify))), 0);
  EXPECT_EQ(session.state(), ZKRTN_SESSION_NOTIFIED);
  EXPECT_TRUE(malformed.notified);
  EXPECT_EQ(malformed.state(), ZKRTN_SESSION_ROUTE_MALFORMED);
  const auto sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, ROUTE_CTRL_NOTIFY_ACK);
  EXPECT_EQ(sent[0].transaction, "n1");
}

TEST(ToCandidateTest, ThePeerTextIsParsedAsASocketAddressAndLeftEmptyWhenItDoesNotParse) {
  struct Case {
    const char* text;
    const char* address;  // "" for none
  };
  for (const Case& c : std::vector<Case>{{"10.0.0.1:7000", "10.0.0.1:7000"},
                                         {"[fd00::1]:7000", "[fd00::1]:7000"},
                                         {"bogus", "bogus:0"},
                                         {"relay.example:7000", "relay.example:7000"},
                                         {"10.0.0.1", "10.0.0.1:0"},
                                         {"10.0.0.1:0", "10.0.0.1:0"},
                                         {"10.0.0.1:70000", ""},
                                         {"10.0.0.1:", ""},
                                         {"[fd00::1", ""},
                                         {"", ""}}) {
    SCOPED_TRACE(c.text);
    const cricket::Candidate candidate = LiveNetImp::to_candidate(c.text);
    EXPECT_EQ(candidate.address().IsNil() ? "" : candidate.address().ToString(), c.address);
    EXPECT_EQ(candidate.protocol(), "udp");
    EXPECT_EQ(candidate.type(), "local");
    EXPECT_EQ(candidate.node_id(), 0u);
  }
}

TEST_F(SignalMessageTest, IgnoredTypesReturnZeroAfterTheCommonSteps) {
  connect();
  Node& node = add_node(1);
  for (MsgType type : {KEEPALIVE, UNREGISTER_ACK, SESSION_UNPUB_ACK, ROUTE_CTRL_ACK}) {
    EXPECT_EQ(deliver(server_message(type, node.id, "x")), 0) << type;
  }
}

}  // namespace
