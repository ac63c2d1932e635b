#pragma once
// The effect library's two millisecond clocks.

namespace qzar {

// Time of day: seconds * 1000 + microseconds / 1000. Every stage cost uses it.
double get_timestamp();

// The system clock's microseconds / 1000: the frame statistics' clock.
double get_timestamp_milliseconds();

}  // namespace qzar
