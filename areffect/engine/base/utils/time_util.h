#pragma once

#include <cstdint>

// The engine clock: milliseconds of the wall clock since the first reading
// of the process, as unsigned 32 bits (it wraps after about 49.7 days), and
// the per-frame deltas its caller updates once a frame. No locks: only the
// first reading's base is set thread-safely; the rest belongs to the engine's
// update thread.
namespace ae {

class TimeUtil {
 public:
  // Microseconds since the epoch; the wall clock unless tests install one.
  using WallClock = int64_t (*)();

  // Installs a clock (null restores the wall clock) and restarts engine time:
  // the next reading becomes the base.
  static void set_wall_clock(WallClock clock);

  static uint32_t get_time_native();
  static uint32_t get_time() { return get_time_native(); }
  // Updates the delta state; returns _s_dt.
  static uint32_t get_time_delta();
  static uint32_t get_time_delta_const() { return _s_dt; }
  static float get_time_delta_constf() { return _s_dtfloat; }
  static uint32_t get_time_delta_const_stable() { return _s_dt_stable; }
  static float get_time_delta_constf_stable() { return _s_dt_float_stable; }
  static uint32_t get_time_true_delta_const() { return _s_dt_true; }
  static float get_time_true_delta_constf() { return _s_dtfloat_true; }
  static int64_t get_use_time() { return static_cast<int64_t>(_s_use_time); }
  static uint32_t get_use_time_stable() { return _s_use_time_stable; }
  // Negative rates count as 0.
  static void set_time_rate(float rate) { _s_time_rate = rate < 0 ? 0 : rate; }
  static int64_t get_daytime() { return _s_day_time; }
  // 10000, 10001, ...
  static int32_t get_unique_id() { return _s_unique_id++; }

  // Puts the delta state back as at load; for tests and engine restarts.
  static void reset_deltas();

  static inline int64_t _s_day_time = 0;
  static inline uint32_t _s_last_time = 0;
  static inline uint32_t _s_current_time = 0;
  static inline uint32_t _s_begin_time = 0;
  static inline uint32_t _s_times[8] = {};
  static inline uint32_t _s_pos = 0;
  static inline uint8_t _s_time_arg = 0;
  static inline float _s_time_rate = 1.0f;
  static inline uint32_t _s_dt = 0;
  static inline uint32_t _s_dt_stable = 0;
  static inline uint32_t _s_dt_true = 0;
  static inline float _s_dtfloat = 0;
  static inline float _s_dt_float_stable = 0;
  static inline float _s_dtfloat_true = 0;
  static inline double _s_use_time = 0;
  static inline uint32_t _s_use_time_stable = 0;
  static inline bool _s_first_update = false;
  static inline int32_t _s_unique_id = 10000;
};

}  // namespace ae
