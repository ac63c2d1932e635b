/*
 * Turns outside text into checked values and a frame rate into tick deadlines. The two readers
 * parse with bounded_json and report a bad text through an optional and a reason, so a caller can
 * keep its old value. The rate functions settle the fallback first and then round to milliseconds,
 * while PaintSchedule counts in microseconds from a fixed start and must be started before its
 * first delay is asked for.
 */
#include "rezizodivi/api/session_inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

namespace rodezi {
namespace {

using json = nlohmann::json;

// About 4.8 hours at 60 frames a second; n * micros stays far within 64 bits for any interval
// an int of milliseconds can give.
constexpr int64_t kRecountAfterTicks = int64_t(1) << 20;

// Gives false so that a caller can report and return in one statement; error may be null when no
// reason is wanted.
bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool readFlag(const json& j, const char* key, bool& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return fail(error, std::string("missing ") + key);
  if (!it->is_boolean()) return fail(error, std::string(key) + " is not a boolean");
  out = it->get<bool>();
  return true;
}

}  // namespace

std::optional<PermissionAttr> readPermissionText(std::string_view text, std::string* error) {
  const json j = bounded_json::parse<json>(text);
  if (!j.is_object()) {
    fail(error, "not a JSON object");
    return std::nullopt;
  }
  PermissionAttr p;
  // Reading stops at the first bad flag, and the half-filled p is never handed out.
  if (!readFlag(j, "CanManipulateOthersElement", p.CanManipulateOthersElement, error) ||
      !readFlag(j, "ShowNickNameWhenIDrawing", p.ShowNickNameWhenIDrawing, error) ||
      !readFlag(j, "ShowNickNameWhenOthersDrawing", p.ShowNickNameWhenOthersDrawing, error))
    return std::nullopt;
  return p;
}

std::optional<int32_t> readConferenceNtpDiff(const char* data, size_t size, std::string* error) {
  const json j = bounded_json::parse<json>(std::string_view(data ? data : "", data ? size : 0));
  if (j.is_discarded()) {
    fail(error, "not a JSON text");
    return std::nullopt;
  }
  if (!j.is_object() || !j.contains("ntpDiff")) {
    fail(error, "missing ntpDiff");
    return std::nullopt;
  }
  const json& v = j["ntpDiff"];
  constexpr auto kMin = std::numeric_limits<int32_t>::min();
  constexpr auto kMax = std::numeric_limits<int32_t>::max();
  // The JSON library counts unsigned numbers as integers too, so they are excluded here and read
  // below. -250 takes this branch, 250 the unsigned one, and 2147483648 falls through to the range
  // error.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const int64_t n = v.get<int64_t>();
    if (n >= kMin && n <= kMax) return int32_t(n);
  } else if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() <= uint64_t(kMax)) return int32_t(v.get<uint64_t>());
  } else if (v.is_number_float()) {
    // Converted as the integer reading would, toward zero; only when the result fits.
    const double d = std::trunc(v.get<double>());
    if (d >= double(kMin) && d <= double(kMax)) return int32_t(d);
  } else {
    fail(error, "ntpDiff is not a number");
    return std::nullopt;
  }
  fail(error, "ntpDiff is out of range");
  return std::nullopt;
}

int configuredFrameRate(bool isFrontRender, int32_t fps, bool* defaulted) {
  if (defaulted) *defaulted = false;
  if (!isFrontRender) return -1;
  if (fps <= 0) {
    if (defaulted) *defaulted = true;
    return 60;
  }
  return fps;
}

// A rate of 60 gives 16.67, rounded to 17; rates above 2000 give 0.
int paintIntervalForRate(int fps) { return int(std::lround(1000.0 / double(fps))); }

int configuredPaintInterval(bool isFrontRender, int32_t fps, bool* defaulted) {
  const int rate = configuredFrameRate(isFrontRender, fps, defaulted);
  return rate == -1 ? -1 : paintIntervalForRate(rate);
}

void PaintSchedule::start(int64_t nowUs) {
  startUs_ = nowUs;
  done_ = 0;
}

// At 60 a second the period is 16667 and, from start 0, the next tick is due at 16666. A tick
// ending at 5000 waits 11666; one ending at 20000 waits 0 and keeps the schedule; one ending at
// 40000 is over a period late, so counting restarts there.
int64_t PaintSchedule::nextDelay(int64_t nowUs) {
  const int64_t period = periodMicros();
  // Long before n * micros could overflow: the same deadlines, counted from the latest one.
  if (done_ >= kRecountAfterTicks) start(due(done_));
  ++done_;
  const int64_t next = due(done_);
  if (nowUs - next > period) {
    start(nowUs);
    return 0;
  }
  return std::clamp<int64_t>(next - nowUs, 0, period);
}

}  // namespace rodezi
