#pragma once
// The clock of the real-time base library: monotonic time for delays and intervals, wall time
// for stamps. Both go through one process-wide clock so that tests can replace it; without a
// replacement they read the system's clocks.
#include <chrono>
#include <cstdint>

namespace rtc {

// Microseconds; what delays and repeating tasks are measured in.
using TimeDelta = std::chrono::microseconds;

class ClockInterface {
 public:
  virtual ~ClockInterface() = default;
  // Monotonic; only differences matter.
  virtual int64_t TimeNanos() const = 0;
  // Microseconds since the epoch.
  virtual int64_t TimeUTCMicros() const = 0;
};

// Installs `clock` (not owned; null goes back to the system's clocks) and returns the previous
// one, so that scopes nest.
ClockInterface* SetClockForTesting(ClockInterface* clock);
ClockInterface* GetClockForTesting();

int64_t TimeNanos();
int64_t TimeMicros();
int64_t TimeMillis();
int64_t TimeUTCMicros();
int64_t TimeUTCMillis();

}  // namespace rtc
