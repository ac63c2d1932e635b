#pragma once
// The size of the engine's window as the host reports it on
// "velacord/window_frame" (standard message codec, {"width", "height"} as
// reals, and "transparent", true or false, for a window that shows what
// lies behind it where its view draws nothing), so that the engine's view
// takes the window's size and look.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

inline constexpr char kWindowFrameChannel[] = "velacord/window_frame";
// Larger than any screen: a size beyond it is refused.
inline constexpr double kMaxWindowSide = 16384;

struct WindowSize {
  int width = 0;
  int height = 0;
  // None when the host does not say.
  std::optional<bool> transparent;
};

// None for a message that is not such a map, or whose sides are not finite
// numbers from 1 to kMaxWindowSide; a "transparent" that is no truth value
// counts as not said.
std::optional<WindowSize> windowSizeFrom(const uint8_t* message, size_t size);

}  // namespace engine
