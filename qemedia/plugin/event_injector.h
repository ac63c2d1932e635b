#pragma once
// Replays a viewer's pointer and key commands as input on this desktop while
// remote control is allowed: pointer reports (position, RFB button bits,
// wheel bits) become moves, drags, clicks, double clicks and scrolls; X11
// keysyms become virtual key codes through a table of special keys and the
// current keyboard layout, with the modifiers of the keys held. Main thread.
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/input/input_sink.h"

namespace qemedia {

class EventInjector {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // sink: not owned. The double-click interval is QEMEDIA_DOUBLE_CLICK_INTERVAL
  // seconds (default 0.5) unless given.
  explicit EventInjector(input::InputSink* sink, Clock clock = nullptr,
                         double doubleClickInterval = -1);
  ~EventInjector();
  EventInjector(const EventInjector&) = delete;
  EventInjector& operator=(const EventInjector&) = delete;

  void injectPointer(uint16_t x, uint16_t y, uint32_t value);
  void releaseButtons();

 private:
  void post(input::InputEvent event);

  input::InputSink* sink_;
  Clock clock_;
  double doubleClickInterval_;
  uint16_t lastX_ = 0, lastY_ = 0;
  uint64_t lastReportTime_ = 0;
  uint8_t lastButtons_ = 0;
  uint8_t clickState_ = 0;
  int observer_ = 0;
};

// Process-wide: held keys and the layout table are shared by all injectors.
void injectKeysym(input::InputSink* sink, uint32_t keysym, bool down);
void releaseAllKeys(input::InputSink* sink);

}  // namespace qemedia
