#pragma once
// The window server of an X11 display as the capture asks it: the screen
// list (the Xinerama heads, else the root), the on-screen top-level windows
// front to back, pictures of a screen rectangle or of a list of windows, the
// pointer, and the small cursor window that follows it. Window pictures come
// from Composite's off-screen copies, so a covered window still shows its own
// content. Safe to call from any thread (xcb serialises the connection).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/mirror/pixel_buffer.h"

namespace casting {

struct MVRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(const MVRect& other) const {
    return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
           other.y + other.height <= y + height;
  }
  bool operator==(const MVRect&) const = default;
};

struct MVPoint {
  double x = 0, y = 0;
};

struct X11WindowEntry {
  int64_t number = 0;
  MVRect bounds;  // root coordinates, without the border
  std::string name;
  std::optional<std::string> appName;  // the class of WM_CLASS, when set
  int64_t pid = 0;
  // X has no per-window sharing setting: every viewable window is shared.
  int64_t sharingState = 1;
};

class X11WindowServer {
 public:
  // The arrow of the cursor window, in points.
  static constexpr int kCursorWidth = 10;
  static constexpr int kCursorHeight = 13;

  // `display` empty: $DISPLAY.
  explicit X11WindowServer(const std::string& display = {});
  ~X11WindowServer();
  X11WindowServer(const X11WindowServer&) = delete;
  X11WindowServer& operator=(const X11WindowServer&) = delete;

  bool connected() const { return x_ != nullptr; }
  MVSize rootSize() const;
  std::vector<MVRect> screens() const;
  // The main screen: the one that holds the window with keyboard focus (most
  // of it), or the first screen while no window has the focus; null without
  // a display.
  std::optional<MVRect> mainScreen() const;
  std::vector<X11WindowEntry> onScreenWindows() const;
  // Every top-level window, front to back; those not viewable (which cannot
  // be captured) have sharing state 0.
  std::vector<X11WindowEntry> allWindows() const;
  // The screen as shown inside `rect`; null outside the root or on failure.
  std::optional<MVPixelBuffer> screenImage(const MVRect& rect) const;
  // The listed windows (front first) over the bounds of all of them, opaque;
  // windows that are gone or not viewable are left out, null when none is left.
  std::optional<MVPixelBuffer> windowListImage(const std::vector<int64_t>& numbers) const;
  // Null when the pointer is on another screen.
  std::optional<MVPoint> pointer() const;

  // The cursor window, titled "virtual_cursor", with `image` filling it; 0
  // when it cannot be made.
  int64_t createCursorWindow(const MVPixelBuffer& image);
  void moveWindow(int64_t number, double x, double y);
  void destroyWindow(int64_t number);

 private:
  struct X;
  std::unique_ptr<X> x_;
};

}  // namespace casting
