/*
 * Checks the virtual clock that lets timer code run without real waiting. Time moves only when a
 * test calls advance or runUntilIdle, and callbacks run within those calls, in order of their due
 * time. ScopedScheduler puts such a clock in the place that engine::now and engine::delay use, so
 * coroutines follow it too.
 */
#include "platform/engine/testing/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/future.h"

namespace engine::testing {
namespace {

// From 1000, advancing by 20 reaches 1020: the posted call and both timers due at 1010 run, three
// in all, and the one due at 1030 waits for the next 10.
TEST(VirtualSchedulerTest, RunsTimersInDueOrderThenSchedulingOrder) {
  VirtualScheduler clock(1000);
  std::vector<std::string> order;
  clock.singleShot(30, [&] { order.push_back("c30"); });
  clock.singleShot(10, [&] { order.push_back("a10"); });
  clock.singleShot(10, [&] { order.push_back("b10"); });
  clock.post([&] { order.push_back("now"); });
  EXPECT_EQ(clock.advance(20), 3u);
  EXPECT_EQ(order, (std::vector<std::string>{"now", "a10", "b10"}));
  EXPECT_EQ(clock.now(), 1020);
  EXPECT_EQ(clock.nextDue(), 1030);
  clock.advance(10);
  EXPECT_EQ(order.back(), "c30");
  EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(VirtualSchedulerTest, ClockReadsTheDueTimeInsideACallback) {
  VirtualScheduler clock(0);
  std::vector<int64_t> seen;
  clock.singleShot(5, [&] {
    seen.push_back(clock.now());
    // Started by a timer, due inside the same advance: runs in it.
    clock.singleShot(5, [&] { seen.push_back(clock.now()); });
    // Set at 5 and so due at 55, beyond the end at 20: it must not run.
    clock.singleShot(50, [&] { seen.push_back(clock.now()); });
  });
  clock.advance(20);
  EXPECT_EQ(seen, (std::vector<int64_t>{5, 10}));
  EXPECT_EQ(clock.now(), 20);
}

TEST(VirtualSchedulerTest, CancelledTimersNeverRun) {
  VirtualScheduler clock;
  int runs = 0;
  const TimerId a = clock.singleShot(10, [&] { ++runs; });
  const TimerId b = clock.singleShot(20, [&] { ++runs; });
  EXPECT_NE(a, b);
  clock.cancel(a);
  clock.cancel(a);  // twice: harmless
  clock.cancel(0);  // unknown: harmless
  clock.runUntilIdle();
  EXPECT_EQ(runs, 1);
}

TEST(VirtualSchedulerTest, RepeatingTimerRunsEachIntervalUntilItCancelsItself) {
  VirtualScheduler clock(0);
  std::vector<int64_t> at;
  TimerId id = 0;
  // The callback takes id by reference because the id is assigned only after the lambda has been
  // made.
  id = clock.repeating(100, [&] {
    at.push_back(clock.now());
    if (at.size() == 3) clock.cancel(id);
  });
  EXPECT_EQ(clock.runUntilIdle(), 3u);
  EXPECT_EQ(at, (std::vector<int64_t>{100, 200, 300}));
  EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(VirtualSchedulerTest, RunUntilIdleStopsAtItsLimitForEndlessTimers) {
  VirtualScheduler clock(0);
  int runs = 0;
  clock.repeating(1000, [&] { ++runs; });
  // The runs fall at 1000, 2000 and so on to 10000; the next, at 11000, lies past the limit. The
  // clock stays at the last run and does not move on to 10500, whereas advance goes the full
  // distance.
  EXPECT_EQ(clock.runUntilIdle(10'500), 10u);
  EXPECT_EQ(runs, 10);
  EXPECT_EQ(clock.now(), 10'000);
}

// Each scope puts back what it found, so scopes must end in reverse order of their making.
TEST(VirtualSchedulerTest, ScopedSchedulerSwapsTheProcessWideOne) {
  VirtualScheduler outer(100);
  VirtualScheduler inner(200);
  {
    ScopedScheduler a(outer);
    EXPECT_EQ(engine::now(), 100);
    {
      ScopedScheduler b(inner);
      EXPECT_EQ(engine::now(), 200);
    }
    EXPECT_EQ(engine::now(), 100);
  }
  EXPECT_NE(&Scheduler::current(), &outer);
}

QCoro::Task<int64_t> waitAndReadClock(int64_t ms) {
  co_await engine::delay(ms);
  co_return engine::now();
}

TEST(VirtualSchedulerTest, DelayResumesACoroutineAfterVirtualTime) {
  VirtualScheduler clock(0);
  // Must be in place before the coroutine starts, or its delay would be set on another scheduler
  // and advance would not wake it.
  ScopedScheduler use(clock);
  Future<int64_t> f = toFuture(waitAndReadClock(5000));
  // One short of the delay, to show that it does not end early.
  clock.advance(4999);
  EXPECT_FALSE(f.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(f.isCompleted());
  EXPECT_EQ(f.get(), 5000);
}

}  // namespace
}  // namespace engine::testing
