#pragma once
// The picture of the engine's window as the host asks for it on
// "velacord/window_picture": any message, answered with the PNG bytes of the
// window's root view as it is drawn now. The real host captures its own
// windows; here the engines draw off screen, so the engine hands it over.
#include <cstddef>

namespace engine {

inline constexpr char kWindowPictureChannel[] = "velacord/window_picture";
// A window of the largest side at four bytes a pixel, uncompressed, stays
// below this; an answer beyond it is refused.
inline constexpr size_t kMaxWindowPictureBytes = 64u * 1024 * 1024;
// Exit status of an engine asked for its window's picture (VELACORD_SCREENSHOT)
// that could not write it; it says why on its standard error. Not a crash.
inline constexpr int kPictureNotWrittenExitCode = 4;

}  // namespace engine
