#pragma once
// The input side of an attached window: the host sends its window's events here, and the
// board's render window takes the same calls. The records are passed on unchanged, by value.
#include <cstdint>
#include <string>

#include "rezizodivi/api/window_event_io.h"

namespace rodezi {

struct MouseButtonEvent {
  int x = 0, y = 0;     // window units
  uint8_t button = 1;   // 1 left, 3 right
  int state = 0;        // 1 pressed, 0 released
  uint8_t clicks = 1;   // click count
};

struct MouseMotionEvent {
  int x = 0, y = 0;  // window units
};

struct MouseWheelEvent {
  int x = 0, y = 0;  // window units
  int unused = 0;
  int step = 0;  // its sign gives the direction
};

struct TouchFingerEvent {
  uint8_t type = 0;  // 0 finger down, 1 finger up, 2 finger moved
  int64_t fingerId = 0;
  float x = 0, y = 0;  // fractions of the window's width and height
  float pressure = 0;
};

class WindowEventDelegator {
 public:
  virtual void onShown() = 0;
  virtual void onHidden() = 0;
  virtual void onPaint() = 0;
  virtual void onResize(int width, int height) = 0;
  virtual void onMouseEnter() = 0;
  virtual void onMouseLeave() = 0;
  virtual bool onMouseButton(MouseButtonEvent event, ModifierKey modifiers) = 0;
  virtual bool onMouseMotion(MouseMotionEvent event, ModifierKey modifiers) = 0;
  virtual bool onMouseWheel(MouseWheelEvent event, ModifierKey modifiers) = 0;
  virtual bool onTouch(TouchFingerEvent event) = 0;
  virtual bool onKey(Key key, ModifierKey modifiers) = 0;
  virtual bool onTextEdit(std::string text, int start, int length) = 0;
  virtual bool onTextInput(std::string text) = 0;

 protected:
  // Not deleted through this interface: the session and the window own themselves.
  ~WindowEventDelegator() = default;
};

}  // namespace rodezi
