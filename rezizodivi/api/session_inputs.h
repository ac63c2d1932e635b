#pragma once
// What the session reads from outside apart from its configuration: the host's permission text,
// the conference's data, and the paint loop's timing derived from the configured frame rate.
// Readers return nothing and say why instead of throwing, so that a bad text changes nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rezizodivi/api/config_attrs.h"

namespace rodezi {

// {"CanManipulateOthersElement":b,"ShowNickNameWhenIDrawing":b,"ShowNickNameWhenOthersDrawing":b};
// a text that is no object, or lacks one of the three booleans, gives nothing and the reason.
std::optional<PermissionAttr> readPermissionText(std::string_view text, std::string* error);

// The member "ntpDiff" of the conference's JSON data, a signed 32-bit number of milliseconds;
// anything else gives nothing and the reason.
std::optional<int32_t> readConferenceNtpDiff(const char* data, size_t size, std::string* error);

// The loop's default interval, about 60 frames a second.
constexpr int kDefaultPaintIntervalMs = 16;
// The interval a front-rendering session paints at: 1000 / fps rounded half away from zero;
// -1 (the default interval) without front rendering. A rate of 0 or below would divide by zero,
// so it counts as 60 and sets *defaulted.
int configuredPaintInterval(bool isFrontRender, int32_t fps, bool* defaulted);

// The delay of the next tick after one that took tickMs: the interval less the tick, within
// [0, interval].
int64_t nextTickDelay(int interval, int64_t tickMs);

}  // namespace rodezi
