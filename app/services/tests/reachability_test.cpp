/*
 * Checks how the host's reachability number is turned into on or off and into a connection state.
 * A ZelkNetworkConnection asks the host when it is created; later states come through
 * updateNetworkStatus, which also tells listeners. The tests set the host's answer before the
 * question is asked and flush the clock before they look at the outcome.
 */
#include "app/services/reachability.h"

#include "app/services/tests/services_fixture.h"

namespace {

class ReachabilityTest : public ServicesTest {};

TEST_F(ReachabilityTest, NetworkIsOnUnlessZeroOrMinusOne) {
  struct Case {
    Value answer;
    bool on;
  };
  // Numbers of different host types are accepted: 64-bit, 32-bit and double. -2 counts as on, so a
  // test for negative numbers would not do.
  const Case cases[] = {{Value(int64_t{5}), true}, {Value(int64_t{-2}), true},
                        {Value(int64_t{-1}), false}, {Value(int32_t{0}), false},
                        {Value(2.0), true}};
  for (const auto& c : cases) {
    host.answerHostEvent("network_reachability_status", c.answer);
    auto f = engine::toFuture(Reachability::isNetworkOn());
    clock.flush();
    EXPECT_EQ(f.get(), c.on) << hostValueText(c.answer);
  }
  host.answerHostEvent("network_reachability_status", Value("up"));
  auto bad = engine::toFuture(Reachability::networkStatus());
  clock.flush();
  EXPECT_THROW(bad.get(), HostAnswerTypeError);
}

TEST_F(ReachabilityTest, StatesFromTheHostsNumbers) {
  using S = QEIMSNetworkState;
  struct Case {
    int64_t number;
    S created, updated;
  };
  // The two readings disagree on the same number: 0 is disconnected when asked at creation but
  // connected in an update, and 1 is the reverse.
  const Case cases[] = {{0, S::disconnected, S::connected}, {1, S::connected, S::disconnected},
                        {4, S::connected, S::unknown},      {5, S::unknown, S::unknown},
                        {-1, S::unknown, S::unknown}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZelkNetworkConnection::stateOfReachability(c.number), c.created) << c.number;
    EXPECT_EQ(ZelkNetworkConnection::stateOfStatus(c.number), c.updated) << c.number;
  }
}

// The state asked at creation is nobody's awaited answer: a failed ask reaches the engine's
// report of uncaught errors and leaves the state unknown.
TEST_F(ReachabilityTest, AFailedAskAtCreationIsTheEnginesUncaughtError) {
  struct Case {
    bool fail;
    Value answer;
    std::string uncaught;
  };
  const Case cases[] = {
      {true, Value(), "E: down"},
      {false, Value("up"), "network_reachability_status answered a String, not a num"},
      {false, Value(int64_t{3}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uncaught);
    // The fixture's list gathers errors across cases, so it is emptied for each.
    uncaught.clear();
    if (c.fail) {
      host.failHostEvent("network_reachability_status", "E", "down");
    } else {
      host.answerHostEvent("network_reachability_status", c.answer);
    }
    ZelkNetworkConnection connection;
    clock.flush();
    if (c.uncaught.empty()) {
      EXPECT_TRUE(uncaught.empty());
      EXPECT_EQ(connection.state(), QEIMSNetworkState::connected);
    } else {
      EXPECT_EQ(uncaught, std::vector<std::string>{c.uncaught});
      EXPECT_EQ(connection.state(), QEIMSNetworkState::unknown);
    }
  }
}

TEST_F(ReachabilityTest, UpdatesAreSentOnlyWhenSomethingChanged) {
  // The answer has to be set before instance(), whose first call creates the connection and so
  // asks the host.
  host.answerHostEvent("network_reachability_status", Value(int64_t{0}));
  auto& connection = ZelkNetworkConnection::instance();
  clock.flush();
  connection.updateNetworkStatus(1, -1);  // a known state to start from
  std::vector<QEIMSNetworkState> heard;
  auto sub = connection.listen([&](QEIMSNetworkState s) { heard.push_back(s); });
  connection.updateNetworkStatus(0, -1);
  connection.updateNetworkStatus(0, -1);
  EXPECT_EQ(heard, std::vector<QEIMSNetworkState>{QEIMSNetworkState::connected});
  // The state stays connected, yet these two calls bring the count from 1 to 3. The test fixes the
  // sum, not which call sent what.
  connection.updateNetworkStatus(0, 1);
  connection.updateNetworkStatus(0, 1);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(connection.state(), QEIMSNetworkState::connected);
  sub.reset();
  // After reset() the listener hears nothing more, though the state still changes.
  connection.updateNetworkStatus(1, -1);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(connection.state(), QEIMSNetworkState::disconnected);
}

}  // namespace
