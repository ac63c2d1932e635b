#pragma once
// A scheduler on a virtual clock for tests: time stands still until the test
// moves it, and then jumps from one due timer to the next, so a 5000 ms
// time-out takes no real time.
#include <cstddef>
#include <map>
#include <tuple>

#include "platform/engine/scheduler.h"

namespace engine::testing {

class VirtualScheduler : public Scheduler {
 public:
  // 2026-01-01T00:00:00Z: a fixed, realistic wall-clock start.
  static constexpr int64_t kDefaultStart = 1767225600000;

  explicit VirtualScheduler(int64_t startMs = kDefaultStart) : now_(startMs) {}

  int64_t now() const override { return now_; }
  TimerId singleShot(int64_t delayMs, std::function<void()> fn) override;
  TimerId repeating(int64_t intervalMs, std::function<void()> fn) override;
  void cancel(TimerId id) override;

  // Runs, in due order, every timer due within the next `ms` (including
  // timers those timers start), then leaves the clock at now + ms. Returns the
  // number of timers run.
  size_t advance(int64_t ms);
  // Runs what is due now (zero-delay posts and what they post) without moving
  // the clock.
  size_t flush() { return advance(0); }
  // Jumps from due timer to due timer until none is left or the clock would
  // pass now + limitMs (repeating timers never run out). The clock stays at
  // the last timer run.
  size_t runUntilIdle(int64_t limitMs = 24LL * 3600 * 1000);

  size_t pendingCount() const { return timers_.size(); }
  // Due time of the earliest timer, or -1 when none is pending.
  int64_t nextDue() const;

 private:
  struct Timer {
    std::function<void()> fn;
    int64_t interval;  // 0 for single shots
  };
  // Keyed by (due, sequence) so equal due times run in order of scheduling.
  using Key = std::tuple<int64_t, uint64_t, TimerId>;
  bool runNext(int64_t until);

  int64_t now_;
  uint64_t sequence_ = 0;
  std::map<Key, Timer> timers_;
  std::map<TimerId, Key> keys_;
};

}  // namespace engine::testing
