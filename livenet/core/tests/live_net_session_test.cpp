// Contexts and sessions, routes from the servers and the periodic check, on the virtual
// clock without worker or transport thread.
#include <gtest/gtest.h>

#include <limits>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

namespace {

using livenet_test::LiveNetFixture;
using livenet_test::LogCapture;
using namespace zkrtn;

class SessionTest : public LiveNetFixture {
 protected:
  // Turns the client's Route values into the message body a server would send, so tests can
  // compare routes in the same type the sessions hold.
  std::unique_ptr<Msg> route_ctrl(std::initializer_list<Route> routes) {
    auto body = std::make_unique<RouteCtrl>();
    for (const Route& r : routes) {
      rtn::Route* out = body->proto().add_routes();
      out->set_policy(static_cast<rtn::RoutePolicy>(r.kind));
      out->set_src(r.source);
      out->set_dst(r.destination);
      // Of each hop just the node id travels; the order of the hops is kept, which matters because
      // the tests read the first hop as next[0].
      for (const auto& unit : r.next) out->add_next()->set_id(unit.node);
      // A route without a previous hop leaves the field unset in the message instead of sending an
      // id of 0.
      if (r.previous) out->mutable_prev()->set_id(r.previous->node);
      out->set_priority(r.priority);
    }
    return body;
  }
  // Builds a route from the node to the session over a single relay. A lower priority number wins:
  // of 3 over relay 41 and 1 over relay 42, the session picks 42.
  Route up(const Node& node, uint64_t session, uint64_t relay, uint32_t priority = 1) {
    Route route;
    route.kind = 1;
    route.source = node.id;
    route.destination = session;
    route.next.push_back({relay, {}});
    route.priority = priority;
    return route;
  }
  // Reports of other sessions are filtered out and the order of arrival is kept, so a test can
  // compare a session's whole history.
  std::vector<ZkrtnSessionState> states_of(uint64_t session) const {
    std::vector<ZkrtnSessionState> out;
    for (const auto& r : host.sessions) {
      if (r.id == session) out.push_back(r.state);
    }
    return out;
  }
};

// The salt belongs to the stretch of time in which contexts exist: the first open draws it, later
// opens share it, and closing the last context lets the next open draw again.
TEST_F(SessionTest, SaltIsDrawnForTheFirstContextKeptAndDrawnAgain) {
  LogCapture logs;
  connect();
  Node& node = add_node(1);
  EXPECT_EQ(imp->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  const uint16_t salt = imp->session_salt();
  EXPECT_EQ(logs.count("[session salt] "), 1u);
  EXPECT_EQ(imp->open_session(8, ZKRTN_SESSION_SUB), ZKRTN_OK);
  EXPECT_EQ(imp->session_salt(), salt);
  EXPECT_EQ(imp->sessions().count(imp->session_id_of(8, node.id)), 1u);
  // The other type keeps the first one.
  EXPECT_EQ(imp->open_session(7, ZKRTN_SESSION_SUB), ZKRTN_OK);
  // The second open of context 7 asks for the other type and still gets ZKRTN_OK, so the return
  // value does not tell the caller that the type was ignored.
  EXPECT_EQ(imp->contexts().at(7)->type, ZKRTN_SESSION_PUB);
  EXPECT_EQ(imp->close_session(7), ZKRTN_OK);
  EXPECT_EQ(imp->close_session(8), ZKRTN_OK);
  EXPECT_TRUE(imp->sessions().empty());
  const auto sent = take_sent();
  std::vector<int> closes;
  for (const auto& s : sent) {
    // The opening messages are in the same list and are skipped. Context 7 closing with
    // SESSION_UNPUB also confirms that it stayed a publisher.
    if (s.type == SESSION_UNPUB || s.type == CONTEXT_UNSUB) closes.push_back(s.type);
  }
  EXPECT_EQ(closes, (std::vector<int>{SESSION_UNPUB, CONTEXT_UNSUB}));
  EXPECT_EQ(imp->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  // The log lines are counted instead of comparing salts, because a fresh draw may happen to give
  // the same number.
  EXPECT_EQ(logs.count("[session salt] "), 2u);
}

TEST_F(SessionTest, OpeningBeforeAnyNodeWaitsForTheNode) {
  LogCapture logs;
  connect();
  // The call succeeds and keeps the context although no node can carry it; the error log is the
  // one sign that nothing was opened yet.
  EXPECT_EQ(imp->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[session user open may failed] no networkPUB context:7"));
  EXPECT_TRUE(imp->sessions().empty());
  // The lambda is called on the spot because the network type has to be set after construction.
  // Gathering this candidate creates the node, and the waiting context then gets its session
  // without a second open_session.
  imp->on_candidate_gathered([] {
    rtc::SocketAddress address;
    address.FromString("192.168.1.9:5000");
    cricket::Candidate c("udp", address, "local", 1, 10);
    c.set_network_type(1);
    return c;
  }());
  EXPECT_EQ(imp->sessions().size(), 1u);
}

// A plain open needs a recent, acknowledged probe with answered pings and tolerable loss;
// otherwise the open carries the probes itself.
TEST_F(SessionTest, ProbeVerdictChoosesPlainOrProbedOpen) {
  struct Case {
    int32_t lost;
    uint64_t pings;
    int64_t age_ms;
    bool plain;
  };
  // The first row sits exactly on the limits, 40 lost and 30000 ms old, and still opens plainly.
  // Each later row breaks one condition: loss of 41, no ping answered, or an age of 30001 ms.
  for (const Case& c : std::vector<Case>{{40, 3, 30000, true},
                                         {41, 3, 0, false},
                                         {0, 0, 0, false},
                                         {0, 3, 30001, false}}) {
    SCOPED_TRACE(c.lost);
    // Every row starts from a new instance, so the verdict of an earlier row cannot decide this
    // one.
    rebuild();
    connect();
    Node& node = add_node(1);
    node.set_state(ZKRTN_NODE_REGISTERED);
    cricket::ConnectionInfo info;
    info.local_candidate.set_node_id(node.id);
    rtc::SocketAddress relay;
    relay.FromString("203.0.113.5:7000");
    info.remote_candidate = cricket::Candidate("udp", relay, "local", 1, 10);
    info.send_lost_rate = c.lost;
    info.recv_ping_responses = c.pings;
    imp->signal_route_probe(info, true);
    // The probe's transaction is made of the node id and the relay address; the acknowledgement
    // has to bring back the same text to be matched with the probe.
    const std::string key = "probe" + std::to_string(node.id) + "->203.0.113.5:7000";
    ASSERT_EQ(deliver(server_message(ROUTE_PROBE_ACK, node.id, key)), 0);
    clock.AdvanceWallClock(std::chrono::milliseconds(c.age_ms));
    // The registration and probe traffic is dropped here, so the single message counted below is
    // the open.
    take_sent();
    LogCapture logs;
    imp->open_session(7, ZKRTN_SESSION_PUB);
    const auto sent = take_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, SESSION_PUB);
    // Both ways of opening send one SESSION_PUB, so the log line is what tells them apart.
    EXPECT_EQ(logs.has(rtc::LS_INFO, "SESSION_PUB with ROUTE_PROBE"), !c.plain);
  }
}

TEST_F(SessionTest, RoutesFromTheServersRouteTheSession) {
  connect();
  Node& node = add_node(1);
  imp->open_session(7, ZKRTN_SESSION_PUB);
  const uint64_t id = imp->session_id_of(7, node.id);
  Session& session = *imp->sessions().at(id);
  take_sent();
  Route wrong = up(node, id + (1ull << 16), 41);  // another salt: not this session's id
  Route unknown = up(node, (9ull << 32) | 0x3001, 41);
  // The five routes are taken in order. The first two match no session and are passed over without
  // failing the message; relay 41 with priority 3 routes the session, relay 42 with priority 1
  // takes over as best, and the repeat changes nothing.
  EXPECT_EQ(deliver(server_message(ROUTE_CTRL, node.id, "c1", -1,
                                   route_ctrl({wrong, unknown, up(node, id, 41, 3),
                                               up(node, id, 42, 1), up(node, id, 42, 1)}))),
            0);
  EXPECT_TRUE(session.routed);
  EXPECT_EQ(session.state(), ZKRTN_SESSION_ROUTED);
  ASSERT_TRUE(session.route_section);
  EXPECT_EQ(session.route_section->best_route()->next[0].node, 42u);
  // Routed once on entering, once more for the changing second route, not for the repeat.
  EXPECT_EQ(states_of(id), (std::vector<ZkrtnSessionState>{ZKRTN_SESSION_CREATED,
                                                           ZKRTN_SESSION_ROUTED,
                                                           ZKRTN_SESSION_ROUTED}));
  // One acknowledgement answers the whole message, however many routes it held or skipped, and it
  // repeats the transaction c1.
  const auto sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, ROUTE_CTRL_ACK);
  EXPECT_EQ(sent[0].transaction, "c1");
}

TEST_F(SessionTest, PeriodicCheckPrunesTimesOutReopensAndResolves) {
  LogCapture logs;
  connect();
  Node& node = add_node(1);
  Node& gone = add_node(2);
  imp->open_session(7, ZKRTN_SESSION_PUB);
  const uint64_t id = imp->session_id_of(7, node.id);
  Session& session = *imp->sessions().at(id);
  // Pruning is set by hand at time zero of this test, so the removal seen later is the work of the
  // periodic check and its age is known exactly.
  gone.pruned = true;
  gone.pruned_time = rtc::TimeMillis();
  // The id is copied because the reference to the node dangles once the check deletes it.
  const uint64_t gone_id = gone.id;

  // Acknowledged, not routed: re-opened with probes once after the probe delay.
  auto ack = std::make_unique<SessionPubAck>();
  ack->proto().set_session_id(id);
  ASSERT_EQ(deliver(server_message(SESSION_PUB_ACK, node.id, "a", 0, std::move(ack))), 0);
  take_sent();
  // At exactly 3000 ms the delay is not yet exceeded; the step of 100 ms that follows gets past
  // it.
  advance(3000);
  EXPECT_EQ(logs.count("[session re-open with probe]"), 0u);
  advance(100);
  EXPECT_EQ(logs.count("[session re-open with probe]"), 1u);
  // Another full delay passes without a second re-open, so the probed open is tried once per
  // unrouted session and not on every round.
  advance(3000);
  EXPECT_EQ(logs.count("[session re-open with probe]"), 1u);

  // Unrouted after the session time-out: route time-out, and the context fails once.
  imp->main_network_id() = 1;
  advance(4000);  // 10100 ms since creation
  EXPECT_EQ(session.state(), ZKRTN_SESSION_ROUTE_TIMEOUT);
  ASSERT_EQ(host.contexts.size(), 1u);
  // The result code 2 and the words " route failed" in the text describe the same outcome and have
  // to stay in step.
  EXPECT_EQ(host.contexts[0].result, 2);
  EXPECT_NE(host.contexts[0].text.find("[context resolved] user:1001 Context[PUB|context:7|"),
            std::string::npos);
  EXPECT_NE(host.contexts[0].text.find(" route failed"), std::string::npos);

  // The pruned node stays until 30000 ms have passed, then goes with its session.
  EXPECT_EQ(imp->nodes().count(gone_id), 1u);
  // The steps so far add up to 3000 + 100 + 3000 + 4000 = 10100 ms, so this one lands on exactly
  // 30000 ms since pruning, where the node must still exist. One more millisecond passes the limit
  // and the last 100 ms give the check its turn.
  advance(30000 - 10100);
  EXPECT_EQ(imp->nodes().count(gone_id), 1u);
  advance(1);
  advance(100);
  EXPECT_EQ(imp->nodes().count(gone_id), 0u);
  // The node object is gone, yet its unregister request stays pending under a key made from the
  // copied id.
  EXPECT_EQ(imp->pending_requests().count("node" + std::to_string(gone_id) + "unregister"), 1u);
  // About twenty more seconds in the timed-out state bring no second context report.
  EXPECT_EQ(host.contexts.size(), 1u);

  // A persistent multipath deadline is never closed.
  imp->multipath_deadline() = std::numeric_limits<int64_t>::max();
  advance(1000);
  EXPECT_EQ(imp->multipath_deadline().load(), std::numeric_limits<int64_t>::max());
  // A deadline equal to the current time has passed by the next check, which writes 0 to it and
  // logs the close.
  imp->multipath_deadline() = rtc::TimeMillis();
  advance(100);
  EXPECT_EQ(imp->multipath_deadline().load(), 0);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "[multipath close] time is up. last "));
}

}  // namespace
