#pragma once
// The picture of the engine's window as the host asks for it on
// "velacord/window_picture": any message, answered with the PNG bytes of the
// window's root view as it is drawn now. The real host captures its own
// windows; here the engines draw off screen, so the engine hands it over.
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>

namespace engine {

inline constexpr char kWindowPictureChannel[] = "velacord/window_picture";
// A window of the largest side at four bytes a pixel, uncompressed, stays
// below this; an answer beyond it is refused.
inline constexpr size_t kMaxWindowPictureBytes = 64u * 1024 * 1024;
// Exit status of an engine asked for its window's picture (VELACORD_SCREENSHOT)
// that could not write it; it says why on its standard error. Not a crash.
inline constexpr int kPictureNotWrittenExitCode = 4;

// How long a picture waits, after its page and cards, for what they draw next:
// VELACORD_SCREENSHOT_SETTLE_MS, in whole milliseconds from 1 to the largest.
inline constexpr char kScreenshotSettleVariable[] = "VELACORD_SCREENSHOT_SETTLE_MS";
inline constexpr int kDefaultScreenshotSettleMs = 300;
inline constexpr int kMaxScreenshotSettleMs = 60000;

// The settle time that `value` (the variable's text, null when unset) gives:
// the default when unset or empty, nullopt when it is no whole number in the
// range, which the host refuses before it opens a window.
inline std::optional<int> screenshotSettleMs(const char* value) {
  if (!value || !*value) return kDefaultScreenshotSettleMs;
  int ms = 0;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, ms);
  if (error != std::errc() || stop != end || ms < 1 || ms > kMaxScreenshotSettleMs)
    return std::nullopt;
  return ms;
}

}  // namespace engine
