#pragma once
// The driver's gestures: generated, then played into a session's window.
#include <cstdint>
#include <string>
#include <vector>

#include "rezizodivi/api/rezizodivi.h"

struct TestSession {
  struct Point {
    int32_t x, y;
  };
  std::string text;  // the tool text selected before the gesture
  std::vector<Point> points;  // window pixels
  int32_t elapse = 0;    // the duration drawn, in ms
  int32_t interval = 0;  // the pause between two events, in ms
};

// Replaces the contents by one freehand gesture within width × height.
void generateSession1(std::vector<TestSession>& sessions, int width, int height);
// Selects the tool, then presses at the first point, moves through the others and releases at
// the last, interval ms apart.
void consumeSession(rodezi::RezizOdivi* rezizodivi, rodezi::WindowEventDelegator* delegator, TestSession& session);
