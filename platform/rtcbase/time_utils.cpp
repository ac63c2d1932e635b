/*
 * Reads time from one process-wide clock pointer: an installed replacement answers, otherwise the
 * system's monotonic and wall clocks do, and the coarser units are integer divisions of those
 * readings.
 */
#include "platform/rtcbase/time_utils.h"

#include <sys/time.h>

#include <atomic>
#include <ctime>

namespace rtc {
namespace {
std::atomic<ClockInterface*> gClock{nullptr};

int64_t systemNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t systemUTCMicros() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}
}  // namespace

ClockInterface* SetClockForTesting(ClockInterface* clock) { return gClock.exchange(clock); }
ClockInterface* GetClockForTesting() { return gClock.load(); }

int64_t TimeNanos() {
  // Loaded once, so the clock tested for null is the one called even if another thread swaps the
  // pointer meanwhile.
  ClockInterface* clock = gClock.load();
  return clock ? clock->TimeNanos() : systemNanos();
}
int64_t TimeMicros() { return TimeNanos() / 1000; }
int64_t TimeMillis() { return TimeNanos() / 1000000; }

int64_t TimeUTCMicros() {
  ClockInterface* clock = gClock.load();
  return clock ? clock->TimeUTCMicros() : systemUTCMicros();
}
int64_t TimeUTCMillis() { return TimeUTCMicros() / 1000; }

}  // namespace rtc
