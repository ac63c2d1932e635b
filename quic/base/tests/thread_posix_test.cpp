#include "quic/base/thread_posix.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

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

// What the thread's calls saw of their own scheduling: the first call's, and the latest.
struct Scheduling {
  std::atomic<int> calls{0};
  std::atomic<int> first_policy{-1}, first_priority{-1};
  std::atomic<int> latest_policy{-1}, latest_priority{-1};
};

bool RecordScheduling(void* obj) {
  auto* seen = static_cast<Scheduling*>(obj);
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  if (seen->calls == 0) {
    seen->first_policy = policy;
    seen->first_priority = param.sched_priority;
  }
  seen->latest_policy = policy;
  seen->latest_priority = param.sched_priority;
  ++seen->calls;
  return true;
}

// Whether this process may put a thread under the round-robin policy.
bool MayUseRoundRobin() {
  bool allowed = false;
  std::thread probe([&] {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
  });
  probe.join();
  return allowed;
}

TEST(ThreadPosixTest, StartedThreadsRunAtTheirRoundRobinPriority) {
  // Where the system grants the round-robin policy, start gives the running thread its
  // priority; where it refuses it for want of the right, start still succeeds and the thread
  // keeps the default scheduling.
  const bool allowed = MayUseRoundRobin();
  const int lowest = sched_get_priority_min(SCHED_RR);
  const int highest = sched_get_priority_max(SCHED_RR);
  const struct {
    ThreadPriority priority;
    int expected;
  } cases[] = {{kLowPriority, lowest + 1},
               {kNormalPriority, (lowest + highest) / 2},
               {kHighPriority, highest - 3},
               {kHighestPriority, highest - 2},
               {kRealtimePriority, highest - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priority);
    Scheduling seen;
    ThreadPosix thread(&RecordScheduling, &seen, c.priority, "scheduled");
    ASSERT_EQ(thread.construct(), 0);
    int32_t id = 0;
    EXPECT_TRUE(thread.start(id));
    // A call that began after start had applied the priority.
    const int after_start = seen.calls;
    while (seen.calls < after_start + 2) std::this_thread::yield();
    EXPECT_TRUE(thread.stop());
    if (allowed) {
      EXPECT_EQ(seen.latest_policy, SCHED_RR);
      EXPECT_EQ(seen.latest_priority, c.expected);
    } else {
      EXPECT_NE(seen.latest_policy, SCHED_RR);
    }
  }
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
  EXPECT_EQ(event->wait(0), kEventTimeout);
  event->set();
  EXPECT_TRUE(event->reset());
  EXPECT_EQ(event->wait(0), kEventTimeout);
  delete event;
}

// A wait sleeps on its condition from the start: it does not spin on the CPU first.
TEST(EventPosixTest, AWaitSleepsRatherThanSpins) {
  EventPosix* event = EventPosix::create();
  ASSERT_NE(event, nullptr);
  for (const int32_t timeout : {20, 50}) {
    SCOPED_TRACE(timeout);
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    EXPECT_EQ(event->wait(timeout), kEventTimeout);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const int64_t cpu_ns =
        (after.tv_sec - before.tv_sec) * 1000000000LL + (after.tv_nsec - before.tv_nsec);
    // A sleeping wait costs the CPU a few microseconds whatever its length.
    EXPECT_LT(cpu_ns, 100000) << "CPU time spent waiting, in ns";
  }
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
