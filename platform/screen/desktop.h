#pragma once
// The desktop as the share plug-in's screen capture sees it: the screens'
// frames in global points (origin at the bottom left of the primary
// display, y upwards), a capture of a rectangle of them (4 bytes a pixel:
// blue, green, red, alpha), the current cursor's image and hot spot, and the
// pointer position in the same global points. X11 here: one point a pixel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screen {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Image {
  int width = 0, height = 0;
  size_t bytesPerRow = 0;
  std::vector<uint8_t> bytes;
};

struct Cursor {
  double width = 0, height = 0;  // points
  double hotX = 0, hotY = 0;     // from the image's top left
  int pixelWidth = 0;
  std::vector<uint8_t> bgra;  // pixelWidth × rows pixels, premultiplied
};

struct Size {
  double width = 0, height = 0;
};

struct Point {
  double x = 0, y = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual std::vector<Rect> screens() = 0;
  virtual std::optional<Rect> mainScreen() = 0;
  // Top-left origin, as the window list capture takes it. Nothing without an image.
  virtual std::optional<Image> capture(int left, int top, int width, int height) = 0;
  virtual std::optional<Cursor> currentCursor() = 0;
  virtual Point mouseLocation() = 0;
  // The main screen's physical size in millimetres; nothing when the display does not tell.
  virtual std::optional<Size> mainScreenMillimetres() { return std::nullopt; }
};

// Null when the display cannot be opened (null: $DISPLAY).
std::unique_ptr<Desktop> makeX11Desktop(const char* display = nullptr);

}  // namespace screen
