/*
 * Tests the order, timing and shutdown of a Thread's tasks as seen from another thread. Invoke is
 * both a subject and the barrier that lets the test read what earlier tasks wrote. The test of
 * many delays uses a virtual clock, so seconds of delay cost no real time; the last test waits on
 * the system clock.
 */
#include "platform/rtcbase/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "platform/rtcbase/platform_thread_types.h"
#include "platform/rtcbase/virtual_clock.h"

namespace rtc {
namespace {

using namespace std::chrono_literals;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The name is set before
// Start, since a running thread refuses a new one.
std::unique_ptr<Thread> started(const char* name) {
  auto t = Thread::Create();
  EXPECT_TRUE(t->SetName(name));
  EXPECT_TRUE(t->Start());
  return t;
}

TEST(ThreadTest, TasksRunInPostingOrderAndInvokeWaitsForThem) {
  auto t = started("order");
  std::vector<int> seen;  // written on the thread only, read after Invoke
  for (int i = 0; i < 100; ++i) t->Post([&seen, i] { seen.push_back(i); });
  bool onThread = false;
  EXPECT_TRUE(t->Invoke([&] {
    onThread = t->IsCurrent() && Thread::Current() == t.get();
    // Queued behind the hundred posted tasks, so this becomes entry 101, at index 100.
    seen.push_back(100);
  }));
  EXPECT_TRUE(onThread);
  EXPECT_FALSE(t->IsCurrent());
  EXPECT_EQ(seen.size(), 101u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(ThreadTest, InvokeOnItsOwnThreadRunsAtOnce) {
  auto t = started("inline");
  std::vector<std::string> order;
  t->Invoke([&] {
    // Posted first but run last: the inner Invoke is already on its own thread and runs in place,
    // while this task waits for the outer one to end.
    t->Post([&] { order.push_back("posted"); });
    EXPECT_TRUE(t->Invoke([&] { order.push_back("inner"); }));
    order.push_back("outer");
  });
  // An empty task queued behind the posted one; when this returns, the posted one has run.
  t->Invoke([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer", "posted"}));
}

TEST(ThreadTest, NamesTheSystemThreadAndGivesItsKernelId) {
  auto t = started("wb-signal");
  // Linux thread names hold up to 15 characters and a terminating zero.
  char name[16] = {};
  PlatformThreadId id = 0;
  t->Invoke([&] {
    pthread_getname_np(pthread_self(), name, sizeof name);
    id = CurrentThreadId();
  });
  EXPECT_STREQ(name, "wb-signal");
  EXPECT_EQ(t->name(), "wb-signal");
  EXPECT_NE(id, CurrentThreadId());
  EXPECT_EQ(CurrentThreadId(), PlatformThreadId(syscall(SYS_gettid)));
  EXPECT_FALSE(t->SetName("late")) << "a running thread keeps its name";
  EXPECT_FALSE(t->Start()) << "already running";
}

TEST(ThreadTest, StopDropsQueuedTasksAndReleasesBlockedCallers) {
  auto t = started("stop");
  std::promise<void> entered, release;
  std::atomic<bool> laterRan{false};
  t->Post([&] {
    entered.set_value();
    release.get_future().wait();
  });
  t->Post([&] { laterRan = true; });
  // Waits until the first task has left the queue, so that the size polled below counts just the
  // two entries behind it.
  entered.get_future().wait();
  auto invoked = std::async(std::launch::async, [&] { return t->Invoke([&] { laterRan = true; }); });
  // The invocation is queued behind the blocked task.
  while (t->size() < 2) std::this_thread::sleep_for(1ms);
  // Must come before the release. The other way round, the thread could take the next task and set
  // laterRan.
  t->Quit();
  EXPECT_TRUE(t->IsQuitting());
  EXPECT_FALSE(t->IsRunning());
  release.set_value();
  t->Stop();
  EXPECT_FALSE(invoked.get()) << "a dropped invocation returns instead of waiting";
  EXPECT_FALSE(laterRan);
  EXPECT_EQ(t->size(), 0u);
  t->Post([&] { laterRan = true; });
  EXPECT_FALSE(t->Invoke([&] { laterRan = true; }));
  EXPECT_FALSE(laterRan);
}

TEST(ThreadTest, AThreadThatNeverStartedRunsNothing) {
  auto t = Thread::Create();
  bool ran = false;
  t->Post([&] { ran = true; });
  EXPECT_FALSE(t->Invoke([&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(t->IsRunning());
  // The test's own thread was not started by a Thread, so it has no current one.
  EXPECT_EQ(Thread::Current(), nullptr);
}

TEST(ThreadTest, DelayedTasksRunAtTheirTimeOnTheVirtualClock) {
  VirtualClock clock;
  auto t = started("delays");
  std::mutex lock;
  std::vector<std::pair<std::string, int64_t>> runs;
  const int64_t t0 = TimeMillis();
  auto record = [&](std::string what) {
    return [&, what] {
      // The worker appends while the test thread reads at the end, so both take the lock.
      std::lock_guard g(lock);
      runs.emplace_back(what, TimeMillis() - t0);
    };
  };
  t->PostDelayed(100ms, record("b100"));
  t->PostDelayed(50ms, record("a50"));
  t->PostDelayed(100ms, record("c100"));
  t->PostDelayed(3000ms, record("d3000"));
  // A negative delay counts as zero, so this last post runs first. The two tasks due at 100 ms
  // keep their posting order.
  t->PostDelayed(-5ms, record("now"));
  const auto real0 = std::chrono::steady_clock::now();
  while (clock.RunToNextDue()) {
  }
  EXPECT_LT(std::chrono::steady_clock::now() - real0, 2s) << "virtual delays take no real time";
  std::lock_guard g(lock);
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, int64_t>>{
                      {"now", 0}, {"a50", 50}, {"b100", 100}, {"c100", 100}, {"d3000", 3000}}));
}

TEST(ThreadTest, TheVirtualClockMovesWallTimeTooAndRestoresThePreviousClock) {
  const int64_t systemWall = TimeUTCMillis();
  {
    VirtualClock outer(5000000);
    EXPECT_EQ(TimeUTCMicros(), 5000000);
    {
      VirtualClock inner(9000000);
      // Moves the innermost clock alone: 9000000 + 1500 = 9001500 µs. The outer one still reads 5
      // s afterwards, and 7 s once it advances by 2 s.
      inner.Advance(1500us);
      EXPECT_EQ(TimeUTCMicros(), 9001500);
    }
    EXPECT_EQ(TimeUTCMicros(), 5000000);
    outer.Advance(2s);
    EXPECT_EQ(TimeUTCMillis(), 7000);
  }
  EXPECT_GE(TimeUTCMillis(), systemWall);
  EXPECT_EQ(GetClockForTesting(), nullptr);
}

TEST(ThreadTest, RealDelaysWaitOnTheSystemClock) {
  auto t = started("real");
  std::promise<int64_t> ran;
  // Read before posting, so the measured difference cannot come out below the delay.
  const int64_t start = TimeMillis();
  t->PostDelayed(30ms, [&] { ran.set_value(TimeMillis()); });
  EXPECT_GE(ran.get_future().get() - start, 30);
}

}  // namespace
}  // namespace rtc
