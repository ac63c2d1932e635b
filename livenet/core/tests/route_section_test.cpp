// Route records and the per-session route section.
#include "livenet/core/route_section.h"

#include <gtest/gtest.h>

#include <chrono>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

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
  EXPECT_EQ(route.to_string(), "Route[invalid|context 7|dst " + std::to_string(kSession) +
                                   "|src " + std::to_string(kNode) +
                                   "|prev 9|next 41 ends:1,2|priority 2]");
  RouteSection section(kNode, kSession);
  section.add_route(Up(1, 41), false);
  EXPECT_EQ(section.to_string(), "RouteTable[Node:" + std::to_string(kNode) + "|Session:" +
                                     std::to_string(kSession) + "|Top 1 routes|" +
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
  // A section of context 7 on `network`, usable or not.
  void section(uint16_t network, bool usable) {
    const uint64_t session = imp->session_id_on_network(7, network);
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
  SessionControlOp op(uint16_t network) {
    return imp->transport_sections_for_testing().at(imp->session_id_on_network(7, network))
        .operation();
  }
};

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
  EXPECT_EQ(imp->choose_sections_n({7}, imp->session_salt(), {3, 2, 1},
                                   {{1, 1}, {2, 4}, {3, 8}}),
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
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[session check] try context:7 on node:" +
                                          std::to_string(node.id) + ",network:0,session:" +
                                          std::to_string(session.session_id) +
                                          " failed. unknown peer"));
}

}  // namespace
