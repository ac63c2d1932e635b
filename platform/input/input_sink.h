#pragma once
// Where synthetic input goes: the casting code's remote control posts mouse,
// scroll and keyboard events here, in the form the desktop's event services
// take them (event types, buttons, wheels, virtual key codes of a US layout,
// flags, and the tap an event is posted at). A recording sink keeps them for
// tests; the X11 sink (XTest) makes them real input under a display.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace input {

enum class Tap { hid = 0, session = 1 };

struct InputEvent {
  enum class Kind { mouse, scroll, key, magnify };
  Kind kind = Kind::mouse;
  Tap tap = Tap::hid;
  // Mouse: 1 left down, 2 left up, 3 right down, 4 right up, 5 moved,
  // 6 left dragged, 7 right dragged; button 0 left, 1 right.
  int type = 0;
  int button = 0;
  double x = 0, y = 0;
  int clickState = 1;
  // Scroll: unit 0 pixels, 1 lines; one or two wheels.
  int unit = 0;
  int wheels = 0;
  int32_t wheel1 = 0, wheel2 = 0;
  // Key: a virtual key code and its flag word.
  int keyCode = 0;
  bool keyDown = false;
  uint64_t flags = 0;

  bool operator==(const InputEvent&) const = default;
  // A short text for tests and logs: "left-down 10,20", "scroll px -3", "key 53 down".
  std::string describe() const;
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void post(const InputEvent& event) = 0;
};

class RecordingInputSink : public InputSink {
 public:
  void post(const InputEvent& event) override { events.push_back(event); }
  std::vector<std::string> described() const;
  std::vector<InputEvent> events;
};

// Real input on an X11 display through XTest. Null when there is no display
// or it lacks the extension.
std::unique_ptr<InputSink> makeXTestInputSink(const char* display = nullptr);

}  // namespace input
