/*
 * Drives timers, the clock helpers and the version check from a clock the tests set by hand, so no
 * test waits for real time. A timer test makes timers through the manager, moves the clock and
 * calls check_timers, which is the step that runs callbacks and deletes spent timers. Callbacks
 * append to the shared list g_fired, and the assertions read that list. The helpers in TimeUtil
 * keep static state, so the delta test resets it before and after its work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "areffect/engine/base/utils/constants.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "areffect/engine/base/utils/time_util.h"
#include "engine_test_clock.h"

namespace {

using ae::SimpleTimer;
using ae::TimerManager;
using ae::TimeUtil;

// One entry per callback run, in firing order: the timer's id and its "tag" text. The spawning
// callback further down writes 0 instead of an id.
std::vector<std::pair<uint32_t, std::string>> g_fired;

// A timer that was given no info data still gets a map here, and its missing "tag" reads as "",
// which the same-walk test relies on.
void record_fire(uint32_t id, ae::MapData& info) {
  g_fired.emplace_back(id, info.get_string("tag"));
}

class TimerTest : public ::testing::Test {
 protected:
  // The list outlives a single test, so without this clear the size checks would count entries
  // from earlier tests.
  void SetUp() override { g_fired.clear(); }
  // Declared ahead of the manager, so it is built first and destroyed last. Time starts at 1000
  // ms, which makes a 100 ms timer started at once due at 1100.
  EngineTestClock clock_{1000};
  TimerManager manager_;
};

TEST(EngineClockTest, MillisecondsSinceTheFirstReading) {
  EngineTestClock clock(0);
  EXPECT_EQ(TimeUtil::get_time(), 0u);
  // 1999 / 1000 is 1: the part below a millisecond is cut off, not rounded.
  clock.set_us(1999);  // microseconds divide down
  EXPECT_EQ(TimeUtil::get_time(), 1u);
  clock.set_ms(123456);
  EXPECT_EQ(TimeUtil::get_time_native(), 123456u);
  EXPECT_EQ(TimeUtil::get_daytime(), 1700000000000 + 123456);
  // Thirty-two bits of difference: after 2^32 ms it starts again.
  clock.set_ms((int64_t{1} << 32) + 5);
  EXPECT_EQ(TimeUtil::get_time(), 5u);
}

TEST(EngineClockTest, DeltasFollowTheClockAndTheRate) {
  EngineTestClock clock(0);
  // The delta history is static, so the next call counts as a first update whatever ran before.
  TimeUtil::reset_deltas();
  TimeUtil::set_time_rate(1.0f);
  EXPECT_EQ(TimeUtil::get_time_delta(), 0u);  // first update: nothing measured
  clock.set_ms(16);
  TimeUtil::get_time_delta();
  EXPECT_EQ(TimeUtil::get_time_true_delta_const(), 16u);
  EXPECT_FLOAT_EQ(TimeUtil::get_time_true_delta_constf(), 0.016f);
  // With the weighting factor at 0 the stable and scaled deltas stay 0.
  EXPECT_EQ(TimeUtil::get_time_delta_const_stable(), 0u);
  EXPECT_EQ(TimeUtil::get_time_delta_const(), 0u);
  // At rate 2 the 10 ms from 16 to 26 count as 20 in the true delta. The stable total ignores the
  // rate, 16 + 10 = 26, while the other total takes it in, 16 + 20 = 36.
  TimeUtil::set_time_rate(2.0f);
  clock.set_ms(26);
  TimeUtil::get_time_delta();
  EXPECT_EQ(TimeUtil::get_time_true_delta_const(), 20u);
  EXPECT_EQ(TimeUtil::get_use_time_stable(), 26u);
  EXPECT_EQ(TimeUtil::get_use_time(), 16 + 20);
  // A negative rate is stored as 0, so scaled time can stand still but not run backwards.
  TimeUtil::set_time_rate(-3.0f);
  EXPECT_EQ(TimeUtil::_s_time_rate, 0.0f);

  // Factor 128 makes the stable delta the mean of the last eight, capped at 100.
  TimeUtil::reset_deltas();
  TimeUtil::set_time_rate(1.0f);
  TimeUtil::_s_time_arg = 128;
  // Takes the reading at 26 ms as the starting point, so the first pass of the loop measures 10
  // and not a gap from before the reset.
  TimeUtil::get_time_delta();
  int64_t t = 26;
  for (int i = 0; i < 8; ++i) {
    t += 10;
    clock.set_ms(t);
    TimeUtil::get_time_delta();
  }
  EXPECT_EQ(TimeUtil::get_time_delta_const_stable(), 10u);
  EXPECT_EQ(TimeUtil::get_time_delta_const(), 10u);
  // Eight new steps push the earlier 10s out of the window, leaving a mean of 500, which the cap
  // brings down to 100.
  for (int i = 0; i < 8; ++i) {
    t += 500;
    clock.set_ms(t);
    TimeUtil::get_time_delta();
  }
  EXPECT_EQ(TimeUtil::get_time_delta_const_stable(), 100u);
  // The factor is static too. The first half of this test expects it to be 0, so it has to be put
  // back.
  TimeUtil::_s_time_arg = 0;
  TimeUtil::reset_deltas();
}

TEST(UniqueIdTest, CountsUpFromTheLastHandedOut) {
  // The counter is shared by the whole process and other code may have taken ids already, so the
  // test pins the lower bound and the step, not an exact value.
  const int32_t a = TimeUtil::get_unique_id();
  EXPECT_GE(a, 10000);
  EXPECT_EQ(TimeUtil::get_unique_id(), a + 1);
}

TEST_F(TimerTest, FiresAtItsIntervalAndIsDeletedByTheNextCheck) {
  SimpleTimer* t = manager_.get_timer(100, &record_fire);
  ae::MapData info;
  info.put_string("tag", "plain");
  t->set_addition_info_data(info);
  const int32_t id = t->get_timer_id();
  EXPECT_EQ(manager_.timer_of_id(id), t);
  EXPECT_TRUE(t->is_stopped());
  t->start();
  // 99 ms after the start, one short of the interval. At 1100 the elapsed time equals the
  // interval, and that is enough to fire.
  clock_.set_ms(1099);
  manager_.check_timers();
  EXPECT_TRUE(g_fired.empty());
  clock_.set_ms(1100);
  manager_.check_timers();
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0], (std::pair<uint32_t, std::string>{static_cast<uint32_t>(id), "plain"}));
  // Firing marks the timer but leaves it in the manager, so the pointer can still be read here.
  // The following check_timers deletes it, after which the test asks by id and no longer touches
  // t.
  EXPECT_TRUE(t->is_invalidated());
  EXPECT_EQ(manager_.timer_count(), 1u);
  clock_.set_ms(1500);
  manager_.check_timers();
  EXPECT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(manager_.timer_count(), 0u);
  EXPECT_EQ(manager_.timer_of_id(id), nullptr);
}

TEST_F(TimerTest, PausedSpansDoNotCount) {
  SimpleTimer* t = manager_.get_timer(100, &record_fire);
  t->start();
  clock_.set_ms(1050);
  t->pause();
  // 70 ms into the pause the timer still reads the 50 ms it had when it was paused.
  clock_.set_ms(1120);
  EXPECT_EQ(t->get_ticks(), 50u);
  manager_.check_timers();
  clock_.set_ms(1150);
  t->resume();
  clock_.set_ms(1199);
  manager_.check_timers();
  EXPECT_TRUE(g_fired.empty());
  // The pause from 1050 to 1150 moves the due time by 100 ms: 50 before it plus 50 after it make
  // the interval at 1200.
  clock_.set_ms(1200);
  manager_.check_timers();
  EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(TimerTest, StateChangesAndTheirEdges) {
  SimpleTimer* t = manager_.get_timer(100, &record_fire);
  EXPECT_EQ(t->get_ticks(), 0u);
  t->pause();  // neither started nor paused: it is marked paused
  EXPECT_TRUE(t->is_paused());
  // Starting clears the paused mark and counts from now, 1000 ms, which is why 1030 reads as 30
  // ticks.
  t->start();
  EXPECT_TRUE(t->is_active());
  clock_.set_ms(1030);
  t->start();  // already started: the start stays
  EXPECT_EQ(t->get_ticks(), 30u);
  t->reset();
  EXPECT_EQ(t->get_ticks(), 0u);
  t->stop();
  EXPECT_EQ(t->get_ticks(), 0u);
  clock_.set_ms(5000);
  manager_.check_timers();
  EXPECT_TRUE(g_fired.empty());  // stopped timers read 0 ticks

  SimpleTimer* zero = manager_.get_timer(0, &record_fire);
  manager_.check_timers();  // an interval of 0 fires even unstarted
  EXPECT_EQ(g_fired.size(), 1u);
  EXPECT_TRUE(zero->is_invalidated());

  // The list holds one entry from the zero-interval timer at this point, and the size checks below
  // build on that.
  SimpleTimer* silent = manager_.get_timer(10, nullptr);
  silent->start();
  clock_.set_ms(6000);
  manager_.check_timers();
  EXPECT_FALSE(silent->is_invalidated());  // no callback, never fires

  SimpleTimer* cancelled = manager_.get_timer(10, &record_fire);
  cancelled->start();
  cancelled->invalidate();
  clock_.set_ms(7000);
  // Counts the cancelled timer as well. The walk must drop it without calling back, so the count
  // falls while g_fired stays at one entry.
  const size_t before = manager_.timer_count();
  manager_.check_timers();
  EXPECT_EQ(g_fired.size(), 1u);
  EXPECT_LT(manager_.timer_count(), before);
}

// Lets the free function below reach the manager of the running test. It must be set before the
// walk that runs spawn_one.
TimerManager* g_manager = nullptr;

void spawn_one(uint32_t, ae::MapData&) {
  g_fired.emplace_back(0, "spawner");
  g_manager->get_timer(0, &record_fire);
}

TEST_F(TimerTest, TimersMadeByACallbackRunInTheSameWalk) {
  g_manager = &manager_;
  manager_.get_timer(0, &spawn_one);
  // The callback adds a timer while the manager is walking its timers. The walk has to survive
  // that growth and still reach the newcomer, whose interval of 0 makes it due at once.
  manager_.check_timers();
  ASSERT_EQ(g_fired.size(), 2u);
  EXPECT_EQ(g_fired[0].second, "spawner");
  EXPECT_EQ(g_fired[1].second, "");
  // Both timers were only marked by the first walk, so it takes this second one to empty the
  // manager.
  manager_.check_timers();
  EXPECT_EQ(manager_.timer_count(), 0u);
}

TEST_F(TimerTest, FreezeAndResumeMoveEveryRunningTimer) {
  SimpleTimer* a = manager_.get_timer(100, &record_fire);
  SimpleTimer* b = manager_.get_timer(300, &record_fire);
  a->start();
  b->start();
  clock_.set_ms(1050);
  manager_.freeze_timers();
  EXPECT_TRUE(a->is_paused());
  clock_.set_ms(2000);
  manager_.check_timers();
  EXPECT_TRUE(g_fired.empty());
  manager_.resume_timers();
  clock_.set_ms(2049);
  manager_.check_timers();
  EXPECT_TRUE(g_fired.empty());
  // The first timer had run 50 ms when frozen and gets its other 50 after the resume at 2000. The
  // second stands at 100 of 300 ms, so one entry is expected.
  clock_.set_ms(2050);
  manager_.check_timers();
  EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(TimerTest, AFrozenTimerThatGoesIsNotResumedLater) {
  SimpleTimer* a = manager_.get_timer(100, &record_fire);
  a->start();
  manager_.freeze_timers();
  a->invalidate();
  manager_.check_timers();  // deletes it while it is on the frozen list
  EXPECT_EQ(manager_.timer_count(), 0u);
  manager_.resume_timers();  // must not touch the freed timer
}

TEST(ConstantsTest, VersionCheckIsByteForByte) {
  EXPECT_EQ(ae::Constants::version, "5.1.0");
  EXPECT_EQ(ae::Constants::compatible_version, "5.1.0");
  EXPECT_EQ(ae::Constants::default_lua_file, "default.lua");
  EXPECT_EQ(ae::Constants::default_camera_distance, 1536.0f);
  EXPECT_TRUE(ae::Constants::check_version("5.1.0"));
  EXPECT_TRUE(ae::Constants::s_sdk_and_so_version_is_identical);
  // A trailing space, a shorter text, an empty one and another last digit must each fail: there is
  // no trimming and no prefix match. The flag follows the latest check, so the earlier success
  // does not stick.
  for (const char* v : {"5.1.0 ", "5.1", "", "5.1.1"}) {
    EXPECT_FALSE(ae::Constants::check_version(v)) << v;
    EXPECT_FALSE(ae::Constants::s_sdk_and_so_version_is_identical);
  }
}

}  // namespace
