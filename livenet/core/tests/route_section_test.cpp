// Route records and the per-session route section.
#include "livenet/core/route_section.h"

#include <gtest/gtest.h>

#include <chrono>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/relay_node.h"

namespace {

using livenet_test::LogCapture;
using namespace zkrtn;

constexpr uint64_t kNode = (1ull << 36) | (7ull << 32) | 1001;
constexpr uint64_t kSession = (7ull << 32) | 0x3001;

Route Up(uint32_t priority, uint64_t relay) {
  Route route;
  route.kind = 1;
  route.source = kNode;
  route.destination = kSession;
  route.next.push_back({relay, {}});
  route.priority = priority;
  return route;
}

TEST(RouteSectionTest, TextForms) {
  Route route = Up(2, 41);
  route.next[0].ends = {1, 2};
  route.previous = Route::RouteUnit{9, {}};
  route.kind = 7;
  EXPECT_EQ(route.to_string(), "Route[invalid|context 7|dst " + std::to_string(kSession) + "|src " +
                                   std::to_string(kNode) + "|prev 9|next 41 ends:1,2|priority 2]");
  RouteSection section(kNode, kSession);
  section.add_route(Up(1, 41), false);
  EXPECT_EQ(section.to_string(), "RouteTable[Node:" + std::to_string(kNode) +
                                     "|Session:" + std::to_string(kSession) + "|Top 1 routes|" +
                                     Up(1, 41).to_string() + "]");
  Route other = Up(1, 42);
  other.destination = kSession + 1;
  section.add_route(other, false);
  EXPECT_NE(section.to_string().find("|Top 2 routes|for " + std::to_string(kSession) + ":"),
            std::string::npos);
}

TEST(RouteSectionTest, PrioritiesReplacementAndDirection) {
  LogCapture logs;
  RouteSection section(kNode, kSession);
  EXPECT_TRUE(section.add_route(Up(3, 41), true));
  EXPECT_TRUE(section.add_route(Up(1, 42), true));
  EXPECT_EQ(section.best_route()->next[0].node, 42u);
  EXPECT_EQ(section.routes().at(kSession).size(), 2u);
  EXPECT_FALSE(section.add_route(Up(1, 42), true));
  EXPECT_EQ(logs.count("[route changed] "), 0u);
  EXPECT_TRUE(section.add_route(Up(1, 43), true));
  EXPECT_EQ(logs.count("[route changed] "), 1u);
  EXPECT_EQ(section.best_route()->next[0].node, 43u);

  EXPECT_TRUE(section.resolve(SESSION_CONTROL_OPEN));
  EXPECT_EQ(section.direction(), STREAM_PUBLISH);
  EXPECT_EQ(section.operation(), SESSION_CONTROL_OPEN);

  // From another source: down, and it needs a previous unit.
  RouteSection down(kNode, kSession);
  Route from_peer = Up(1, 41);
  from_peer.source = 55;
  from_peer.next.clear();
  down.add_route(from_peer, false);
  EXPECT_FALSE(down.resolve(SESSION_CONTROL_OPEN));
  EXPECT_EQ(down.direction(), STREAM_SUBSCRIBE);
  EXPECT_EQ(down.operation(), SESSION_CONTROL_CLOSE);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[session malformed route]"));
  from_peer.previous = Route::RouteUnit{41, {}};
  from_peer.priority = 0;
  down.add_route(from_peer, false);
  EXPECT_TRUE(down.resolve(SESSION_CONTROL_OPEN));

  RouteSection empty(kNode, kSession);
  EXPECT_FALSE(empty.resolve(SESSION_CONTROL_OPEN));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[session empty route]"));
}

}  // namespace

namespace {

using livenet_test::LiveNetFixture;

class SectionChoiceTest : public LiveNetFixture {
 protected:
  // A section of `context` on `network`, usable or not.
  void section(uint16_t network, bool usable, uint32_t context = 7) {
    const uint64_t session = imp->session_id_on_network(context, network);
    const uint64_t node = NodeId(network);
    RouteSection made(node, session);
    Route route;
    route.kind = 1;
    route.source = usable ? node : 55;  // from elsewhere and without previous: malformed
    route.destination = session;
    route.next.push_back({41, {}});
    made.add_route(route, false);
    imp->transport_sections_for_testing().emplace(session, made);
  }
  SessionControlOp op(uint16_t network, uint32_t context = 7) {
    return imp->transport_sections_for_testing()
        .at(imp->session_id_on_network(context, network))
        .operation();
  }
};

// Each context gets its own second path: the choice of the first does not end the search
// for the others.
TEST_F(SectionChoiceTest, EveryContextOpensItsSecondPath) {
  imp->main_network_id() = 1;
  for (uint32_t context : {7u, 8u}) {
    section(1, true, context);
    section(2, true, context);
  }
  imp->multipath_deadline() = rtc::TimeMillis() + 1000;
  imp->options_for_testing().enable_multipath_traffic = true;
  const std::map<uint16_t, int> types{{1, 1}, {2, 2}};
  EXPECT_EQ(imp->choose_sections_n({7, 8}, imp->session_salt(), {1, 2}, types), 2);
  for (uint32_t context : {7u, 8u}) {
    EXPECT_EQ(op(1, context), SESSION_CONTROL_OPEN) << context;
    EXPECT_EQ(op(2, context), SESSION_CONTROL_OPEN) << context;
  }
}

TEST_F(SectionChoiceTest, MainOrTheCheapestFallbackAndASecondPath) {
  imp->main_network_id() = 1;
  section(1, false);
  section(2, true);
  section(3, true);
  const std::map<uint16_t, int> types{{1, 1}, {2, 2}, {3, 2}};
  EXPECT_EQ(imp->choose_sections_n({7}, imp->session_salt(), {3, 2, 1}, types), 0);
  EXPECT_EQ(op(3), SESSION_CONTROL_OPEN);
  EXPECT_EQ(op(2), SESSION_CONTROL_CLOSE);
  EXPECT_EQ(op(1), SESSION_CONTROL_CLOSE);

  // Multipath wanted: the fallback can be the second path as well.
  imp->multipath_deadline() = rtc::TimeMillis() + 1000;
  imp->options_for_testing().enable_multipath_traffic = true;
  EXPECT_EQ(imp->choose_sections_n({7}, imp->session_salt(), {3, 2, 1}, types), 3);
  // Restricted to cellular, with Wi-Fi besides the main network: none.
  imp->options_for_testing().restrict_cellular_for_multipath = true;
  EXPECT_EQ(imp->choose_sections_n({7}, imp->session_salt(), {3, 2, 1}, types), 0);
  EXPECT_EQ(imp->choose_sections_n({7}, imp->session_salt(), {3, 2, 1}, {{1, 1}, {2, 4}, {3, 8}}),
            2);
}

}  // namespace

namespace {

// With the client's own transport thread on the any-address network (network 0).
class RouteCheckTest : public LiveNetFixture {
 protected:
  ~RouteCheckTest() override { imp->dispose_transport_channel(); }
};

TEST_F(RouteCheckTest, ARelayWithoutConnectionMakesTheRouteMalformed) {
  LogCapture logs;
  connect();
  ASSERT_TRUE(imp->create_transport_channel());
  // The any-address port's candidate becomes the own node of network 0.
  for (int i = 0; i < 3000 && !imp->nodes().count(NodeId(0)); ++i) {
    imp->io().run_one_for(std::chrono::milliseconds(10));
    imp->io().restart();
  }
  ASSERT_EQ(imp->nodes().count(NodeId(0)), 1u);
  Node& node = *imp->nodes().at(NodeId(0));
  Session& session = add_session(7, node);
  Route route;
  route.kind = 1;
  route.source = node.id;
  route.destination = session.session_id;
  route.next.push_back({41, {}});
  imp->transport_update_routes(node, session.session_id, route);
  // The port is there: the check finds no connection to relay 41.
  imp->transport_check_routes({session.session_id});
  imp->transport_thread()->Invoke([] {});
  settle();
  EXPECT_EQ(session.state(), ZKRTN_SESSION_ROUTE_MALFORMED);
  EXPECT_EQ(session.check_text, "unknown peer");
  EXPECT_TRUE(
      logs.has(rtc::LS_ERROR, "[session check] try context:7 on node:" + std::to_string(node.id) +
                                  ",network:0,session:" + std::to_string(session.session_id) +
                                  " failed. unknown peer"));
}

// The relay plan and the second path as the live channel takes them, and the connection
// snapshot of one node; a test relay answers the channel's pings.
class LiveRoutesTest : public RouteCheckTest {
 protected:
  static constexpr uint64_t kRelay = 41;

  void SetUp() override {
    relay_thread_ = rtc::Thread::CreateWithSocketServer();
    ASSERT_TRUE(relay_thread_->Start());
    relay_thread_->Invoke(
        [&] { relay_ = std::make_unique<livenet_test::RelayNode>(relay_thread_.get(), kRelay); });
  }
  void TearDown() override {
    imp->dispose_transport_channel();
    relay_thread_->Invoke([&] { relay_.reset(); });
    relay_thread_->Stop();
  }

  // The own node of the any-address network, once its port gathered.
  Node* AnyAddressNode() {
    for (int i = 0; i < 3000 && !imp->nodes().count(NodeId(0)); ++i) {
      imp->io().run_one_for(std::chrono::milliseconds(10));
      imp->io().restart();
    }
    return imp->nodes().count(NodeId(0)) ? imp->nodes().at(NodeId(0)).get() : nullptr;
  }
  // The channel's connection to the relay on network 0, made on first use.
  void AddRelay() {
    rtc::SocketAddress address;
    relay_thread_->Invoke([&] { address = relay_->address(); });
    cricket::Candidate candidate("udp", address, "local", 0, 0);
    candidate.set_node_id(kRelay);
    imp->transport_thread()->Invoke(
        [&] { imp->channel_for_testing()->AddRemoteCandidate(candidate, 0); });
  }
  struct Carried {
    bool found = false;
    bool selected = false;
    cricket::Connection::SessionControls sessions;  // pending, else synced
  };
  Carried RelayConnection() {
    Carried out;
    imp->transport_thread()->Invoke([&] {
      cricket::Connection* connection = imp->channel_for_testing()->FindConnection(0, kRelay);
      if (!connection) return;
      out.found = true;
      out.selected = connection->selected();
      out.sessions = connection->session_control_pending() ? connection->pending_session_controls()
                                                           : connection->synced_session_controls();
    });
    return out;
  }
  void Prepare() {
    imp->transport_prepare_routes(imp->contexts());
    imp->transport_thread()->Invoke([] {});
    settle();
  }

  std::unique_ptr<rtc::Thread> relay_thread_;
  std::unique_ptr<livenet_test::RelayNode> relay_;
};

TEST_F(LiveRoutesTest, ThePlanReachesTheRelayConnectionOnlyWhileTrafficIsCarried) {
  connect();
  ASSERT_TRUE(imp->create_transport_channel());
  Node* node = AnyAddressNode();
  ASSERT_NE(node, nullptr);
  imp->contexts().emplace(7, std::make_unique<Context>(ZKRTN_SESSION_PUB, 7));
  Session& session = add_session(7, *node);
  AddRelay();
  ASSERT_TRUE(RelayConnection().found);

  Route route;
  route.kind = 1;
  route.source = node->id;
  route.destination = session.session_id;
  route.next.push_back({kRelay, {}});
  imp->transport_update_routes(*node, session.session_id, route);
  imp->transport_thread()->Invoke([] {});
  settle();
  SessionControlOp op = SESSION_CONTROL_CLOSE;
  StreamDirection direction = STREAM_SUBSCRIBE;
  imp->transport_thread()->Invoke([&] {
    const RouteSection& section = imp->transport_sections_for_testing().at(session.session_id);
    op = section.operation();
    direction = section.direction();
  });
  // The main network's section opens, but nothing is carried while carrying is off.
  EXPECT_EQ(op, SESSION_CONTROL_OPEN);
  EXPECT_EQ(direction, STREAM_PUBLISH);
  Carried carried = RelayConnection();
  EXPECT_FALSE(carried.selected);
  EXPECT_TRUE(carried.sessions.empty());

  imp->options_for_testing().carry_network_traffic = true;
  Prepare();
  carried = RelayConnection();
  EXPECT_TRUE(carried.selected);
  ASSERT_EQ(carried.sessions.count(session.session_id), 1u);
  EXPECT_EQ(carried.sessions.at(session.session_id),
            std::make_pair(STREAM_PUBLISH, SESSION_CONTROL_OPEN));

  // Carrying off again: the network gets an empty map, which withdraws the session.
  imp->options_for_testing().carry_network_traffic = false;
  Prepare();
  carried = RelayConnection();
  EXPECT_FALSE(carried.selected);
  EXPECT_EQ(carried.sessions.count(session.session_id), 0u);
}

TEST_F(LiveRoutesTest, EveryRoutePeerReachesTheTransportAsTheCandidateItsTextGives) {
  connect();
  ASSERT_TRUE(imp->create_transport_channel());
  Node* node = AnyAddressNode();
  ASSERT_NE(node, nullptr);
  // A peer text without a port names port 0 of its address; the port takes it as any other.
  auto body = std::make_unique<RoutePeer>();
  body->proto().add_peers("127.0.0.1");
  EXPECT_EQ(deliver(server_message(ROUTE_PEER, node->id, "r1", -1, std::move(body))), 0);
  std::string remote = "none";
  imp->transport_thread()->Invoke([&] {
    if (cricket::Connection* c = imp->channel_for_testing()->FindConnection(0, 0)) {
      remote = c->remote_candidate().address().ToString();
    }
  });
  EXPECT_EQ(remote, "127.0.0.1:0");
}

TEST_F(LiveRoutesTest, NoContextsLeftEndsMultipathAndItsClock) {
  connect();
  ASSERT_TRUE(imp->create_transport_channel());
  ASSERT_NE(AnyAddressNode(), nullptr);
  imp->contexts().emplace(7, std::make_unique<Context>(ZKRTN_SESSION_PUB, 7));
  imp->options_for_testing().enable_multipath_traffic = true;
  imp->multipath_start() = rtc::TimeMillis();
  imp->multipath_deadline() = rtc::TimeMillis() + 15000;
  // A second path chosen earlier, on a network this channel no longer has.
  imp->second_network_id() = 5;
  Prepare();
  // No section of context 7 on another network: the second path ends, the clock stays.
  EXPECT_EQ(imp->second_network_id().load(), 0);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0], std::make_pair(ZKRTN_EVENT_MULTIPATH_CLOSED, std::string()));
  EXPECT_GT(imp->multipath_deadline().load(), 0);

  imp->contexts().clear();
  Prepare();
  EXPECT_EQ(imp->multipath_deadline().load(), 0);
  EXPECT_EQ(imp->multipath_start().load(), 0);
  EXPECT_EQ(host.events.size(), 1u);  // nothing more: there was no second path to end
}

TEST_F(LiveRoutesTest, ARegistrationAnswerSnapshotsTheNodesAnsweredConnections) {
  LogCapture logs;
  connect();
  ASSERT_TRUE(imp->create_transport_channel());
  Node* node = AnyAddressNode();
  ASSERT_NE(node, nullptr);
  add_session(7, *node);
  AddRelay();
  // The channel pings the relay on its own timers: run the clock until one was answered.
  uint32_t answered = 0;
  for (int i = 0; i < 600 && answered == 0; ++i) {
    clock.RunFor(std::chrono::milliseconds(50));
    imp->transport_thread()->Invoke([&] {
      if (cricket::Connection* c = imp->channel_for_testing()->FindConnection(0, kRelay)) {
        answered = c->stats().recv_ping_responses;
      }
    });
  }
  ASSERT_GT(answered, 0u);
  const auto probes_sent = [&] {
    return logs.count("[signal send message]SESSION_PUB with ROUTE_PROBE");
  };
  // The answered connection's state report comes in a message of its own after the answer, and
  // its probe for the unrouted session after that: both are in before the count starts.
  for (int i = 0; i < 600 && probes_sent() == 0; ++i) {
    imp->transport_thread()->Invoke([] {});
    settle();
  }
  ASSERT_GT(probes_sent(), 0u);
  take_sent();

  // Another node's answer: the snapshot holds no connection and reports none.
  const size_t lines = logs.lines.size();
  const size_t probes_before = probes_sent();
  add_node(3, 1, "192.168.3.9:50000");
  EXPECT_EQ(deliver(server_message(REGISTER_ACK, NodeId(3), "t", 0)), 0);
  imp->transport_thread()->Invoke([] {});
  settle();
  EXPECT_EQ(probes_sent(), probes_before);

  EXPECT_EQ(deliver(server_message(REGISTER_ACK, node->id, "t", 0)), 0);
  imp->transport_thread()->Invoke([] {});
  settle();
  const std::string line = std::to_string(node->id) + "->" + std::to_string(kRelay) + ":";
  bool snapshot = false;
  bool empty_snapshot = false;
  for (size_t n = lines; n < logs.lines.size(); ++n) {
    const std::string& text = logs.lines[n].second;
    if (text.rfind("[node probe] ", 0) != 0) continue;
    if (text == "[node probe] ") empty_snapshot = true;
    if (text.find(line) != std::string::npos &&
        text.find("[writable timeout:") != std::string::npos &&
        text.find("|pings:") != std::string::npos) {
      snapshot = true;
    }
  }
  EXPECT_TRUE(empty_snapshot);
  EXPECT_TRUE(snapshot);
  // The answered connection is reported as if the channel had: the unrouted session asks to
  // publish with the relay's measurement.
  EXPECT_EQ(probes_sent(), probes_before + 1);
}

}  // namespace
