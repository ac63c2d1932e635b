/*
 * Timers sit in a map ordered by due time and then by sequence number, and a second map leads from
 * an id to that key so that cancel can find the entry. Both maps must change together. advance and
 * runUntilIdle work by calling runNext until it finds nothing due within their limit.
 */
#include "platform/engine/testing/virtual_scheduler.h"

#include <algorithm>

namespace engine::testing {

TimerId VirtualScheduler::singleShot(int64_t delayMs, std::function<void()> fn) {
  const TimerId id = nextTimerId();
  // A negative delay counts as 0. Two zero-delay timers started at 1000 get the keys (1000, 0) and
  // (1000, 1) on a fresh scheduler, and run in that order.
  const Key key{now_ + std::max<int64_t>(delayMs, 0), sequence_++, id};
  timers_.emplace(key, Timer{std::move(fn), 0});
  keys_.emplace(id, key);
  return id;
}

TimerId VirtualScheduler::repeating(int64_t intervalMs, std::function<void()> fn) {
  const TimerId id = nextTimerId();
  // A zero interval would spin forever at one instant.
  const int64_t interval = std::max<int64_t>(intervalMs, 1);
  const Key key{now_ + interval, sequence_++, id};
  timers_.emplace(key, Timer{std::move(fn), interval});
  keys_.emplace(id, key);
  return id;
}

void VirtualScheduler::cancel(TimerId id) {
  auto it = keys_.find(id);
  // An unknown id, or a single shot that has already started, is ignored.
  if (it == keys_.end()) return;
  timers_.erase(it->second);
  keys_.erase(it);
}

int64_t VirtualScheduler::nextDue() const {
  return timers_.empty() ? -1 : std::get<0>(timers_.begin()->first);
}

bool VirtualScheduler::runNext(int64_t until) {
  if (timers_.empty()) return false;
  auto it = timers_.begin();
  const auto [due, seq, id] = it->first;
  if (due > until) return false;
  // The clock does not step back for a timer whose due time has already passed.
  now_ = std::max(now_, due);
  Timer timer = std::move(it->second);
  timers_.erase(it);
  keys_.erase(id);
  // The next due time counts from the last one, not from the clock, so repeats do not drift.
  if (timer.interval > 0) {
    // Re-arm first so that the callback may cancel its own timer.
    const Key next{due + timer.interval, sequence_++, id};
    auto fn = timer.fn;
    timers_.emplace(next, Timer{timer.fn, timer.interval});
    keys_.emplace(id, next);
    fn();
  } else {
    timer.fn();
  }
  return true;
}

size_t VirtualScheduler::advance(int64_t ms) {
  const int64_t until = now_ + std::max<int64_t>(ms, 0);
  size_t count = 0;
  while (runNext(until)) ++count;
  // From 1000, advance(250) with a 100 ms repeating timer runs it at 1100 and 1200, returns 2 and
  // leaves the clock at 1250.
  now_ = until;
  return count;
}

size_t VirtualScheduler::runUntilIdle(int64_t limitMs) {
  const int64_t until = now_ + std::max<int64_t>(limitMs, 0);
  size_t count = 0;
  while (runNext(until)) ++count;
  return count;
}

}  // namespace engine::testing
