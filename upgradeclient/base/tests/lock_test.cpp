/*
 * Drives the event, the condition and the lock with real threads and a monotonic clock. Elapsed
 * times show whether a wait slept or was woken, and a wait of 0 ms probes whether the event's flag
 * is still set. Threads are joined before the final checks, so plain variables can carry their
 * results.
 */
#include "upgradeclient/base/lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace rodezi_tekl {
namespace comm_base {
namespace {

using Clock = std::chrono::steady_clock;

TEST(CEventTest, SetThenWaitReturnsAtOnceAndClears) {
  std::unique_ptr<CEvent> event(CEvent::create());
  ASSERT_NE(event, nullptr);
  event->set();
  EXPECT_EQ(event->wait(CEvent::kInfinite), CEvent::kSignalled);
  auto start = Clock::now();
  // The infinite wait consumed the flag, so this one has to sleep its full 30 ms.
  EXPECT_EQ(event->wait(30), CEvent::kTimedOut);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
  event->set();
  event->reset();
  EXPECT_EQ(event->wait(0), CEvent::kTimedOut);
}

TEST(CEventTest, SetFromAnotherThreadWakesAWaiter) {
  std::unique_ptr<CEvent> event(CEvent::create());
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    event->set();
  });
  EXPECT_EQ(event->wait(60000), CEvent::kSignalled);
  setter.join();
  EXPECT_EQ(event->wait(0), CEvent::kTimedOut) << "the wait cleared the flag";
}

TEST(CEventTest, OneSetReleasesEveryWaiter) {
  std::unique_ptr<CEvent> event(CEvent::create());
  int results[2] = {-1, -1};
  std::thread waiters[2];
  // The index is captured by value because the loop moves on while the thread runs; each thread
  // writes only its own element.
  for (int i = 0; i < 2; ++i) waiters[i] = std::thread([&, i] { results[i] = event->wait(5000); });
  // Both are waiting well before this; the first one back clears the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto start = Clock::now();
  event->set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(results[0], CEvent::kSignalled);
  EXPECT_EQ(results[1], CEvent::kSignalled);
  // A waiter that missed the set would return about 4,700 ms after it (5,000 less the 300 slept),
  // which is over this limit.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
  EXPECT_EQ(event->wait(0), CEvent::kTimedOut) << "the flag is clear after";
}

TEST(CConditionTest, TimesOutAndWakes) {
  CLock lock;
  CCondition condition(lock);
  lock.lock();
  EXPECT_FALSE(condition.wait_time(10));
  bool ready = false;
  std::thread notifier([&] {
    // Blocks until wait_time gives the lock up, so the notification cannot come before the main
    // thread waits.
    lock.lock();
    ready = true;
    condition.notify();
    lock.unlock();
  });
  bool woke = true;
  while (!ready && woke) woke = condition.wait_time(60000);
  lock.unlock();
  notifier.join();
  EXPECT_TRUE(ready);
  EXPECT_TRUE(woke);
}

TEST(CLockTest, IsRecursive) {
  CLock lock;
  lock.lock();
  lock.lock();
  lock.unlock();
  lock.unlock();
  bool taken = false;
  // Needs a second thread: the owner could take a recursive lock again even with one unlock
  // missing.
  std::thread other([&] {
    lock.lock();
    taken = true;
    lock.unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace comm_base
}  // namespace rodezi_tekl
