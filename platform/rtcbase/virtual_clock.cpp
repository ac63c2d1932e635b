/*
 * Keeps test time in one atomic nanosecond counter and moves it in step with the library's
 * threads. The stepping methods share a cycle: settle, ask for the earliest delayed task, set the
 * counter to its time, wake the threads so that they notice, settle again. Wall time is the
 * counter plus an offset.
 */
#include "platform/rtcbase/virtual_clock.h"

#include <thread>

#include "platform/rtcbase/thread_registry.h"

namespace rtc {

// The counter starts at 1 s, or 1000000 µs, so taking that from the offset makes wall time begin
// exactly at utcMicros. The clock is installed last, once both values are set.
VirtualClock::VirtualClock(int64_t utcMicros)
    : nanos_(1000000000), utcOffsetMicros_(utcMicros - 1000000), previous_(SetClockForTesting(this)) {}

VirtualClock::~VirtualClock() { SetClockForTesting(previous_); }

int64_t VirtualClock::TimeNanos() const { return nanos_.load(); }
int64_t VirtualClock::TimeUTCMicros() const { return nanos_.load() / 1000 + utcOffsetMicros_; }

void VirtualClock::Advance(TimeDelta delta) {
  nanos_.fetch_add(delta.count() * 1000);
  internal::WakeAllThreads();
}

bool VirtualClock::Settle(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // Two idle readings in a row: a task that has just finished may be about to post another.
  int idle = 0;
  while (idle < 2) {
    if (internal::AllThreadsIdle()) {
      ++idle;
    } else {
      idle = 0;
    }
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

std::optional<int64_t> VirtualClock::NextDue() const {
  auto due = internal::EarliestDelayedTask();
  if (!due) return std::nullopt;
  return *due / 1000;
}

bool VirtualClock::RunToNextDue() {
  Settle();
  auto due = internal::EarliestDelayedTask();
  if (!due) return false;
  int64_t now = nanos_.load();
  // An overdue task leaves the clock where it is: monotonic time must not go back.
  if (*due > now) nanos_.store(*due);
  internal::WakeAllThreads();
  Settle();
  return true;
}

void VirtualClock::RunFor(TimeDelta delta) {
  const int64_t end = nanos_.load() + delta.count() * 1000;
  Settle();
  for (;;) {
    auto due = internal::EarliestDelayedTask();
    if (!due || *due > end) break;
    if (*due > nanos_.load()) nanos_.store(*due);
    internal::WakeAllThreads();
    Settle();
  }
  if (end > nanos_.load()) nanos_.store(end);
  internal::WakeAllThreads();
  Settle();
}

}  // namespace rtc
