#pragma once
// A clock for tests: it stands still until the test moves it, and it can jump straight to the
// next task that a thread has waiting, so that a 3-second delay takes no real time. Installed
// for its lifetime; the previous clock comes back when it goes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/rtcbase/time_utils.h"

namespace rtc {

class VirtualClock : public ClockInterface {
 public:
  // Wall time starts at `utcMicros` (14 November 2023, 22:13:20 UTC by default).
  explicit VirtualClock(int64_t utcMicros = 1700000000000000);
  ~VirtualClock() override;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  int64_t TimeNanos() const override;
  int64_t TimeUTCMicros() const override;

  // Moves both clocks forward and wakes every thread.
  void Advance(TimeDelta delta);
  // Moves the wall clock alone, as a machine that slept or was set does.
  void AdvanceWallClock(TimeDelta delta) { utcOffsetMicros_.fetch_add(delta.count()); }
  // Waits (in real time, at most `limit`) until no thread runs a task or has one ready;
  // false when that did not happen in time.
  bool Settle(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Settles, moves the clock to the earliest delayed task of any thread and settles again;
  // false when no thread has a delayed task waiting.
  bool RunToNextDue();
  // Runs due tasks until the clock has moved `delta` (each at its own time), then settles.
  void RunFor(TimeDelta delta);
  // Monotonic microseconds of the earliest delayed task waiting on any thread.
  std::optional<int64_t> NextDue() const;

 private:
  std::atomic<int64_t> nanos_;
  std::atomic<int64_t> utcOffsetMicros_;
  ClockInterface* previous_;
};

}  // namespace rtc
