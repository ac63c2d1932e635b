/*
 * Runs one-shot timers that the manager creates, owns and deletes. A caller gets a timer, starts
 * it and lets check_timers poll it; tick compares the elapsed time with the interval, calls back
 * and marks the timer invalidated. The next check deletes it, so a pointer from get_timer must not
 * be used after that.
 */
#include "areffect/engine/base/utils/simple_timer.h"

#include "areffect/engine/base/utils/time_util.h"

namespace ae {

SimpleTimer::SimpleTimer(int64_t interval_ms, TimerCallback callback)
    : interval_(static_cast<float>(interval_ms)),
      callback_(callback),
      id_(TimeUtil::get_unique_id()) {}

void SimpleTimer::start() {
  if (started_) return;
  started_ = true;
  paused_ = false;
  start_ticks_ = TimeUtil::get_time();
}

void SimpleTimer::stop() { started_ = false; }

void SimpleTimer::pause() {
  if (paused_ && !started_) return;
  paused_ = true;
  pause_ticks_ = TimeUtil::get_time();
}

void SimpleTimer::resume() {
  if (!paused_) return;
  paused_ = false;
  // Started at 1000, paused at 1500 and resumed at 1800, the start moves to 1300 and the ticks go
  // on from 500.
  start_ticks_ += static_cast<uint64_t>(TimeUtil::get_time()) - pause_ticks_;
}

void SimpleTimer::reset() {
  paused_ = false;
  start_ticks_ = TimeUtil::get_time();
}

void SimpleTimer::invalidate() {
  started_ = false;
  invalidated_ = true;
}

uint64_t SimpleTimer::get_ticks() const {
  if (!started_) return 0;
  if (paused_) return pause_ticks_ - start_ticks_;
  return static_cast<uint64_t>(TimeUtil::get_time()) - start_ticks_;
}

void SimpleTimer::tick() {
  const float t = static_cast<float>(get_ticks());
  if (t >= interval_ && callback_ != nullptr) {
    callback_(static_cast<uint32_t>(id_), addition_info_);
    invalidated_ = true;
  }
}

void SimpleTimer::set_addition_info_data(const MapData& data) { addition_info_ = data; }

TimerManager::~TimerManager() {
  for (SimpleTimer* t : timers_) delete t;
}

SimpleTimer* TimerManager::get_timer(int64_t interval_ms, TimerCallback callback) {
  auto* timer = new SimpleTimer(interval_ms, callback);
  timers_.push_back(timer);
  return timer;
}

SimpleTimer* TimerManager::timer_of_id(int32_t id) const {
  for (SimpleTimer* t : timers_) {
    if (t->get_timer_id() == id) return t;
  }
  return nullptr;
}

void TimerManager::freeze_timers() {
  for (SimpleTimer* t : timers_) {
    // Timers that were already paused stay out of frozen_, so resume_timers does not wake them.
    if (!t->is_paused()) {
      t->pause();
      frozen_.push_back(t);
    }
  }
}

void TimerManager::resume_timers() {
  for (SimpleTimer* t : frozen_) t->resume();
  frozen_.clear();
}

void TimerManager::check_timers() {
  std::vector<size_t> finished;
  // By index, the length read again each time: a callback may add timers.
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i]->is_invalidated()) {
      finished.push_back(i);
    } else {
      timers_[i]->tick();
    }
  }
  size_t removed = 0;
  for (size_t index : finished) {
    // Each erase shifts the later entries down by one: with 1 and 3 finished, the second is found
    // at 3 - 1 = 2.
    const size_t at = index - removed;
    SimpleTimer* t = timers_[at];
    // A frozen timer that goes must not be resumed later.
    std::erase(frozen_, t);
    delete t;
    timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(at));
    ++removed;
  }
}

}  // namespace ae
