// Transport events on the worker side, without transport thread: own nodes from local
// candidates, reflexive addresses, pruning and resurrection, the main network, connection
// reports.
#include <gtest/gtest.h>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

namespace {

using livenet_test::LiveNetFixture;
using livenet_test::LogCapture;
using namespace zkrtn;

class TransportEventTest : public LiveNetFixture {
 protected:
  // Describes a candidate by what the tests vary. The network number ties it to a node, and the
  // type "prflx" makes on_candidate_gathered treat it as a reflexive address of an existing node
  // instead of a new local one.
  static cricket::Candidate Local(uint16_t network, const char* address, uint16_t cost = 10,
                                  const char* type = "local") {
    rtc::SocketAddress parsed;
    parsed.FromString(address);
    cricket::Candidate candidate("udp", parsed, type, network, cost);
    candidate.set_network_type(1);
    return candidate;
  }
  // Keeps the order of arrival and covers all nodes, so it suits tests with a single node.
  std::vector<ZkrtnNodeState> node_states() const {
    std::vector<ZkrtnNodeState> out;
    for (const auto& r : host.nodes) out.push_back(r.state);
    return out;
  }
};

TEST_F(TransportEventTest, LocalCandidatesMakeNodesOnceAndPrunedOnesComeBack) {
  LogCapture logs;
  connect();
  // The context is there before the first node, so creating the node must also open a session for
  // it.
  imp->contexts().emplace(7, std::make_unique<Context>(ZKRTN_SESSION_PUB, 7));
  imp->on_candidate_gathered(Local(1, "192.168.1.9:50000"));
  const uint64_t id = NodeId(1);
  ASSERT_EQ(imp->nodes().count(id), 1u);
  // The reference is used until the end of the test: pruning and resurrection change this same
  // object and do not replace it.
  Node& node = *imp->nodes().at(id);
  EXPECT_EQ(node.state(), ZKRTN_NODE_CREATED);
  EXPECT_EQ(node.local_addr.ToString(), "192.168.1.9:50000");
  const uint64_t session_id = imp->session_id_of(7, id);
  ASSERT_EQ(imp->sessions().count(session_id), 1u);
  auto sent = take_sent();
  // The registration goes out ahead of the session's open, both within the one call.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, REGISTER);
  EXPECT_EQ(sent[1].type, SESSION_PUB);  // plain open on a new node

  // A second local candidate of a live node: nothing.
  imp->on_candidate_gathered(Local(1, "192.168.1.9:50001"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "OnCandidateGathered: duplicate candidate:"));
  EXPECT_TRUE(take_sent().empty());

  imp->on_candidates_removed({Local(1, "192.168.1.9:50000")});
  EXPECT_TRUE(node.pruned);
  EXPECT_EQ(node.state(), ZKRTN_NODE_PRUNED);
  advance(500);
  // A repeated removal renews the pruning time, so the wait until the node is deleted starts again
  // from here.
  imp->on_candidates_removed({Local(1, "192.168.1.9:50000")});
  EXPECT_EQ(node.pruned_time, rtc::TimeMillis());
  imp->on_candidates_removed({Local(2, "10.0.0.2:1")});
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "OnCandidatesRemoved: unknown candidate:"));
  take_sent();

  // The session time-out counts from this field. With a stale value the revived node's session
  // could time out at the next check, so resurrection has to set it to the current time.
  imp->sessions().at(session_id)->created_time = 0;
  imp->on_candidate_gathered(Local(1, "192.168.1.20:50002"));
  EXPECT_FALSE(node.pruned);
  EXPECT_EQ(node.state(), ZKRTN_NODE_RESURRECTED);
  EXPECT_EQ(node.local_addr.ToString(), "192.168.1.20:50002");
  // The two now differ on purpose of the check: local_addr follows the new candidate while
  // local_candidate is still the one the node was created with.
  EXPECT_EQ(node.local_candidate->address().ToString(), "192.168.1.9:50000");
  EXPECT_EQ(imp->sessions().at(session_id)->created_time, rtc::TimeMillis());
  sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  // One keepalive is the whole traffic: the node is not registered anew and its session is not
  // opened again.
  EXPECT_EQ(sent[0].type, KEEPALIVE);
  // Neither the duplicate candidate nor the second removal added a report, so the host sees each
  // change once.
  EXPECT_EQ(node_states(), (std::vector<ZkrtnNodeState>{ZKRTN_NODE_CREATED, ZKRTN_NODE_PRUNED,
                                                        ZKRTN_NODE_RESURRECTED}));
}

TEST_F(TransportEventTest, ReflexiveCandidates) {
  LogCapture logs;
  connect();
  imp->on_candidate_gathered(Local(1, "192.168.1.9:50000"));
  // This node is bound to the wildcard address, which is what makes its reflexive candidate in the
  // last row be ignored.
  imp->on_candidate_gathered(Local(2, "0.0.0.0:50000"));
  take_sent();
  struct Case {
    uint16_t network;
    const char* address;
    bool keepalive;
  };
  // The rows build on each other: the second is refused because the first filled the public slot,
  // while the third finds the private slot still free.
  for (const Case& c : std::vector<Case>{{1, "203.0.113.7:4000", true},
                                         {1, "203.0.113.8:4000", false},  // public slot taken
                                         {1, "10.1.1.1:4000", true},      // private slot
                                         {2, "203.0.113.9:4000", false}}) {  // unbound node
    SCOPED_TRACE(c.address);
    imp->on_candidate_gathered(Local(c.network, c.address, 10, "prflx"));
    // An accepted address is told to the servers with one message; a refused one causes no
    // traffic.
    EXPECT_EQ(take_sent().size(), c.keepalive ? 1u : 0u);
  }
  const Node& node = *imp->nodes().at(NodeId(1));
  EXPECT_EQ(node.public_addr.ToString(), "203.0.113.7:4000");
  EXPECT_EQ(node.private_addr.ToString(), "10.1.1.1:4000");
  // The state changes with the accepted addresses, and the refused ones do not undo it.
  EXPECT_EQ(node.state(), ZKRTN_NODE_PRFLXED);
  imp->on_candidate_gathered(Local(9, "203.0.113.9:4000", 10, "prflx"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "OnCandidateGathered: unknown prflx candidate:"));
}

TEST_F(TransportEventTest, MainNetworkChoice) {
  LogCapture logs;
  connect();
  // Nothing at all: the reported id (0) and "NIC is down!".
  imp->transport_update_networks();
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[node default] default network: 0 NIC is down!"));

  // The costs are 50, 10 and 5. Network 3 would win as the cheapest, but its node is pruned below,
  // which leaves network 2 with 10 ahead of network 1 with 50.
  imp->on_candidate_gathered(Local(1, "192.168.1.9:50000", 50));
  imp->on_candidate_gathered(Local(2, "192.168.2.9:50000", 10));
  imp->on_candidate_gathered(Local(3, "192.168.3.9:50000", 5));
  imp->on_candidates_removed({Local(3, "192.168.3.9:50000", 5)});
  // A node without candidate sorts last.
  add_node(4).local_candidate.reset();
  imp->transport_update_networks();
  EXPECT_EQ(imp->main_network_id().load(), 2);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "[node default] default network changed: 0->2 "));

  // The reported network is kept while its node lives, even when it costs more.
  rtc::IPAddress ip;
  rtc::IPFromString("192.168.1.9", &ip);
  // The system's report outranks cost: network 1 becomes the main one at 50 although network 2
  // costs 10.
  imp->on_default_address_changed(ip, 1);
  imp->transport_update_networks();
  EXPECT_EQ(imp->main_network_id().load(), 1);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[node default] Node["));
  // A report of network 0 keeps the reported id.
  imp->on_default_address_changed(ip, 0);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[node wildcard disconnected] default local address changed: "
                                      "ipv4=192.168.1.9 network=0. do not change default_network_id=1"));
  // Choosing again after the report of network 0 must give the same result, since the reported id
  // was left at 1.
  imp->transport_update_networks();
  EXPECT_EQ(imp->main_network_id().load(), 1);
}

TEST_F(TransportEventTest, ConnectionReportsProbeUnroutedSessionsOrTheServer) {
  connect();
  imp->on_candidate_gathered(Local(1, "192.168.1.9:50000"));
  Node& node = *imp->nodes().at(NodeId(1));
  // Both sessions are added unrouted, one of each type, so the report has to pick the matching
  // request for each.
  Session& pub = add_session(7, node);
  Session& sub = add_session(8, node, ZKRTN_SESSION_SUB);
  take_sent();
  cricket::ConnectionInfo info;
  info.local_candidate.set_node_id(node.id);
  rtc::SocketAddress relay;
  relay.FromString("203.0.113.5:7000");
  info.remote_candidate = cricket::Candidate("udp", relay, "local", 1, 10);
  info.rtt = 33;
  // With unrouted sessions on the node, the measured path travels inside a new open for each of
  // them, and no separate ROUTE_PROBE is sent.
  imp->on_connection_state(info);
  auto sent = take_sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].transaction, "session" + std::to_string(pub.session_id) + "pub");
  EXPECT_EQ(sent[1].transaction, "session" + std::to_string(sub.session_id) + "sub");
  SessionPub body;
  ASSERT_TRUE(body.parse(sent[0].body));
  ASSERT_EQ(body.proto().probes_size(), 1);
  // The remote candidate was given no node id: the message leaves the field unset, while the relay
  // is filed locally under 0.
  EXPECT_FALSE(body.proto().probes(0).node().has_id());
  EXPECT_EQ(body.proto().probes(0).rtt(), 33u);
  EXPECT_EQ(imp->relay_nodes().count(0), 1u);

  // Once both sessions are routed there is nothing left to open, so the same report goes to the
  // server as a single ROUTE_PROBE.
  pub.routed = true;
  sub.routed = true;
  imp->on_connection_state(info);
  sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, ROUTE_PROBE);
}

}  // namespace
