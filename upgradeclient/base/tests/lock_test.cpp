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

TEST(CConditionTest, TimesOutAndWakes) {
  CLock lock;
  CCondition condition(lock);
  lock.lock();
  EXPECT_FALSE(condition.wait_time(10));
  bool ready = false;
  std::thread notifier([&] {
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
