#include "platform/engine/qt_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <vector>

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

}  // namespace
}  // namespace engine
