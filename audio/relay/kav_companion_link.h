#pragma once
// The driver's side of the companion application's service: asks it to play
// a loopback device through to the real output device and waits for the
// answer, at most 30 seconds from when it starts waiting (on the host clock).
#include "platform/coreaudio/core_audio_types.h"

// Statuses: 0 ready, 1 unreachable or no usable answer, 2 no answer in time,
// 5 busy, anything else the companion's failure code.
UInt64 StartKAVAppPlayThroughSync(bool isUISoundsDevice);

constexpr UInt64 kKAVAppPlayThroughTimeoutNanos = 30'000'000'000ull;
