#include "platform/engine/qt_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <coroutine>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/engine/scheduler.h"

namespace engine {
namespace {

// Zero and one millisecond timers only: this checks the wiring to Qt's
// timers, not time itself.
TEST(QtSchedulerTest, RunsPostsAndTimersOnTheEventLoopAndHonoursCancel) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QtScheduler scheduler;
  const int64_t before = QDateTime::currentMSecsSinceEpoch();
  EXPECT_GE(scheduler.now(), before);

  std::vector<int> order;
  QEventLoop loop;
  scheduler.post([&] { order.push_back(1); });
  const TimerId cancelled = scheduler.singleShot(0, [&] { order.push_back(99); });
  scheduler.cancel(cancelled);
  int ticks = 0;
  TimerId repeating = 0;
  repeating = scheduler.repeating(1, [&] {
    if (++ticks == 3) {
      scheduler.cancel(repeating);
      scheduler.post([&] { loop.quit(); });
    }
  });
  EXPECT_TRUE(order.empty());  // nothing runs before the loop turns
  loop.exec();
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_EQ(ticks, 3);
}

// A task that runs by itself and frees its frame when it ends, as a
// detached task does.
struct SelfOwned {
  struct promise_type {
    SelfOwned get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

SelfOwned waitLong(std::vector<int> held) {
  co_await delay(60000);
  held.clear();
}

// A process that ends while a task still waits on the process-wide
// scheduler's timer: the timer, and with it the waiting task, is still
// there when the exit handlers (the leak check among them) run, so nothing
// the task holds is lost.
TEST(QtSchedulerDeathTest, ATaskStillWaitingWhenTheProcessEndsIsNotLost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int argc = 0;
        new QCoreApplication(argc, nullptr);
        waitLong(std::vector<int>(1000, 7));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine
