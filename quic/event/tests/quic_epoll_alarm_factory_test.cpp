#include "quic/event/quic_epoll_alarm_factory.h"

#include <gtest/gtest.h>

#include "quic/event/quic_epoll_clock.h"
#include "quic/event/quic_epoll_connection_helper.h"

namespace net {
namespace {

class VirtualClockEpollServer : public EpollServer {
 public:
  int64_t NowInUsec() const override { return now_us; }
  int64_t now_us = 1700000000000000;

 protected:
  int epoll_wait_impl(int epfd, struct epoll_event* events, int max_events, int) override {
    ++waits;
    return EpollServer::epoll_wait_impl(epfd, events, max_events, 0);
  }

 public:
  int waits = 0;
};

class Delegate : public QuicAlarm::Delegate {
 public:
  explicit Delegate(std::vector<int64_t>* fired, const QuicClock* clock)
      : fired_(fired), clock_(clock) {}
  void OnAlarm() override {
    fired_->push_back(clock_->ApproximateNow().ToDebuggingValue());
    if (rearm_for.IsInitialized() && alarm) {
      QuicTime t = rearm_for;
      rearm_for = QuicTime::Zero();
      alarm->Set(t);
    }
  }
  QuicTime rearm_for = QuicTime::Zero();
  QuicAlarm* alarm = nullptr;

 private:
  std::vector<int64_t>* fired_;
  const QuicClock* clock_;
};

QuicTime At(int64_t us) { return QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(us); }

TEST(QuicEpollAlarmTest, FiresOnTheLoopAndReArmsFromTheDelegate) {
  VirtualClockEpollServer loop;
  QuicEpollClock clock(&loop);
  QuicEpollAlarmFactory factory(&loop);
  std::vector<int64_t> fired;
  auto* delegate = new Delegate(&fired, &clock);
  std::unique_ptr<QuicAlarm> alarm(factory.CreateAlarm(delegate));
  delegate->alarm = alarm.get();

  alarm->Set(At(loop.now_us - 10));  // in the past: fires next iteration
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired, std::vector<int64_t>{loop.now_us});
  EXPECT_FALSE(alarm->IsSet());
  alarm->Cancel();  // just fired: nothing to do

  delegate->rearm_for = At(loop.now_us + 500);
  alarm->Set(At(loop.now_us + 100));
  loop.now_us += 100;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_TRUE(alarm->IsSet());
  EXPECT_EQ(alarm->deadline(), At(loop.now_us + 400));
  loop.now_us += 399;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired.size(), 2u);
  loop.now_us += 1;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired.size(), 3u);

  // Update moves a set alarm; cancel keeps it from firing.
  alarm->Set(At(loop.now_us + 10));
  alarm->Update(At(loop.now_us + 50), QuicTime::Delta::Zero());
  loop.now_us += 20;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired.size(), 3u);
  alarm->Cancel();
  loop.now_us += 100;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired.size(), 3u);
}

TEST(QuicEpollAlarmTest, ArenaPlacementFallsBackToTheHeap) {
  VirtualClockEpollServer loop;
  QuicEpollClock clock(&loop);
  QuicEpollAlarmFactory factory(&loop);
  std::vector<int64_t> fired;
  QuicOneBlockArena<1024> arena;
  QuicArenaScopedPtr<QuicAlarm> in_arena = factory.CreateAlarm(
      QuicArenaScopedPtr<QuicAlarm::Delegate>(new Delegate(&fired, &clock)), &arena);
  EXPECT_TRUE(in_arena.is_from_arena());
  std::vector<QuicArenaScopedPtr<QuicAlarm>> more;
  while (arena.used() + 64 < 1024) {
    more.push_back(factory.CreateAlarm(
        QuicArenaScopedPtr<QuicAlarm::Delegate>(new Delegate(&fired, &clock)), &arena));
  }
  QuicArenaScopedPtr<QuicAlarm> heap = factory.CreateAlarm(
      QuicArenaScopedPtr<QuicAlarm::Delegate>(new Delegate(&fired, &clock)), &arena);
  EXPECT_FALSE(heap.is_from_arena());
  heap->Set(At(loop.now_us));
  in_arena->Set(At(loop.now_us));
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired.size(), 2u);
  QuicArenaScopedPtr<QuicAlarm> no_arena = factory.CreateAlarm(
      QuicArenaScopedPtr<QuicAlarm::Delegate>(new Delegate(&fired, &clock)), nullptr);
  EXPECT_FALSE(no_arena.is_from_arena());
  // A set alarm destroyed before firing leaves the loop.
  no_arena->Set(At(loop.now_us + 5));
  no_arena.reset();
  loop.now_us += 10;
  loop.WaitForEventsAndExecuteCallbacks();
  EXPECT_EQ(fired.size(), 2u);
}

TEST(QuicEpollClockTest, ApproximateTimeIsFrozenForOneIteration) {
  VirtualClockEpollServer loop;
  QuicEpollClock clock(&loop);
  EXPECT_EQ(clock.ApproximateNow(), clock.Now()) << "outside an iteration";
  std::vector<std::pair<int64_t, int64_t>> seen;
  class Probe : public QuicAlarm::Delegate {
   public:
    Probe(VirtualClockEpollServer* loop, QuicEpollClock* clock,
          std::vector<std::pair<int64_t, int64_t>>* seen)
        : loop_(loop), clock_(clock), seen_(seen) {}
    void OnAlarm() override {
      int64_t a1 = clock_->ApproximateNow().ToDebuggingValue();
      loop_->now_us += 7;
      int64_t a2 = clock_->ApproximateNow().ToDebuggingValue();
      seen_->push_back({a1, a2});
      seen_->push_back({clock_->Now().ToDebuggingValue(),
                        static_cast<int64_t>(clock_->WallNow().ToUNIXMicroseconds())});
    }

   private:
    VirtualClockEpollServer* loop_;
    QuicEpollClock* clock_;
    std::vector<std::pair<int64_t, int64_t>>* seen_;
  };
  QuicEpollAlarmFactory factory(&loop);
  std::unique_ptr<QuicAlarm> alarm(factory.CreateAlarm(new Probe(&loop, &clock, &seen)));
  const int64_t start = loop.now_us;
  alarm->Set(At(start));
  loop.WaitForEventsAndExecuteCallbacks();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, start);
  EXPECT_EQ(seen[0].second, start);
  EXPECT_EQ(seen[1].first, start + 7) << "Now reads the clock";
  EXPECT_EQ(seen[1].second, start) << "wall time is the approximate time";
  EXPECT_EQ(
      clock.ConvertWallTimeToQuicTime(QuicWallTime::FromUNIXMicroseconds(42)).ToDebuggingValue(),
      42);
}

class App : public ApplicationBuffAllocatorInterface {
 public:
  char* Allocate(size_t size, bool) override { return new char[size]; }
  void Release(char* buffer) override { delete[] buffer; }
};

TEST(QuicEpollConnectionHelperTest, AllocatorChoice) {
  EpollServer loop;
  App app;
  QuicEpollConnectionHelper simple(&loop, QuicAllocator::SIMPLE);
  QuicEpollConnectionHelper second(&loop, QuicAllocator::SECOND_SIMPLE);
  QuicEpollConnectionHelper application(&loop, QuicAllocator::APPLICATION, &app);
  QuicEpollConnectionHelper missing(&loop, QuicAllocator::APPLICATION);
  EXPECT_NE(simple.GetBufferAllocator(), nullptr);
  EXPECT_NE(second.GetBufferAllocator(), nullptr);
  auto* delegating = dynamic_cast<DelegateAllocator*>(application.GetBufferAllocator());
  ASSERT_NE(delegating, nullptr);
  EXPECT_EQ(delegating->app_allocator(), &app);
  EXPECT_EQ(dynamic_cast<DelegateAllocator*>(missing.GetBufferAllocator()), nullptr);
  EXPECT_EQ(simple.GetRandomGenerator(), QuicRandom::GetInstance());
  EXPECT_NE(simple.GetClock(), nullptr);
}

}  // namespace
}  // namespace net
