/*
 * Drives LuaUtils' delayed calls with a settable clock, so no test waits in real time. The fixture
 * loads a Lua function that counts its runs; the tests schedule it, move time forward with
 * check_at, which also runs the timer check, and read the count back from a Lua global. A returned
 * id of 0 or more names a pending call, and -1 means nothing was scheduled.
 */
#include "areffect/engine/script/lua_utils.h"

#include <gtest/gtest.h>

#include "areffect/engine/base/utils/simple_timer.h"
#include "engine_test_clock.h"
#include "script_test_support.h"

namespace {

using ae::LuaUtils;
using ae::TimerManager;

class LuaUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f_.run("calls = 0\nfunction later() calls = calls + 1 end"));
  }
  // The timers go while f_ still exists, so a leftover one cannot outlive the Lua state it would
  // call into.
  void TearDown() override { ae::Singleton<TimerManager>::destroy_instance(); }
  // Runs the timer check at engine time t.
  void check_at(int64_t t) {
    clock_.set_ms(t);
    TimerManager::get_instance()->check_timers();
  }
  double calls() { return f_.global_number("calls"); }

  EngineTestClock clock_{0};
  ScriptFixture f_;
};

TEST_F(LuaUtilsTest, DelayZeroCallsAtOnce) {
  EXPECT_EQ(LuaUtils::call_function_after_delay(0, "later"), -1);
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(LuaUtils::call_function_after_delay(10, ""), -1);
  EXPECT_TRUE(LuaUtils::delay_call_record().empty());
}

TEST_F(LuaUtilsTest, DelayedCallFiresOnceAfterItsTimePausedSpansExcluded) {
  const int id = LuaUtils::call_function_after_delay(500, "later");
  ASSERT_GE(id, 0);
  EXPECT_EQ(LuaUtils::delay_call_record(), std::vector<int>{id});
  check_at(100);
  // The 200 ms between 100 and 300 do not count, so a call due at 500 moves to 700; the checks at
  // 699 and 700 pin that edge.
  LuaUtils::pause_delay_function_call(id);
  check_at(300);
  LuaUtils::resume_delay_function_call(id);  // paused for 200 ms
  check_at(699);
  EXPECT_EQ(calls(), 0);
  check_at(700);
  EXPECT_EQ(calls(), 1);
  EXPECT_TRUE(LuaUtils::delay_call_record().empty());
  check_at(5000);
  EXPECT_EQ(calls(), 1);
}

TEST_F(LuaUtilsTest, CancelledCallsNeverFire) {
  const int a = LuaUtils::call_function_after_delay(100, "later");
  const int b = LuaUtils::call_function_after_delay(100, "later");
  LuaUtils::cancel_delay_function_call(a);
  // Resuming a cancelled id must not bring the call back.
  LuaUtils::resume_delay_function_call(a);
  LuaUtils::cancel_delay_function_call(123456);  // unknown ids are ignored
  EXPECT_EQ(LuaUtils::delay_call_record(), std::vector<int>{b});
  LuaUtils::cancel_all_delay_call();
  check_at(1000);
  EXPECT_EQ(calls(), 0);
  EXPECT_TRUE(LuaUtils::delay_call_record().empty());
}

TEST_F(LuaUtilsTest, StoredFunctionsGetTheirPayload) {
  ASSERT_TRUE(f_.run("function with_param(m) got = m and m.v or 'none' end"));
  lua_getglobal(f_.state(), "with_param");
  // The index still names the function after the pop below, so later calls do not depend on the
  // Lua stack.
  const int index = ae::LuaHandler::push_function_to_stack(f_.state(), -1);
  lua_pop(f_.state(), 1);
  EXPECT_EQ(LuaUtils::call_function_after_delay_by_func(10, -1, nullptr), -1);
  ae::MapData param;
  param.put_string("v", "payload");
  EXPECT_GE(LuaUtils::call_function_after_delay_by_func(50, index, &param), 0);
  check_at(49);
  // Nothing has set the global yet, so the fixture's placeholder text comes back.
  EXPECT_EQ(f_.global_string("got"), "<not a string>");
  check_at(50);
  EXPECT_EQ(f_.global_string("got"), "payload");
  // A null payload reaches Lua as a false value, so "m and m.v or 'none'" gives "none".
  EXPECT_EQ(LuaUtils::call_function_after_delay_by_func(0, index, nullptr), -1);
  EXPECT_EQ(f_.global_string("got"), "none");
}

}  // namespace
