/*
 * Checks the session's state reports and the texts of sessions and contexts. The recorder is
 * declared outside the session's block because the session still reports while it is destroyed.
 */
#include "livenet/core/session.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rtcbase/virtual_clock.h"

namespace zkrtn {
namespace {

struct Recorder : Session::Callback {
  void on_session_state(Session&, ZkrtnSessionState state) override { states.push_back(state); }
  std::vector<int> states;
};

TEST(SessionTest, RouteMalformedSticksUntilClosed) {
  Recorder recorder;
  {
    Session session(ZKRTN_SESSION_PUB, 3, (3ull << 32) | 1, 99);
    EXPECT_EQ(session.state(), ZKRTN_SESSION_CREATED);
    session.set_callback(&recorder);
    session.set_state(ZKRTN_SESSION_OPENED);
    // Setting the current state again is not reported, so 2 appears once in the list.
    session.set_state(ZKRTN_SESSION_OPENED);
    session.set_state(ZKRTN_SESSION_ROUTE_MALFORMED);
    session.set_state(ZKRTN_SESSION_ROUTED);
    session.set_state(ZKRTN_SESSION_CLOSED);
    EXPECT_EQ(session.state(), ZKRTN_SESSION_ROUTE_MALFORMED);
  }
  // ROUTED and CLOSED were both ignored after ROUTE_MALFORMED (7), so the closing 10 comes from
  // the session's destruction.
  EXPECT_EQ(recorder.states, (std::vector<int>{2, 7, 10}));
}

TEST(SessionTest, Texts) {
  // 30064771073 is (7 << 32) + 1, which puts context 7 in the upper half of the session id.
  Session session(ZKRTN_SESSION_SUB, 7, 30064771073ull, 12);
  EXPECT_EQ(session.to_string(),
            "Session[SUB|context:7|session:30064771073|node:12|acked:0|routed:0|notified:0]");
  session.acked = true;
  session.dst_nodes = {5, 6};
  session.rejected = true;
  session.reply_text = "reply[3 busy]";
  session.check_text = "no next hop";
  EXPECT_EQ(session.to_string(),
            "Session[SUB|context:7|session:30064771073|node:12|acked:1|routed:0|notified:0"
            "|dst:5,6|reply[3 busy]|no next hop]");
  // A type outside the named ones prints as SUB.
  Session other(static_cast<ZkrtnSessionType>(0), 1, 1, 1);
  EXPECT_EQ(other.to_string().substr(0, 12), "Session[SUB|");
}

TEST(ContextTest, ElapsedInWholeSeconds) {
  // Has to exist before the context, whose start time is then taken from it; 2999 ms rounds down
  // to 2s.
  rtc::VirtualClock clock;
  Context context(ZKRTN_SESSION_PUB, 9);
  clock.Advance(std::chrono::milliseconds(2999));
  EXPECT_EQ(context.to_string(), "Context[PUB|context:9|elapsed:2s]");
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_EQ(context.to_string(), "Context[PUB|context:9|elapsed:3s]");
}

}  // namespace
}  // namespace zkrtn
