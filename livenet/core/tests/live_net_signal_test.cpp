// Signalling requests, resends and keepalive rounds, and the handling of what the servers
// send, on the virtual clock without worker or transport thread.
#include <gtest/gtest.h>

#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"

namespace {

using livenet_test::LiveNetFixture;
using livenet_test::LogCapture;
using livenet_test::Sent;
using namespace zkrtn;

class SignalRequestTest : public LiveNetFixture {};

// The result, such as "node" + id + "register", is both the key in pending_requests and the
// transaction on the wire, so one helper serves both kinds of comparison.
std::string Key(const char* kind, uint64_t id, const char* what) {
  return kind + std::to_string(id) + what;
}

TEST_F(SignalRequestTest, ResendLimitsAndIntervals) {
  struct Case {
    int32_t limit;
    std::vector<int> sends_after_ms;  // total sends seen after each step of 1000 ms
  };
  // With a limit of 3 the first send happens in the call, the steps reach 2 and 3, and then it
  // stops. With a limit of 1 the first send is the last. The limit therefore counts all sends, not
  // the repeats alone.
  for (const Case& c : std::vector<Case>{{3, {2, 3, 3, 3}}, {1, {1, 1, 1, 1}}}) {
    SCOPED_TRACE(c.limit);
    options_.signal_resend_times = c.limit;
    options_.node_keepalive_interval = 60000;  // no fresh registration in between
    // The options have to be changed before this call, which makes the instance that runs with
    // them.
    rebuild();
    connect();
    Node& node = add_node(1);
    imp->signal_register(node);
    const std::string key = Key("node", node.id, "register");
    ASSERT_EQ(imp->pending_requests().at(key).send_count, 1);
    // One millisecond short of the interval the request must still stand at one send.
    advance(999);
    EXPECT_EQ(imp->pending_requests().at(key).send_count, 1);
    for (int sends : c.sends_after_ms) {
      advance(1000);
      EXPECT_EQ(imp->pending_requests().at(key).send_count, sends);
    }
    // Any server message re-arms an exhausted request: out again at the next round.
    EXPECT_EQ(deliver(server_message(UNREGISTER_ACK, NodeId(9), "other")), -1);
    // The message fails with -1 because its node is unknown, and still it lifts the limit by the
    // configured amount above the sends so far: 3 + 3 = 6 in the first case, 1 + 1 = 2 in the
    // second.
    EXPECT_EQ(imp->pending_requests().at(key).limit, c.sends_after_ms.back() + c.limit);
    // The last send is at least a full interval back, so the raised limit is all the request was
    // waiting for.
    advance(100);
    EXPECT_EQ(imp->pending_requests().at(key).send_count, c.sends_after_ms.back() + 1);
  }
}

TEST_F(SignalRequestTest, UrgentAndNormalIntervalsJudgedApartInOneRound) {
  connect();
  Node& node = add_node(1);
  Session& session = add_session(7, node);
  imp->signal_register(node);
  imp->signal_open_session(node, session);
  // Both requests went out once in their calls; that traffic is dropped so the lists below hold
  // resends alone.
  take_sent();
  advance(300);
  // Only the session request is due after the urgent interval.
  EXPECT_EQ(Transactions(take_sent()),
            (std::vector<std::string>{Key("session", session.session_id, "pub")}));
  // This brings the clock to 1000 ms after the first sends. The registration reaches its longer
  // interval now, and the session request is due once more.
  advance(700);
  const auto sent = take_sent();
  EXPECT_EQ(Transactions(sent),
            (std::vector<std::string>{Key("node", node.id, "register"),
                                      Key("session", session.session_id, "pub")}));
}

// Each node and each session has one pending request at most. If SESSION_PUB stayed pending beside
// SESSION_UNPUB, its resend could reach the server after the close.
TEST_F(SignalRequestTest, ANewerRequestReplacesThePendingOneOfItsNodeOrSession) {
  connect();
  Node& node = add_node(1);
  Session& session = add_session(7, node);
  imp->signal_register(node);
  imp->signal_keepalive(node, false);
  imp->signal_open_session(node, session);
  imp->signal_close_session(node, session);
  std::vector<std::string> keys;
  for (const auto& entry : imp->pending_requests()) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{Key("node", node.id, "keepalive"),
                                            Key("session", session.session_id, "unpub")}));
  // Replacing affects resends alone: all four requests were sent in the order of the calls, each
  // at the moment it was made.
  const auto sent = take_sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].type, REGISTER);
  EXPECT_EQ(sent[1].type, KEEPALIVE);
  EXPECT_EQ(sent[2].type, SESSION_PUB);
  EXPECT_EQ(sent[3].type, SESSION_UNPUB);
  EXPECT_EQ(sent[3].node_id, node.id);
}

TEST_F(SignalRequestTest, RequestsMadeBeforeTheConnectionWaitAndTheOpeningSendsThem) {
  ASSERT_TRUE(imp->create_signal_channel());  // not yet connected: sends are refused
  Node& node = add_node(1);
  imp->signal_register(node);
  const std::string key = Key("node", node.id, "register");
  // The entry exists with zero sends, so a refused send does not lose the request and does not use
  // up its limit.
  EXPECT_EQ(imp->pending_requests().at(key).send_count, 0);
  // Answering the address lookup lets the connection attempt start; the channel counts as open
  // after client->open(), and settle() runs the handlers each step has queued.
  lookup->answer({"10.1.2.3"});
  settle();
  client->open();
  settle();
  // The opening registers the node again (a fresh entry), sent at once.
  EXPECT_EQ(imp->pending_requests().at(key).send_count, 1);
}

TEST_F(SignalRequestTest, FirstSendAndResendLogs) {
  LogCapture logs;
  connect();
  // The channel is connected but refuses the message, which leaves a pending request that has
  // never been sent.
  client->send_result = false;
  Node& node = add_node(1);
  imp->signal_register(node);
  const std::string key = Key("node", node.id, "register");
  EXPECT_EQ(imp->pending_requests().at(key).send_count, 0);
  client->send_result = true;
  // A request with no send behind it does not wait for the resend interval: the next round takes
  // it and logs it as a first send.
  advance(100);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "[signal resend]" + key + " on "));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ", first send, now total resend times:1"));
  // The elapsed time is cut to whole seconds, so 2999 ms since the last send is logged as 2s.
  advance(2999);
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ", elapsed:2s, now total resend times:2"));
}

TEST_F(SignalRequestTest, OpeningResendsPendingProbesAndSessionsPastTheirLimit) {
  connect();
  Node& registered = add_node(1);
  // This flag decides what the opening sends for a node: keepalive for the registered one, a
  // registration for the other.
  registered.registered = true;
  Node& fresh = add_node(2);
  Session& session = add_session(7, registered);
  imp->signal_open_session(registered, session);
  // Five seconds without an answer are more than enough to use up the limit, so the session
  // request stands still at 3 sends.
  for (int i = 0; i < 5; ++i) advance(1000);
  ASSERT_EQ(imp->pending_requests().at(Key("session", session.session_id, "pub")).send_count, 3);
  take_sent();
  client->close();
  client->open();
  settle();
  const auto sent = take_sent();
  EXPECT_EQ(Transactions(sent),
            (std::vector<std::string>{Key("node", registered.id, "keepalive"),
                                      Key("node", fresh.id, "register"),
                                      Key("session", session.session_id, "pub")}));
  // The fourth send goes past the limit: a new connection gives requests that were given up on the
  // old one another try.
  EXPECT_EQ(imp->pending_requests().at(Key("session", session.session_id, "pub")).send_count, 4);
}

TEST_F(SignalRequestTest, KeepaliveRoundsRegisterOrKeepAliveEveryNode) {
  connect();
  Node& registered = add_node(1);
  registered.registered = true;
  Node& pruned = add_node(2);
  pruned.pruned = true;
  // The pruning time is set to now so that the periodic check does not remove the node during the
  // five seconds of this test.
  pruned.pruned_time = rtc::TimeMillis();
  take_sent();
  // One millisecond before the period ends no keepalive may go out; other traffic is allowed,
  // which is why just that type is ruled out.
  advance(4999);
  for (const Sent& s : take_sent()) EXPECT_NE(s.type, KEEPALIVE);
  advance(1);
  std::vector<int> types;
  for (const Sent& s : take_sent()) {
    if (s.type == KEEPALIVE || s.type == REGISTER) types.push_back(s.type);
  }
  // The pruned node is not left out of the round. It was never registered, so it gets a
  // registration where the other node gets a keepalive.
  EXPECT_EQ(types, (std::vector<int>{KEEPALIVE, REGISTER}));
}

// A keepalive period of 0 or below does not make the rounds run back to back: the worker's
// queue empties and the round at the channel's creation is the only one.
TEST_F(SignalRequestTest, AKeepalivePeriodOfZeroOrBelowRunsOneRound) {
  // Runs what is due, at most `limit` handlers; false when the queue did not empty.
  const auto drain = [this](int limit) {
    // The bound turns rounds that keep queueing each other into a failed expectation; a plain poll
    // until empty would hang the test.
    for (int run = 0; run < limit; ++run) {
      if (imp->io().poll_one() == 0) {
        // An io_context that ran out of work is stopped and runs no further handlers until it is
        // restarted, so each drain leaves it ready for the next.
        imp->io().restart();
        return true;
      }
    }
    imp->io().restart();
    return false;
  };
  for (const int32_t period : {0, -5}) {
    SCOPED_TRACE(period);
    options_.node_keepalive_interval = period;
    rebuild();
    // The nodes are added before the channel is created, because the round at its creation is the
    // one they have to be part of.
    Node& registered = add_node(1);
    registered.registered = true;
    add_node(2);
    ASSERT_TRUE(imp->create_signal_channel());
    lookup->answer({"10.1.2.3"});
    EXPECT_TRUE(drain(1000));
    client->open();
    EXPECT_TRUE(drain(1000));
    // An hour is far beyond any sensible period, so a further round, if one were scheduled, would
    // be due by now.
    clock.Advance(std::chrono::hours(1));
    EXPECT_TRUE(drain(1000));
    size_t keepalives = 0;
    size_t registers = 0;
    for (const Sent& s : take_sent()) {
      // Each comparison adds 0 or 1 to its counter.
      keepalives += s.type == KEEPALIVE && s.node_id == registered.id;
      registers += s.type == REGISTER;
    }
    // No round after the first renews the requests: each went out once and was resent by the
    // periodic checks up to its limit, no more.
    const size_t limit = static_cast<size_t>(options_.signal_resend_times);
    // The lower bounds keep the test from passing when nothing was sent at all.
    EXPECT_GE(keepalives, 1u);
    EXPECT_LE(keepalives, limit);
    EXPECT_GE(registers, 1u);
    EXPECT_LE(registers, limit);
  }
}

TEST_F(SignalRequestTest, RouteProbesKeepTheNewestPerPathAndNeedAKnownNode) {
  connect();
  Node& node = add_node(1);
  cricket::ConnectionInfo info;
  info.local_candidate.set_node_id(node.id);
  rtc::SocketAddress relay_address;
  relay_address.FromString("203.0.113.5:7000");
  info.remote_candidate = cricket::Candidate("udp", relay_address, "local", 1, 10);
  info.remote_candidate.set_node_id(77);
  info.rtt = 40;
  info.send_lost_rate = 5;
  info.recv_ping_responses = 9;
  imp->signal_route_probe(info, true);
  info.rtt = 50;
  imp->signal_route_probe(info, false);
  const std::string key = "probe" + std::to_string(node.id) + "->203.0.113.5:7000";
  // The same node and relay address give the same key, so the second probe overwrites the first:
  // its rtt of 50 replaces 40 and the pending request starts over at one send.
  ASSERT_EQ(imp->sent_probes().size(), 1u);
  EXPECT_EQ(imp->sent_probes().at(key).connection.rtt, 50u);
  EXPECT_EQ(imp->pending_requests().at(key).send_count, 1);
  // The relay is filed under the node id of the remote candidate, with the probed address as the
  // one to display.
  ASSERT_EQ(imp->relay_nodes().count(77), 1u);
  EXPECT_EQ(RelayDisplayAddress(*imp->relay_nodes().at(77)).ToString(), "203.0.113.5:7000");
  const auto sent = take_sent();
  ASSERT_EQ(sent.size(), 2u);
  RouteProbe body;
  // Both probes were sent at once; the second body is read because it holds the newer figures.
  ASSERT_TRUE(body.parse(sent[1].body));
  EXPECT_EQ(body.proto().node().id(), 77u);
  EXPECT_EQ(body.proto().node().addrs(0), "203.0.113.5:7000");
  EXPECT_EQ(body.proto().rtt(), 50u);
  EXPECT_EQ(body.proto().lost(), 5u);

  // No node has this id, so the probe is dropped before anything is sent or recorded.
  info.local_candidate.set_node_id(NodeId(9));
  imp->signal_route_probe(info, true);
  EXPECT_TRUE(take_sent().empty());
  EXPECT_EQ(imp->sent_probes().size(), 1u);
}

TEST_F(SignalRequestTest, OpenWithProbesListsOnlyPingedPathsOfTheNode) {
  connect();
  Node& node = add_node(1);
  Session& session = add_session(7, node, ZKRTN_SESSION_SUB);
  cricket::IceTransportStats stats;
  // Gives one path without an answered ping and one with three, at different addresses, so the
  // address in the message shows which of them survived.
  for (uint64_t pings : {0u, 3u}) {
    cricket::ConnectionInfo info;
    info.local_candidate.set_node_id(node.id);
    rtc::SocketAddress address;
    address.FromString(pings ? "203.0.113.5:7000" : "203.0.113.6:7000");
    info.remote_candidate = cricket::Candidate("udp", address, "local", 1, 10);
    info.recv_ping_responses = pings;
    info.rtt = 30;
    stats.connection_infos.push_back(info);
  }
  cricket::ConnectionInfo other = stats.connection_infos[1];
  // This copy of the pinged path differs in its local node alone, so it can be left out for no
  // other reason.
  other.local_candidate.set_node_id(NodeId(2));
  stats.connection_infos.push_back(other);
  imp->signal_open_session_with_probe(node, session, stats);
  const auto sent = take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, CONTEXT_SUB);
  ContextSub body;
  ASSERT_TRUE(body.parse(sent[0].body));
  // The subscription names the context, 7, and not the session id derived from it.
  EXPECT_EQ(body.proto().context_id(), 7u);
  ASSERT_EQ(body.proto().probes_size(), 1);
  // The remote candidates carry no node id, and the message leaves the field unset where it could
  // have sent 0; the relay is known by its address.
  EXPECT_FALSE(body.proto().probes(0).node().has_id());
  EXPECT_EQ(body.proto().probes(0).node().addrs(0), "203.0.113.5:7000");

  // Without statistics the open is still sent, with an empty probe list, and is not held back
  // until paths are measured.
  imp->signal_open_session_with_probe(node, session, {});
  ContextSub empty;
  const auto again = take_sent();
  ASSERT_EQ(again.size(), 1u);
  ASSERT_TRUE(empty.parse(again[0].body));
  EXPECT_EQ(empty.proto().probes_size(), 0);
}

}  // namespace
