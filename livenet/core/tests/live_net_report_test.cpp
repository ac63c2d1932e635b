// What the host hears of node and session states, and the application-state calls; on the
// virtual clock without worker or transport thread.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

namespace {

using livenet_test::LiveNetFixture;
using livenet_test::LogCapture;
using namespace zkrtn;

class ReportTest : public LiveNetFixture {};

// Each expectation here rests on state set through the fixture or directly in imp, so set_state is
// the sole trigger: it must build the flags, the log line and the JSON detail by itself.
TEST_F(ReportTest, FailureStatesCarryTheDiagnosticText) {
  LogCapture logs;
  connect();
  Node& node = add_node(1);
  // The node sits on network 1, so naming 1 as the main network is what turns report.main true.
  // PlainStatesAndTheRoutedRelay puts its node on network 2 against the same main id and gets
  // false.
  imp->main_network_id() = 1;
  imp->contexts().emplace(7, std::make_unique<Context>(ZKRTN_SESSION_PUB, 7));
  Session& session = add_session(7, node);
  // Whatever adding the session reported is dropped, so the count of 1 below belongs to set_state
  // alone.
  host.sessions.clear();
  session.set_state(ZKRTN_SESSION_ROUTE_TIMEOUT);
  ASSERT_EQ(host.sessions.size(), 1u);
  // This reference ends with the next clear() of host.sessions, which is why the second half
  // indexes the vector afresh.
  const auto& report = host.sessions[0];
  EXPECT_TRUE(report.main);
  EXPECT_TRUE(report.no_relay);
  EXPECT_TRUE(report.no_probe);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[session route timeout][main network][no relay][no probe]{"));
  // ordered_json keeps the keys in the order of the text, while plain nlohmann::json sorts them;
  // both the key list and the dump comparison below need the written order.
  const auto json = nlohmann::ordered_json::parse(report.detail);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"context", "session", "node", "relay", "probe", "route",
                                            "signal", "version"}));
  EXPECT_TRUE(json["relay"].is_null());
  EXPECT_TRUE(json["probe"].is_null());
  EXPECT_EQ(json["route"], "");
  EXPECT_EQ(json["version"], "V1.0.7");
  EXPECT_EQ(json["session"], session.to_string());
  // Dumping gives back the same text only when the detail was written compactly, without
  // indentation or extra spaces.
  EXPECT_EQ(json.dump(), report.detail);

  // With a peer list the relay is known; the state passes to the host as is.
  host.sessions.clear();
  auto peers = std::make_unique<RoutePeer>();
  // The relay array of the next diagnostic must repeat this entry, and its presence alone turns
  // no_relay from true to false.
  peers->proto().add_peers("10.0.0.8:7000");
  ASSERT_EQ(deliver(server_message(ROUTE_PEER, node.id, "p", -1, std::move(peers))), 0);
  session.set_state(ZKRTN_SESSION_OPEN_TIMEOUT);
  ASSERT_EQ(host.sessions.size(), 1u);
  EXPECT_FALSE(host.sessions[0].no_relay);
  EXPECT_EQ(nlohmann::json::parse(host.sessions[0].detail)["relay"],
            nlohmann::json::array({"10.0.0.8:7000"}));
}

// By default nlohmann::json throws when it dumps a string that is not UTF-8, so a raw reply text
// could cost the host its report. The test wants the report delivered and its detail still
// parseable.
TEST_F(ReportTest, AServersReplyTextThatIsNotUtf8StillGivesADiagnostic) {
  connect();
  Node& node = add_node(1);
  Session& session = add_session(7, node);
  host.sessions.clear();
  zkrtn::Node sender;
  sender.role = 1;
  sender.id = node.id;
  ControlPacket packet(SESSION_PUB_ACK, sender);
  packet.rtn_msg.set_transaction("t");
  auto ack = std::make_unique<SessionPubAck>();
  // The acknowledgement names its session by this id; it is filled in before the move, since ack
  // is null afterwards.
  ack->proto().set_session_id(session.session_id);
  packet.set_msg(SESSION_PUB_ACK, std::move(ack));
  // Neither byte can stand here in UTF-8: 0x85 is a continuation byte without a lead byte and 0xff
  // occurs nowhere in the encoding. The space after \xff also ends the hex escape, which would
  // otherwise take in following hex digits.
  packet.set_reply(3, "bad \x85\xff text");
  EXPECT_EQ(deliver(packet.pack()), 0);
  ASSERT_EQ(host.sessions.size(), 1u);
  EXPECT_EQ(host.sessions[0].state, ZKRTN_SESSION_OPEN_REJECTED);
  const auto json = nlohmann::json::parse(host.sessions[0].detail);
  // Just the readable start of the text is required, so how the bad bytes are replaced stays open.
  EXPECT_NE(json["session"].get<std::string>().find("bad "), std::string::npos);
}

TEST_F(ReportTest, PlainStatesAndTheRoutedRelay) {
  connect();
  Node& node = add_node(2);
  imp->main_network_id() = 1;
  Session& session = add_session(7, node);
  host.sessions.clear();
  // A state that is no failure brings an empty detail, and no_relay stays false although no relay
  // is known at this point.
  session.set_state(ZKRTN_SESSION_OPENED);
  ASSERT_EQ(host.sessions.size(), 1u);
  EXPECT_FALSE(host.sessions[0].main);
  EXPECT_EQ(host.sessions[0].detail, "");
  EXPECT_FALSE(host.sessions[0].no_relay);

  // Routed through a relay the client measured: its address is the detail.
  cricket::ConnectionInfo info;
  info.local_candidate.set_node_id(node.id);
  rtc::SocketAddress relay;
  relay.FromString("203.0.113.5:7000");
  info.remote_candidate = cricket::Candidate("udp", relay, "local", 2, 10);
  info.remote_candidate.set_node_id(41);
  // The probe files the relay under id 41 together with its address. The route message below
  // carries the id alone, so the address in the detail can come from nowhere else.
  imp->signal_route_probe(info, false);
  auto body = std::make_unique<RouteCtrl>();
  rtn::Route* route = body->proto().add_routes();
  route->set_policy(rtn::COST);
  route->set_src(node.id);
  // The destination has to be the full session id, not the context id 7, for the route to find its
  // session.
  route->set_dst(session.session_id);
  route->add_next()->set_id(41);
  host.sessions.clear();
  ASSERT_EQ(deliver(server_message(ROUTE_CTRL, node.id, "c", -1, std::move(body))), 0);
  ASSERT_EQ(host.sessions.size(), 1u);
  EXPECT_EQ(host.sessions[0].state, ZKRTN_SESSION_ROUTED);
  EXPECT_EQ(host.sessions[0].detail, "203.0.113.5:7000");
}

TEST_F(ReportTest, NodeReportsCarryTheNetworkAndAddress) {
  connect();
  Node& node = add_node(1);
  imp->main_network_id() = 1;
  host.nodes.clear();
  // Nothing in this test sets an address, so the expected one is that of the node the fixture
  // makes for network 1.
  node.set_state(ZKRTN_NODE_REGISTER_REJECTED);
  ASSERT_EQ(host.nodes.size(), 1u);
  EXPECT_EQ(host.nodes[0].state, ZKRTN_NODE_REGISTER_REJECTED);
  EXPECT_TRUE(host.nodes[0].main);
  EXPECT_EQ(host.nodes[0].address, "192.168.1.9:50000");
}

TEST_F(ReportTest, AppOnlineNeedsAUsableNetwork) {
  LogCapture logs;
  connect();
  // The nodes made with 8 and 16 do not count as usable: the first app_online stays silent in
  // spite of the pending request. Adding the node made with 2 changes the outcome, with nothing
  // else touched.
  Node& vpn = add_node(1, 8);
  add_node(2, 16);
  imp->signal_register(vpn);
  for (int i = 0; i < 2; ++i) advance(1000);  // sent twice: unreliable
  imp->app_online();
  EXPECT_FALSE(logs.has(rtc::LS_ERROR, "[signal unreliable]"));
  add_node(3, 2);
  imp->app_online();
  // The 1 is the unanswered registration of the first node; the other nodes were never signalled.
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[signal unreliable]1 messages on the way"));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "APP online"));
  imp->app_offline();
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "APP offline"));
  // Both switches answer at once and must be readable in options() straight after the call.
  EXPECT_EQ(imp->carry_network_traffic(true), ZKRTN_OK);
  EXPECT_TRUE(imp->options().carry_network_traffic);
  EXPECT_EQ(imp->enable_multipath_traffic(true), ZKRTN_OK);
  EXPECT_TRUE(imp->options().enable_multipath_traffic);
}

}  // namespace
