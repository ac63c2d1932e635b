#pragma once
// The sharer's screen: finds the primary display, keeps a buffer of its size,
// fills it with a capture at one pixel per point and paints the cursor in
// (the capture leaves it out). Owns the input injector while remote control
// is allowed.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/input_sink.h"
#include "platform/screen/desktop.h"
#include "qemedia/plugin/event_injector.h"

namespace qemedia {

class VideoSource {
 public:
  // Neither is owned.
  VideoSource(screen::Desktop* desktop, input::InputSink* sink);
  ~VideoSource();

  // 0, or 19 without a screen.
  int lockScreen();
  struct Grab {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
  };
  Grab grab();
  int width() const { return right_ - left_; }
  int height() const { return bottom_ - top_; }

  void setControl(bool on);
  bool controlled() const { return injector_ != nullptr; }
  void injectKey(uint32_t keysym, bool down);
  void injectMouse(uint16_t x, uint16_t y, uint32_t value);
  void releaseInput();

  // Blends the cursor into `buffer` (rows of `rowLength` bytes, H rows of W
  // pixels) at the pointer, clipped to the screen.
  static void paintCursor(std::vector<uint8_t>& buffer, int W, int H, const screen::Cursor& cursor,
                          screen::Point pointer);

 private:
  screen::Desktop* desktop_;
  input::InputSink* sink_;
  std::vector<uint8_t> buffer_;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  std::unique_ptr<EventInjector> injector_;
};

}  // namespace qemedia
