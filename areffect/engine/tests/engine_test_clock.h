#pragma once

#include <atomic>
#include <cstdint>

#include "areffect/engine/base/utils/time_util.h"

// A virtual wall clock for the engine clock. Installing it restarts engine
// time at `start_ms` (the first reading becomes the base); advance it with
// set_ms.
class EngineTestClock {
 public:
  explicit EngineTestClock(int64_t start_ms = 0, int64_t epoch_ms = 1700000000000) {
    now_us_.store((epoch_ms - start_ms) * 1000);
    ae::TimeUtil::set_wall_clock(&now);
    ae::TimeUtil::get_time();  // the base: engine time 0 at epoch - start
    now_us_.store(epoch_ms * 1000);
    base_ms_ = epoch_ms - start_ms;
  }
  ~EngineTestClock() { ae::TimeUtil::set_wall_clock(nullptr); }

  // Engine time in milliseconds.
  void set_ms(int64_t engine_ms) { now_us_.store((base_ms_ + engine_ms) * 1000); }
  void set_us(int64_t engine_us) { now_us_.store(base_ms_ * 1000 + engine_us); }

 private:
  static int64_t now() { return now_us_.load(); }
  static inline std::atomic<int64_t> now_us_{0};
  int64_t base_ms_ = 0;
};
