#pragma once
// The running threads, as the virtual clock sees them (internal to this library).
#include <cstdint>
#include <optional>

namespace rtc::internal {

// Wakes every thread so that it looks at the clock again.
void WakeAllThreads();
// True when no thread runs a task or has one ready.
bool AllThreadsIdle();
// Monotonic nanoseconds of the earliest delayed task of any thread.
std::optional<int64_t> EarliestDelayedTask();

}  // namespace rtc::internal
