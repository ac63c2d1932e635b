#pragma once

#include <cstdint>
#include <vector>

#include "areffect/engine/base/utils/singleton.h"
#include "areffect/engine/bridge/map_data.h"

// One-shot millisecond timers on the engine clock. A timer fires from
// TimerManager::check_timers once its running time (paused spans excluded)
// reaches its interval, and is deleted by the following check. No locks:
// timers belong to the engine's update thread.
namespace ae {

using TimerCallback = void (*)(uint32_t timer_id, MapData& addition_info);

class SimpleTimer {
 public:
  SimpleTimer() = default;
  SimpleTimer(int64_t interval_ms, TimerCallback callback);

  bool is_started() const { return started_; }
  bool is_stopped() const { return !started_; }
  bool is_paused() const { return paused_; }
  bool is_active() const { return started_ && !paused_; }
  bool is_invalidated() const { return invalidated_; }
  int32_t get_timer_id() const { return id_; }

  void start();  // nothing when already started
  void stop();
  void pause();
  void resume();  // moves the start forward by the paused span
  void reset();   // restarts the measured time; started unchanged
  // Deleted by the next check without firing.
  void invalidate();
  // 0 when not started; up to the pause while paused.
  uint64_t get_ticks() const;
  // Fires once the ticks reach the interval (never for a NaN interval), then
  // invalidates itself; a timer without callback never fires.
  void tick();
  void set_addition_info_data(const MapData& data);
  float interval() const { return interval_; }

 private:
  uint64_t start_ticks_ = 0;
  uint64_t pause_ticks_ = 0;
  float interval_ = 0;
  bool started_ = false;
  bool paused_ = false;
  bool invalidated_ = false;
  TimerCallback callback_ = nullptr;
  int32_t id_ = -1;
  MapData addition_info_;
};

class TimerManager {
 public:
  static TimerManager* get_instance() { return Singleton<TimerManager>::get_instance(); }

  TimerManager() = default;
  virtual ~TimerManager();
  TimerManager(const TimerManager&) = delete;
  TimerManager& operator=(const TimerManager&) = delete;

  // A new timer, not started, owned by the manager.
  SimpleTimer* get_timer(int64_t interval_ms, TimerCallback callback);
  // The first timer with that id, or null.
  SimpleTimer* timer_of_id(int32_t id) const;
  void freeze_timers();
  void resume_timers();
  // Fires due timers and deletes those invalidated before this call. Timers
  // made by a callback are visited in the same walk.
  void check_timers();

  size_t timer_count() const { return timers_.size(); }

 private:
  std::vector<SimpleTimer*> timers_;
  std::vector<SimpleTimer*> frozen_;
};

}  // namespace ae
