/*
 * Turns input events into short texts, one at a time or for a recorded list in the order of
 * posting. The kind selects which fields are read; the others are ignored.
 */
#include "platform/input/input_sink.h"

#include <cstdio>

namespace input {

std::string InputEvent::describe() const {
  char text[96];
  switch (kind) {
    case Kind::mouse: {
      static const char* names[] = {"?",        "left-down", "left-up",   "right-down",
                                    "right-up", "moved",     "left-drag", "right-drag"};
      // Types outside 1 to 7 become "?", which keeps the index inside the table.
      const char* name = type >= 1 && type <= 7 ? names[type] : names[0];
      // Only a clickState of exactly 2 adds " x2"; %g drops trailing zeros, so 10.0 prints as 10.
      std::snprintf(text, sizeof text, "%s %g,%g%s", name, x, y, clickState == 2 ? " x2" : "");
      break;
    }
    case Kind::scroll:
      if (wheels == 2)
        std::snprintf(text, sizeof text, "scroll %s %d %d", unit == 0 ? "px" : "line", wheel1,
                      wheel2);
      else
        std::snprintf(text, sizeof text, "scroll %s %d", unit == 0 ? "px" : "line", wheel1);
      break;
    case Kind::key:
      std::snprintf(text, sizeof text, "key %d %s%s", keyCode, keyDown ? "down" : "up",
                    flags & 0x100000 ? " cmd" : "");
      break;
    case Kind::magnify:
      std::snprintf(text, sizeof text, "magnify");
      break;
  }
  return text;
}

std::vector<std::string> RecordingInputSink::described() const {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.describe());
  return out;
}

}  // namespace input
