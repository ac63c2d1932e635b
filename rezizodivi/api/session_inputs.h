#pragma once
// What the session reads from outside apart from its configuration: the host's permission text,
// the conference's data, and the paint loop's timing derived from the configured frame rate.
// Readers return nothing and say why instead of throwing, so that a bad text changes nothing.
#include <algorithm>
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
// The frame rate a front-rendering session paints at; -1 (the default interval) without front
// rendering. A rate of 0 or below would divide by zero, so it counts as 60 and sets *defaulted.
int configuredFrameRate(bool isFrontRender, int32_t fps, bool* defaulted);
// That rate's interval in whole milliseconds, 1000 / fps rounded half away from zero, as the
// session logs it; -1 without front rendering.
int configuredPaintInterval(bool isFrontRender, int32_t fps, bool* defaulted);
// 1000 / fps rounded half away from zero, for a rate above 0.
int paintIntervalForRate(int fps);

// When the paint loop's ticks are due: `ticks` ticks every `micros` microseconds, tick n at
// start + n * micros / ticks. A rounded interval would drift (17 ms paints 58.8 times a second
// where 60 were asked for); the deadlines keep the rate on average.
class PaintSchedule {
 public:
  static PaintSchedule everyMilliseconds(int ms) { return PaintSchedule(int64_t(std::max(ms, 0)) * 1000, 1); }
  static PaintSchedule perSecond(int fps) { return PaintSchedule(1'000'000, std::max(fps, 1)); }

  // The first tick runs at `nowUs`.
  void start(int64_t nowUs);
  // For a tick that ended at `nowUs`: the microseconds until the next one is due, within
  // [0, one period]. A tick that ended more than a period after the next one was due starts
  // the schedule again from now, so a slow frame is not followed by a burst that catches up.
  int64_t nextDelay(int64_t nowUs);
  // The period rounded up to whole microseconds.
  int64_t periodMicros() const { return (micros_ + ticks_ - 1) / ticks_; }

 private:
  PaintSchedule(int64_t micros, int64_t ticks) : micros_(micros), ticks_(ticks) {}
  int64_t due(int64_t n) const { return startUs_ + n * micros_ / ticks_; }

  int64_t micros_;
  int64_t ticks_;
  int64_t startUs_ = 0;
  int64_t done_ = 0;  // ticks run since the start
};

}  // namespace rodezi
