/*
 * Runs a serial queue of coroutine tasks on a virtual clock, so that start and end times can be
 * compared exactly. One test queues three tasks with a failing one in the middle, the other gives
 * a task to an idle queue.
 */
#include "app/services/serial_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using engine::testing::VirtualScheduler;

TEST(SerialQueueTest, TasksRunOneAfterAnotherAndAFailureStaysWithItsOwnFuture) {
  VirtualScheduler clock(0);
  engine::ScopedScheduler use(clock);
  SerialQueue queue;
  std::vector<std::string> log;
  auto step = [&](std::string name, int64_t ms, bool fail) {
    return [&log, name, ms, fail]() -> QCoro::Task<int> {
      log.push_back(name + " start@" + std::to_string(engine::now()));
      co_await engine::delay(ms);
      log.push_back(name + " end@" + std::to_string(engine::now()));
      if (fail) throw std::runtime_error(name + " failed");
      co_return static_cast<int>(ms);
    };
  };
  auto a = queue.addTask<int>(step("a", 300, false));
  auto b = queue.addTask<int>(step("b", 100, true));
  auto c = queue.addTask<int>(step("c", 50, false));
  EXPECT_TRUE(queue.isRunning());
  clock.runUntilIdle();
  // Each start equals the previous end: 0+300=300, 300+100=400, 400+50=450. b throws only after
  // writing its end line, and c still starts at that same moment.
  EXPECT_EQ(log, (std::vector<std::string>{"a start@0", "a end@300", "b start@300", "b end@400",
                                           "c start@400", "c end@450"}));
  EXPECT_EQ(a.get(), 300);
  EXPECT_THROW(b.get(), std::runtime_error);
  EXPECT_EQ(c.get(), 50);
  EXPECT_FALSE(queue.isRunning());
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(SerialQueueTest, ATaskAddedWhileIdleStartsAtOnce) {
  VirtualScheduler clock(0);
  engine::ScopedScheduler use(clock);
  SerialQueue queue;
  bool ran = false;
  auto f = queue.addTask<void>([&]() -> QCoro::Task<void> {
    ran = true;
    co_return;
  });
  // The clock has not been run yet, so the task must have run to its end inside addTask itself.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(f.isCompleted());
  EXPECT_FALSE(queue.isRunning());
}

}  // namespace
