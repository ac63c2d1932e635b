/*
 * Checks the queue's ordering and waiting guarantees by recording or counting what its jobs did.
 * The tests read the results only after dispatch_sync, dispatch_flush or the destructor has waited
 * for the jobs, since the worker writes them.
 */
#include "areffect/render/base/dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(DispatchQueueTest, JobsRunInSubmissionOrderOnTheWorker) {
  ae::dispatch_queue q("ART.GLQueue-test");
  EXPECT_FALSE(q.is_current());
  std::vector<int> order;
  bool current_inside = false;
  for (int i = 0; i < 100; ++i) q.dispatch_async([&order, i] { order.push_back(i); });
  q.dispatch_sync([&] { current_inside = q.is_current(); });
  EXPECT_TRUE(current_inside);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  // Linux keeps at most 15 characters of a thread name besides the terminating null, so the
  // 16-character queue name loses its last letter.
  char name[32] = {};
  q.dispatch_sync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
  EXPECT_STREQ(name, "ART.GLQueue-tes");
}

TEST(DispatchQueueTest, FlushWaitsForEverythingBeforeIt) {
  ae::dispatch_queue q("flush");
  q.dispatch_flush();  // idle queue
  std::atomic<int> ran{0};
  q.dispatch_async([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++ran;
  });
  q.dispatch_async([&] { ++ran; });
  q.dispatch_flush();
  EXPECT_EQ(ran.load(), 2);
}

TEST(DispatchQueueTest, SeveralSubmittersKeepTheirOwnOrder) {
  ae::dispatch_queue q("multi");
  std::mutex m;
  std::vector<std::pair<int, int>> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        q.dispatch_async([&, t, i] {
          std::lock_guard<std::mutex> g(m);
          seen.emplace_back(t, i);
        });
      }
    });
  }
  for (std::thread& th : threads) th.join();
  q.dispatch_flush();
  ASSERT_EQ(seen.size(), 800u);
  // Jobs of different threads may interleave, but within one thread the numbers must rise by one.
  // Starting at -1 makes the first expected value 0.
  int last[4] = {-1, -1, -1, -1};
  for (auto [t, i] : seen) {
    EXPECT_EQ(i, last[t] + 1);
    last[t] = i;
  }
}

TEST(DispatchQueueTest, TheDestructorDrainsPendingJobs) {
  std::atomic<int> ran{0};
  {
    ae::dispatch_queue q("drain");
    // The sleeping job holds up the worker, so the 50 increments are most likely still queued when
    // the destructor starts.
    q.dispatch_async([&] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    for (int i = 0; i < 50; ++i) q.dispatch_async([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
