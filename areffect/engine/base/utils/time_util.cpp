/*
 * Turns the installed clock's microseconds into engine milliseconds counted from a base, and
 * derives the frame deltas from successive readings. get_time_delta takes a reading through
 * get_time_native, stores the raw delta in an eight-slot ring, then publishes smoothed and
 * rate-scaled values in the static fields. Replacing the clock drops the base, while the delta
 * state is cleared separately by reset_deltas.
 */
#include "areffect/engine/base/utils/time_util.h"

#include <sys/time.h>

#include <atomic>
#include <cmath>

namespace ae {
namespace {

int64_t wall_clock_us() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

std::atomic<TimeUtil::WallClock> g_clock{&wall_clock_us};

// INT64_MIN until the first reading; a racing second reader keeps the first.
constexpr int64_t kNoBase = INT64_MIN;
std::atomic<int64_t> g_base{kNoBase};

}  // namespace

void TimeUtil::set_wall_clock(WallClock clock) {
  g_clock.store(clock != nullptr ? clock : &wall_clock_us);
  g_base.store(kNoBase);
}

uint32_t TimeUtil::get_time_native() {
  const int64_t us = g_clock.load()();
  // Seconds × 1000 + microseconds / 1000, as the wall clock's two fields give.
  const int64_t sec = us / 1000000;
  const int64_t rem = us % 1000000;
  // 1500250 us gives 1 * 1000 + 500250 / 1000 = 1500 ms.
  _s_day_time = sec * 1000 + rem / 1000;
  int64_t base = g_base.load();
  if (base == kNoBase) {
    int64_t expected = kNoBase;
    if (g_base.compare_exchange_strong(expected, _s_day_time)) {
      base = _s_day_time;
    } else {
      // The failed exchange left the winner's base in expected.
      base = expected;
    }
  }
  // Unsigned subtraction is modulo 2^32, so the low halves are enough for the elapsed time.
  return static_cast<uint32_t>(_s_day_time) - static_cast<uint32_t>(base);
}

uint32_t TimeUtil::get_time_delta() {
  uint32_t dt = 0;
  if (!_s_first_update) {
    const uint32_t now = get_time_native();
    _s_last_time = _s_current_time = _s_begin_time = now;
    _s_first_update = true;
    dt = _s_dt_true;
  } else {
    _s_last_time = _s_current_time;
    _s_current_time = get_time_native();
    dt = _s_current_time - _s_last_time;
    _s_use_time_stable += dt;
    _s_use_time += static_cast<double>(static_cast<float>(dt) * _s_time_rate);
  }
  _s_times[_s_pos & 7] = dt;
  _s_pos += 1;
  uint32_t sum = 0;
  for (uint32_t t : _s_times) sum += t;
  // With a factor of 128, eight deltas of 16 give 128 * 128 >> 10 = 16; the cap is 100 because
  // 0x19000 >> 10 is 100.
  const uint32_t p = sum * _s_time_arg;
  _s_dt_stable = p < 0x19000u ? p >> 10 : 100;
  _s_dt = static_cast<uint32_t>(std::trunc(_s_time_rate * static_cast<float>(_s_dt_stable)));
  _s_dtfloat = static_cast<float>(_s_dt) * 0.001f;
  _s_dt_true = static_cast<uint32_t>(std::trunc(static_cast<float>(dt) * _s_time_rate));
  _s_dtfloat_true = static_cast<float>(_s_dt_true) * 0.001f;
  _s_dt_float_stable = static_cast<float>(_s_dt_stable) * 0.001f;
  return _s_dt;
}

void TimeUtil::reset_deltas() {
  _s_last_time = _s_current_time = _s_begin_time = 0;
  for (uint32_t& t : _s_times) t = 0;
  _s_pos = 0;
  _s_dt = _s_dt_stable = _s_dt_true = 0;
  _s_dtfloat = _s_dt_float_stable = _s_dtfloat_true = 0;
  _s_use_time = 0;
  _s_use_time_stable = 0;
  _s_first_update = false;
}

}  // namespace ae
