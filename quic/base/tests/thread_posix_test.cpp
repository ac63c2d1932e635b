#include "quic/base/thread_posix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "quic/base/critical_section_posix.h"
#include "quic/base/event_posix.h"

namespace qzqu {
namespace {

bool StopAtOnce(void* obj) {
  ++*static_cast<std::atomic<int>*>(obj);
  return false;
}

bool RunUntilStopped(void* obj) {
  ++*static_cast<std::atomic<int>*>(obj);
  return true;
}

TEST(ThreadPosixTest, RunFunctionReturningFalseEndsTheThread) {
  std::atomic<int> calls{0};
  ThreadPosix thread(&StopAtOnce, &calls, kHighPriority, "once");
  ASSERT_EQ(thread.construct(), 0);
  int32_t id = 0;
  thread.start(id);
  EXPECT_TRUE(thread.stop());
  EXPECT_EQ(calls, 1);
}

TEST(ThreadPosixTest, StopEndsALoopingThread) {
  std::atomic<int> calls{0};
  ThreadPosix thread(&RunUntilStopped, &calls, kNormalPriority, nullptr);
  ASSERT_EQ(thread.construct(), 0);
  int32_t id = 0;
  thread.start(id);
  EXPECT_TRUE(thread.stop());
  int after = calls;
  EXPECT_GE(after, 1);
  EXPECT_EQ(calls, after);
}

TEST(ThreadPosixTest, NeverStartedThreadStopsAtOnceAndNameIsCut) {
  std::string long_name(70, 'n');
  ThreadPosix thread(&StopAtOnce, nullptr, kLowPriority, long_name.c_str());
  EXPECT_TRUE(thread.stop());
  EXPECT_EQ(std::string(thread.name()), std::string(63, 'n'));
  ThreadPosix no_func(nullptr, nullptr, kLowPriority, nullptr);
  ASSERT_EQ(no_func.construct(), 0);
  int32_t id = 0;
  EXPECT_FALSE(no_func.start(id));
}

TEST(EventPosixTest, AutoResetAndTimeouts) {
  EventPosix* event = EventPosix::create();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->wait(0), kEventTimeout);
  EXPECT_TRUE(event->set());
  EXPECT_EQ(event->wait(0), kEventSignaled);
  EXPECT_EQ(event->wait(0), kEventTimeout);
  std::thread setter([&] { event->set(); });
  EXPECT_EQ(event->wait(5000), kEventSignaled);
  setter.join();
  event->set();
  EXPECT_TRUE(event->reset());
  EXPECT_EQ(event->wait(0), kEventTimeout);
  delete event;
}

TEST(CriticalSectionTest, RecursiveEntryNeedsTwoLeaves) {
  CriticalSectionPosix* cs = CriticalSectionPosix::create();
  cs->enter();
  cs->enter();
  cs->leave();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    CriticalSectionScoped scoped(cs);
    entered = true;
  });
  // The other thread cannot get in while one entry is still held.
  for (int i = 0; i < 50 && !entered; ++i) std::this_thread::yield();
  EXPECT_FALSE(entered);
  cs->leave();
  other.join();
  EXPECT_TRUE(entered);
  delete cs;
}

}  // namespace
}  // namespace qzqu
