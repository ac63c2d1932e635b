#pragma once
// The clock of the connection's four timers (connect, read, write, heartbeat).
// It runs with the steady clock; tests move it forward so that the 15 s and
// 10 s time-outs pass at once. Timers waiting on it re-check it often while a
// test has advanced it, so a jump is seen without real waiting.
#include <chrono>

namespace qemedia::net {

struct QeClock {
  using duration = std::chrono::steady_clock::duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<QeClock>;
  static constexpr bool is_steady = true;

  static time_point now();
  // Tests: moves the clock forward for the whole process.
  static void advance(duration step);
  // True once advance() was called: timers then poll instead of sleeping their full wait.
  static bool advanced();
};

}  // namespace qemedia::net
