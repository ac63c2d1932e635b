// Clocks of the update client: wall time only where a date is stamped, the monotonic clock
// for every interval, deadline and timer.
#ifndef UPGRADECLIENT_BASE_TIME_UTIL_H_
#define UPGRADECLIENT_BASE_TIME_UTIL_H_

#include <cstdint>

// Wall-clock seconds since 1970.
uint64_t get_current_time_second();
// Wall-clock milliseconds since 1970.
uint64_t get_current_time_millisecond();
// Milliseconds of the monotonic clock, from an arbitrary start.
uint64_t get_monotonic_time_millisecond();

#endif  // UPGRADECLIENT_BASE_TIME_UTIL_H_
