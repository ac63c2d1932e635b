#include "upgradeclient/base/timer_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rodezi_tekl {
namespace comm_base {
namespace {

struct FakeClock {
  uint64_t now = 1000000;
};

class Recorder : public CTimerEntry {
 public:
  Recorder(CTimerManager* wheel, std::vector<std::string>* log, std::string name, FakeClock* clock)
      : CTimerEntry(wheel), log_(log), name_(std::move(name)), clock_(clock) {}
  void timer_callback() override { log_->push_back(name_ + "@" + std::to_string(clock_->now)); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  FakeClock* clock_;
};

class TimerManagerTest : public ::testing::Test {
 protected:
  TimerManagerTest() : wheel_(100, [this] { return clock_.now; }) {}
  // Moves the clock in steps of the timer thread's period, advancing the wheel after each.
  void Advance(uint64_t ms, uint64_t step = 200) {
    for (uint64_t done = 0; done < ms;) {
      uint64_t d = std::min(step, ms - done);
      clock_.now += d;
      done += d;
      wheel_.detect_timer_wheel();
    }
  }
  int AddRecorder(const std::string& name, ETimerType type, uint32_t interval) {
    recorders_.push_back(std::make_unique<Recorder>(&wheel_, &log_, name, &clock_));
    EXPECT_TRUE(recorders_.back()->reserve_timer_node(type));
    int id = recorders_.back()->node_id();
    EXPECT_TRUE(wheel_.add_timer(id, interval));
    return id;
  }
  FakeClock clock_;
  CTimerManager wheel_;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<Recorder>> recorders_;
};

TEST_F(TimerManagerTest, IntervalsChooseTheirLevel) {
  struct Case {
    uint32_t interval;
    int level;
    int slot;
  };
  const Case cases[] = {{0, 1, 0},      {9, 1, 0},        {10, 1, 1},        {2559, 1, 255},
                        {2560, 2, 0},   {5119, 2, 0},     {5120, 2, 1},      {163839, 2, 62},
                        {163840, 3, 0}, {10485760, 4, 0}, {671088640, 5, 0}, {4000000000u, 5, 4}};
  for (const Case& c : cases) {
    int id = AddRecorder("t", kTimerOnce, c.interval);
    EXPECT_EQ(wheel_.level_of(id), c.level) << c.interval;
    EXPECT_EQ(wheel_.slot_of(id), c.slot) << c.interval;
    wheel_.remove_timer(id);
  }
}

TEST_F(TimerManagerTest, TimersFireAtTheirTickAndNotBefore) {
  AddRecorder("a", kTimerOnce, 2559);
  AddRecorder("b", kTimerOnce, 2560);
  AddRecorder("c", kTimerOnce, 163840);
  Advance(2550, 10);
  EXPECT_TRUE(log_.empty());
  Advance(10, 10);
  EXPECT_EQ(log_, (std::vector<std::string>{"a@1002560", "b@1002560"}));
  log_.clear();
  Advance(163840 - 2560 - 10, 10);
  EXPECT_TRUE(log_.empty());
  Advance(10, 10);
  EXPECT_EQ(log_, (std::vector<std::string>{"c@1163840"}));
}

TEST_F(TimerManagerTest, PeriodicTimerIsReArmedFromTheEndOfItsCallback) {
  AddRecorder("p", kTimerPeriodic, 1000);
  Advance(3600);
  // Advanced every 200 ms: each firing comes at the first advance that passes the tick after
  // its expiry, and the next expiry counts from that callback.
  EXPECT_EQ(log_, (std::vector<std::string>{"p@1001200", "p@1002400", "p@1003600"}));
}

// A callback that takes time; the wheel's clock moves while it runs.
class SlowEntry : public CTimerEntry {
 public:
  SlowEntry(CTimerManager* wheel, FakeClock* clock, uint64_t busy_ms)
      : CTimerEntry(wheel), clock_(clock), busy_ms_(busy_ms) {}
  void timer_callback() override {
    starts.push_back(clock_->now);
    clock_->now += busy_ms_;
    ends.push_back(clock_->now);
  }
  std::vector<uint64_t> starts, ends;

 private:
  FakeClock* clock_;
  uint64_t busy_ms_;
};

TEST_F(TimerManagerTest, APeriodicTimerFiresNoEarlierThanItsIntervalAfterItsLastCallbackEnded) {
  struct Case {
    uint32_t interval;
    uint64_t step;  // how often the wheel is advanced
    uint64_t busy;  // how long each callback runs
  };
  const Case cases[] = {{1000, 200, 0}, {1000, 100, 150}, {250, 250, 0}, {300, 30, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval) + "/" + std::to_string(c.step) + "/" +
                 std::to_string(c.busy));
    CTimerManager wheel(100, [this] { return clock_.now; });
    SlowEntry entry(&wheel, &clock_, c.busy);
    ASSERT_TRUE(entry.reserve_timer_node(kTimerPeriodic));
    ASSERT_TRUE(wheel.add_timer(entry.node_id(), c.interval));
    for (int i = 0; i < 200; ++i) {
      clock_.now += c.step;
      wheel.detect_timer_wheel();
    }
    ASSERT_GE(entry.starts.size(), 3u);
    for (size_t i = 1; i < entry.starts.size(); ++i) {
      EXPECT_GE(entry.starts[i], entry.ends[i - 1] + c.interval) << i;
      // Late by at most one advance period and the tick the expiry falls in.
      EXPECT_LE(entry.starts[i], entry.ends[i - 1] + c.interval + c.step + 10) << i;
    }
  }
}

TEST_F(TimerManagerTest, ZeroIntervalFiresAtEveryAdvance) {
  AddRecorder("z", kTimerPeriodic, 0);
  wheel_.detect_timer_wheel();
  EXPECT_TRUE(log_.empty()) << "no tick has passed";
  Advance(10);
  Advance(200);
  EXPECT_EQ(log_, (std::vector<std::string>{"z@1000010", "z@1000210"}));
}

TEST_F(TimerManagerTest, SameTickFiresInPlacementOrder) {
  AddRecorder("first", kTimerOnce, 500);
  AddRecorder("second", kTimerOnce, 505);
  AddRecorder("early", kTimerOnce, 100);
  Advance(1000, 1000);
  EXPECT_EQ(log_, (std::vector<std::string>{"early@1001000", "first@1001000", "second@1001000"}));
}

TEST_F(TimerManagerTest, NodesRunOutAndAreFreedByRemove) {
  std::vector<int> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(AddRecorder("n", kTimerOnce, 50));
  Recorder extra(&wheel_, &log_, "x", &clock_);
  EXPECT_FALSE(extra.reserve_timer_node(kTimerOnce));
  EXPECT_EQ(wheel_.reserve_timer_node(&extra, kTimerOnce), -1);
  EXPECT_TRUE(wheel_.remove_timer(ids[42]));
  EXPECT_EQ(wheel_.reserve_timer_node(&extra, kTimerOnce), 42);
  EXPECT_FALSE(wheel_.add_timer(-1, 10));
  EXPECT_FALSE(wheel_.add_timer(100, 10));
  EXPECT_FALSE(wheel_.remove_timer(100));
  Advance(200);
  EXPECT_EQ(log_.size(), 99u) << "the removed timer does not fire";
}

// What a stop and a restart of the timer thread do when its loop applied the
// stop's remove: the timer is armed again and stays periodic.
TEST_F(TimerManagerTest, ARemovedPeriodicTimerArmedAgainKeepsFiring) {
  int id = AddRecorder("r", kTimerPeriodic, 200);
  Advance(400);
  ASSERT_EQ(log_.size(), 1u);
  ASSERT_TRUE(wheel_.remove_timer(id));
  Advance(400);
  EXPECT_EQ(log_.size(), 1u) << "a removed timer does not fire";
  ASSERT_TRUE(wheel_.add_timer(id, 200));
  log_.clear();
  Advance(1000);
  // Due 200 ms after each callback, it is found at every other advance of 200 ms.
  EXPECT_EQ(log_, (std::vector<std::string>{"r@1001200", "r@1001600"}))
      << "keeps firing, not once only";
  Recorder other(&wheel_, &log_, "o", &clock_);
  EXPECT_TRUE(other.reserve_timer_node(kTimerOnce));
  EXPECT_NE(other.node_id(), id) << "an armed node is not handed out again";
}

// The timer thread's restart after a stop of any length: the wheel has not moved while the
// thread was stopped, and the stop's remove may or may not have been applied. The timer armed
// again counts from now: it neither fires in the catch-up before its period is over nor
// misses a period after it.
TEST_F(TimerManagerTest, ATimerArmedAgainAfterALongStopFiresEveryPeriodFromNow) {
  struct Case {
    uint64_t stopped_ms;
    bool remove_applied;
  };
  const Case cases[] = {{250, true},      {250, false},      {3000, true},
                        {3000, false},    {600000, true},    {600000, false},
                        {7200000, true},  {7200000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stopped_ms) + (c.remove_applied ? " removed" : " kept"));
    recorders_.clear();
    log_.clear();
    CTimerManager wheel(100, [this] { return clock_.now; });
    Recorder timer(&wheel, &log_, "t", &clock_);
    ASSERT_TRUE(timer.reserve_timer_node(kTimerPeriodic));
    ASSERT_TRUE(wheel.add_timer(timer.node_id(), 20));
    const auto advance = [&](uint64_t ms) {
      clock_.now += ms;
      wheel.detect_timer_wheel();
    };
    for (int i = 0; i < 3; ++i) advance(200);
    ASSERT_EQ(log_.size(), 3u);
    if (c.remove_applied) ASSERT_TRUE(wheel.remove_timer(timer.node_id()));
    clock_.now += c.stopped_ms;
    log_.clear();
    ASSERT_TRUE(wheel.add_timer(timer.node_id(), 20));
    const uint64_t armed = clock_.now;
    advance(10);
    EXPECT_TRUE(log_.empty()) << "fired " << clock_.now - armed << " ms after being armed";
    // Its expiry falls on a tick's end, which the wheel reaches one tick later.
    advance(10);
    EXPECT_TRUE(log_.empty());
    advance(10);
    EXPECT_EQ(log_, std::vector<std::string>{"t@" + std::to_string(armed + 30)});
    for (int i = 0; i < 5; ++i) advance(200);
    EXPECT_EQ(log_.size(), 6u) << "once per check of the timer thread";
  }
}

TEST_F(TimerManagerTest, ArmingAnArmedNodeMovesIt) {
  int id = AddRecorder("m", kTimerOnce, 100);
  ASSERT_TRUE(wheel_.add_timer(id, 300));
  Advance(200);
  EXPECT_TRUE(log_.empty());
  Advance(200);
  EXPECT_EQ(log_, (std::vector<std::string>{"m@1000400"}));
}

TEST_F(TimerManagerTest, LongIntervalsCascadeDownWithoutDrift) {
  AddRecorder("hour", kTimerOnce, 3600000);
  Advance(3600000 - 10, 5000);
  EXPECT_TRUE(log_.empty());
  Advance(20, 10);
  EXPECT_EQ(log_, (std::vector<std::string>{"hour@4600010"}));
}

}  // namespace
}  // namespace comm_base
}  // namespace rodezi_tekl
