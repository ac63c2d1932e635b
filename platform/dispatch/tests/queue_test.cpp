#include "platform/dispatch/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>
#include <vector>

namespace dispatch {
namespace {

using std::chrono_literals::operator""ms;

TEST(QueueTest, RunsBlocksInPostOrderBeforeTimersDueNow) {
  VirtualClock clock;
  Queue q("q", &clock);
  std::vector<int> order;
  q.after(0ms, [&] { order.push_back(3); });
  q.async([&] { order.push_back(1); });
  q.async([&] { order.push_back(2); });
  EXPECT_EQ(q.drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QueueTest, VirtualTimersFireAtTheirInstantOnly) {
  VirtualClock clock;
  Queue q("q", &clock);
  std::vector<int64_t> fired;
  q.after(5000ms, [&] { fired.push_back(q.now().count()); });
  q.advance(4999ms);
  EXPECT_TRUE(fired.empty());
  q.advance(1ms);
  EXPECT_EQ(fired, (std::vector<int64_t>{5000}));
}

TEST(QueueTest, RepeatingTimerFiresEveryIntervalUntilCancelled) {
  VirtualClock clock;
  Queue q("q", &clock);
  std::vector<int64_t> ticks;
  TimerId id = q.every(5000ms, [&] { ticks.push_back(q.now().count()); });
  q.advance(15000ms);
  EXPECT_EQ(ticks, (std::vector<int64_t>{5000, 10000, 15000}));
  q.cancel(id);
  q.advance(20000ms);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST(QueueTest, TimerCancelledFromItsOwnBlockStops) {
  VirtualClock clock;
  Queue q("q", &clock);
  int count = 0;
  TimerId id = 0;
  id = q.every(10ms, [&] {
    if (++count == 2) q.cancel(id);
  });
  q.advance(100ms);
  EXPECT_EQ(count, 2);
}

TEST(QueueTest, TimersScheduledByTimersFireWithinOneAdvance) {
  VirtualClock clock;
  Queue q("q", &clock);
  std::vector<int64_t> fired;
  q.after(10ms, [&] {
    fired.push_back(q.now().count());
    q.after(10ms, [&] { fired.push_back(q.now().count()); });
  });
  q.advance(25ms);
  EXPECT_EQ(fired, (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(q.now().count(), 25);
}

TEST(QueueTest, RunUntilWakesOnPostsFromOtherThreads) {
  VirtualClock clock;
  Queue q("q", &clock);
  std::atomic<bool> seen{false};
  std::thread t([&] { q.async([&] { seen = true; }); });
  EXPECT_TRUE(q.runUntil([&] { return seen.load(); }));
  t.join();
  EXPECT_FALSE(q.runUntil([] { return false; }, 20ms));
}

TEST(QueueTest, IsCurrentOnlyInsideItsBlocks) {
  Queue q("q");
  bool inside = false;
  q.async([&] { inside = q.isCurrent(); });
  q.drain();
  EXPECT_TRUE(inside);
  EXPECT_FALSE(q.isCurrent());
}

TEST(QueueTest, SerialQueueRunsOnItsOwnThread) {
  SerialQueue sq("serial");
  std::thread::id runner;
  sq.sync([&] { runner = std::this_thread::get_id(); });
  EXPECT_NE(runner, std::this_thread::get_id());
  std::atomic<int> n{0};
  for (int i = 0; i < 100; ++i) sq.async([&] { ++n; });
  sq.sync([] {});
  EXPECT_EQ(n.load(), 100);
}

// A block run through sync throws to its caller, and the queue goes on with the next one.
TEST(QueueTest, WhatASyncBlockThrowsReachesTheCaller) {
  SerialQueue sq("serial");
  EXPECT_THROW(sq.sync([] { throw std::bad_alloc(); }), std::bad_alloc);
  bool ran = false;
  sq.sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QueueTest, ScopedMainQueueRestoresTheOuterOne) {
  Queue outer("outer"), inner("inner");
  ScopedMainQueue a(outer);
  {
    ScopedMainQueue b(inner);
    EXPECT_EQ(&mainQueue(), &inner);
  }
  EXPECT_EQ(&mainQueue(), &outer);
}

TEST(QueueTest, TheWakeHandlerHearsOfPostsAndTimersUntilRemoved) {
  VirtualClock clock;
  Queue queue("woken", &clock);
  EXPECT_EQ(queue.untilNextTimer(), Millis(-1));
  std::atomic<int> wakes{0};
  queue.setWakeHandler([&] { ++wakes; });
  SerialQueue other("poster");
  other.sync([&] { queue.async([] {}); });
  EXPECT_EQ(wakes, 1) << "woken on the posting thread, before the post returns";
  queue.after(Millis(30), [] {});
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(queue.untilNextTimer(), Millis(30));
  clock.set(Millis(50));
  EXPECT_EQ(queue.untilNextTimer(), Millis(0)) << "overdue";
  EXPECT_EQ(queue.drain(), 2u);
  queue.setWakeHandler(nullptr);
  queue.async([] {});
  EXPECT_EQ(wakes, 2);
}

// A post from another thread may still be waking the queue when its owner,
// having seen the block run, lets the queue go. The owner here spins on the
// queue so that it often runs the block before the post has returned.
TEST(QueueTest, AQueueLetGoRightAfterItsBlockRanIsNotTouchedByThePost) {
  for (int round = 0; round < 2000; ++round) {
    auto queue = std::make_unique<Queue>("short-lived");
    std::atomic<bool> ran{false};
    std::thread poster([&, q = queue.get()] { q->async([&] { ran = true; }); });
    while (!ran) queue->drain();
    queue.reset();
    poster.join();
  }
}

// Sets `ended` when the thread it was first touched on ends.
struct EndOfThread {
  std::promise<void>* ended = nullptr;
  ~EndOfThread() {
    if (ended) ended->set_value();
  }
};
thread_local EndOfThread endOfThread;

// An owner may go with the last block that held it, on the queue's own thread,
// which cannot wait for itself: the blocks posted before still run, and the
// thread ends by itself.
TEST(QueueTest, ASerialQueueLetGoByItsOwnBlockRunsWhatWasPostedAndEnds) {
  std::promise<void> gate, ran, ended;
  auto* sq = new SerialQueue("let go by its block");
  sq->async([opened = gate.get_future().share()] { opened.wait(); });
  sq->async([sq] { delete sq; });
  sq->async([&] {
    endOfThread.ended = &ended;
    ran.set_value();
  });
  gate.set_value();
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// What the exit handlers below post sets this; a drain in the handler shows
// that it reached a live queue.
std::atomic<bool> gRanAtExit{false};

void ranAtExit() { gRanAtExit = true; }

// Ends the process with 3 unless what was posted runs when the queue is drained.
void drainOrFail() {
  mainQueue().drain();
  if (!gRanAtExit) std::_Exit(3);
}

// A thread that posts to the main queue once the process is exiting, as the
// sockets' I/O thread does when a late end of a connection comes in.
std::promise<void>* gExiting = nullptr;
std::promise<void>* gPosted = nullptr;

void startPosterForExit() {
  gExiting = new std::promise<void>;
  gPosted = new std::promise<void>;
  std::thread([exiting = gExiting->get_future()]() mutable {
    exiting.wait();
    mainQueue().async(ranAtExit);
    gPosted->set_value();
  }).detach();
}

struct ExitCase {
  const char* name;
  void (*before)();  // set-up before the exit handler is registered, or null
  void (*atExit)();
};

const ExitCase kExitCases[] = {
    {"a block posted", nullptr,
     [] {
       mainQueue().async(ranAtExit);
       drainOrFail();
     }},
    {"a timer set", nullptr,
     [] {
       mainQueue().after(Millis(0), ranAtExit);
       drainOrFail();
     }},
    {"a block posted from another thread", startPosterForExit,
     [] {
       gExiting->set_value();
       gPosted->get_future().wait();
       drainOrFail();
     }},
};

// Exit handlers run in the reverse order of their registration, so one that
// is registered before the main queue's first use runs after whatever exit
// would do to the queue: the queue and its clock must still be there.
TEST(MainQueueDeathTest, TakesPostsAndTimersWhileTheProcessExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const ExitCase& c : kExitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          if (c.before) c.before();
          std::atexit(c.atExit);
          mainQueue().drain();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace dispatch
