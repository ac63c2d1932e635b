/*
 * Checks when a repeating task runs and that stopping it, from inside or outside, prevents the
 * next run. The task and its handle are used on the worker thread, while the test steps a virtual
 * clock from due time to due time.
 */
#include "platform/rtcbase/repeating_task.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rtcbase/virtual_clock.h"

namespace rtc {
namespace {

using namespace std::chrono_literals;

TEST(RepeatingTaskTest, EachRunReturnsTheDelayToTheNextAndCanStopItself) {
  VirtualClock clock;
  auto t = Thread::Create();
  ASSERT_TRUE(t->Start());
  const int64_t t0 = TimeMicros();
  std::vector<int64_t> at;  // touched on the thread, read once it is settled
  RepeatingTaskHandle handle;
  t->Invoke([&] {
    handle = RepeatingTaskHandle::Start(t.get(), [&]() -> TimeDelta {
      at.push_back(TimeMicros() - t0);
      // The fourth run stops the task, so the delay it returns is not used. Runs one and two
      // return 66000 µs and run three 6600, hence 132000 + 6600 = 138600.
      if (at.size() == 4) handle.Stop();
      return at.size() < 3 ? TimeDelta(66000) : TimeDelta(6600);
    });
  });
  // Ends when no delayed task is left, which here depends on the task stopping itself.
  while (clock.RunToNextDue()) {
  }
  t->Invoke([&] { EXPECT_FALSE(handle.Running()); });
  EXPECT_EQ(at, (std::vector<int64_t>{0, 66000, 132000, 138600}));
}

TEST(RepeatingTaskTest, AStoppedTaskDoesNotRunItsQueuedRun) {
  VirtualClock clock;
  auto t = Thread::Create();
  ASSERT_TRUE(t->Start());
  int runs = 0;
  RepeatingTaskHandle handle;
  t->Invoke([&] {
    handle = RepeatingTaskHandle::DelayedStart(t.get(), 10ms, [&] {
      ++runs;
      return TimeDelta(10000);
    });
    EXPECT_TRUE(handle.Running());
  });
  clock.RunToNextDue();
  clock.RunToNextDue();
  // Two runs are done, at 10 and 20 ms; the one queued for 30 ms falls within the 100 ms below and
  // must not happen.
  t->Invoke([&] { handle.Stop(); });
  clock.RunFor(100ms);
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace rtc
