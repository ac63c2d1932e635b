#pragma once
// The root window of an X display grabbed through shared memory (MIT-SHM):
// one segment the size of the root, filled by each grab, so a full-screen
// capture costs no copy through the socket. Where the segment cannot be had
// (a display on another host, no extension) grabs fall back to the plain
// image request. The share plug-in's desktop and the casting recorder both
// capture through it.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace screen {

class X11RootGrab {
 public:
  // Null when the display cannot be opened or its root is shallower than 24
  // bits (null display: $DISPLAY).
  static std::unique_ptr<X11RootGrab> open(const char* display = nullptr);
  ~X11RootGrab();
  X11RootGrab(const X11RootGrab&) = delete;
  X11RootGrab& operator=(const X11RootGrab&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool sharedMemory() const;

  // The rectangle's pixels, 4 bytes each (blue, green, red, then a byte of no
  // meaning), in rows of width × 4 bytes; valid until the next grab. Null when
  // the rectangle leaves the root or the server refuses. With `cursor`, the
  // picture shows the pointer as a screen recording that captures the cursor
  // and clicks does: while a button (1 to 3) is held, a translucent dark disc
  // of 16 pixels' radius around the pointer, then over it the pointer's
  // current image (from the server's XFixes cursor; a server without XFixes
  // gives the mark alone).
  const uint8_t* grab(int x, int y, int width, int height, bool cursor = false);
  // Whether the server gives the cursor's image.
  bool cursorImages() const;

 private:
  struct Impl;
  explicit X11RootGrab(std::unique_ptr<Impl> impl);
  uint8_t* grabRoot(int x, int y, int width, int height);
  std::unique_ptr<Impl> impl_;
  int width_ = 0, height_ = 0;
};

}  // namespace screen
