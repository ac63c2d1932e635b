/*
 * Runs the singleton timer thread in real time and watches it through callback counters and the
 * log lines it writes. The fixture builds a fresh instance for each test and collects the log
 * texts. Timers are registered with add_timer and take effect at the next start, so the tests
 * differ mainly in how they order add, start and stop.
 */
#include "upgradeclient/base/timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "upgradeclient/base/debug.h"

namespace upgrade_client {
namespace {

// Log callback; user is the vector given to set_callback, and the text is copied into it.
void Collect(int, const char*, const char* text, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(text);
}

// Polls every 5 ms and returns as soon as the condition holds, so the 10-second limit costs time
// only on failure.
bool WaitFor(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class TimerThreadTest : public ::testing::Test {
 protected:
  // Logging is set up first, so that anything the instance logs from its creation on reaches
  // lines_. TearDown goes the other way round, ending the timer thread while the log still exists.
  void SetUp() override {
    rodezi_tekl::comm_base::CDebug::create(3, nullptr, nullptr, nullptr, false);
    rodezi_tekl::comm_base::CDebug::set_callback(&Collect, &lines_);
    ASSERT_TRUE(CTimerThread::create_instance());
  }
  void TearDown() override {
    CTimerThread::destroy_instance();
    rodezi_tekl::comm_base::CDebug::destroy();
  }
  bool Logged(const std::string& text) {
    for (const auto& line : lines_) {
      if (line == text) return true;
    }
    return false;
  }
  std::vector<std::string> lines_;
};

TEST_F(TimerThreadTest, PeriodicTimerFiresUntilStoppedAndAgainAfterRestart) {
  CTimerThread* thread = CTimerThread::instance();
  EXPECT_EQ(thread->state(), CTimerThread::kInitialised);
  std::atomic<int> fired{0};
  ASSERT_TRUE(thread->add_timer(20, [&] { ++fired; }));
  EXPECT_EQ(thread->timer_count(), 1u);
  ASSERT_TRUE(thread->start());
  EXPECT_TRUE(thread->start()) << "second start only warns";
  EXPECT_TRUE(WaitFor([&] { return fired >= 2; }));
  ASSERT_TRUE(thread->stop());
  EXPECT_TRUE(thread->stop());
  // Read after stop has returned; 250 ms is many times the 20 ms interval, so a timer still
  // running would raise the count.
  int after_stop = fired;
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(fired, after_stop);
  ASSERT_TRUE(thread->start());
  // Two more firings show that the timer is still periodic after the restart, not merely armed
  // once.
  EXPECT_TRUE(WaitFor([&] { return fired >= after_stop + 2; }));
  thread->stop();
  EXPECT_TRUE(Logged("[OTA-Timer]:timer thread has already been started. state:1"));
  EXPECT_TRUE(Logged("[OTA-Timer]:timer thread has already been stopped. state:2"));
  EXPECT_TRUE(Logged("[OTA-Timer]:add timer node 0. interval:20, delay:0"));
  EXPECT_TRUE(Logged("[OTA-Timer]:start timer thread done"));
  EXPECT_TRUE(Logged("[OTA-Timer]:stop timer thread done"));
}

TEST_F(TimerThreadTest, TimerAddedWhileRunningWaitsForARestart) {
  CTimerThread* thread = CTimerThread::instance();
  ASSERT_TRUE(thread->start());
  std::atomic<int> fired{0};
  ASSERT_TRUE(thread->add_timer(10, [&] { ++fired; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(fired, 0);
  // The timer is armed by start, so only this stop and start make it fire.
  thread->stop();
  thread->start();
  EXPECT_TRUE(WaitFor([&] { return fired >= 1; }));
}

TEST_F(TimerThreadTest, TheWheelRunsOutOfNodes) {
  CTimerThread* thread = CTimerThread::instance();
  // The thread is never started here: add_timer itself reserves a node, so call 101 fails.
  for (int i = 0; i < CTimerThread::kNodeCount; ++i) ASSERT_TRUE(thread->add_timer(1000, [] {}));
  EXPECT_FALSE(thread->add_timer(1000, [] {}));
  EXPECT_EQ(thread->timer_count(), 100u);
}

}  // namespace
}  // namespace upgrade_client
