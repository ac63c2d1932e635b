#pragma once
// NXEventSimulator: turns the remote-input channels' requests into input on
// this computer (clicks, drags, moves, wheel turns, key presses), posted to
// the desktop (or to a sink given in its place), and translates the touch
// channel's key codes into virtual key codes. Points are global display
// coordinates, origin top left. Called on the main queue; zoom requests are
// timed on its clock.
#include <cstdint>

#include "platform/input/input_sink.h"

namespace casting {

struct NXPoint {
  double x = 0;
  double y = 0;
  bool operator==(const NXPoint&) const = default;
};

class NXEventSimulator {
 public:
  // Not owned. Null (the default) is the desktop's own input: XTest on the
  // display of $DISPLAY, opened on first use; without a display the input
  // goes nowhere (logged once).
  static void setSink(input::InputSink* sink);
  static input::InputSink* sink();
  // Back to the first state, the desktop's sink closed (tests).
  static void reset();

  static void mouseLeftButtonClickAtPoint(NXPoint p);
  static void mouseLeftButtonDoubleClickAtPoing(NXPoint p);
  static void mouseLeftButtonDownAtPoint(NXPoint p);
  static void mouseLeftButtonUpAtPoint(NXPoint p);
  static void mouseLeftButtonDraggedAtPoint(NXPoint p);
  static void mouseLeftButtonMovedAtPoint(NXPoint p);
  static void mouseRightButtonClickAtPoint(NXPoint p);
  static void mouseRightButtonDownAtPoint(NXPoint p);
  static void mouseRightButtonUpAtPoint(NXPoint p);
  static void mouseRightButtonDraggedAtPoint(NXPoint p);
  static void tabletPointerMotionAtPoint(NXPoint p);
  static void mouseMotionAtPoint(NXPoint p, uint8_t mouseKey);
  static void mouseClickAtPoint(NXPoint p, uint8_t mouseKey, bool keyDown, bool isDouble);

  static void mouseScrollDownPixel(uint32_t n);
  static void mouseScrollUpPixel(uint32_t n);
  static void mouseScrollLeftPixel(uint32_t n);
  static void mouseScrollRightPixel(uint32_t n);
  static void mouseWheelScrollXPixel(int32_t x, int32_t y);

  static void controlKeyDown();
  static void controlKeyUp();
  static void commandKeyDown();
  static void commandKeyUp();
  static void keyLDown();
  static void keyLUp();
  static void keyRDwon();
  static void keyRUp();
  static void keyHDown();
  static void keyHUp();
  static void keyPlusDown();
  static void keyPlusUp();
  static void keyMinusDown();
  static void keyMinusUp();
  static void keyLeftArrowDown();
  static void keyLeftArrowUp();
  static void keyRightArrowDown();
  static void keyRightArrowUp();
  static void keyEscapeDown();
  static void keyEscapeUp();
  static void keyPlusDownMaskCommand();
  static void keyPlusUpMaskCommand();
  static void keyMinusDownMaskCommand();
  static void keyMinusUpMaskCommand();

  // At most one zoom per 0.3 s; every request restarts the window.
  static void zoomOut();
  static void zoomIn();
  static void zoomOut2();
  static void zoomIn2();
  static void commadAndH();
  static void rotateLeft();
  static void rotateRight();

  // False for a key it does not know (and for a Caps Lock release).
  static bool keyboardWithKey(int32_t key, bool keyDown, bool repeat);
  // A scroll amount from a peer in whole pixels (truncated magnitude); NaN
  // (a forged packet) scrolls nothing, and huge values are capped.
  static uint32_t scrollPixels(double v);

  // The virtual key code of a touch-channel key code, or -1.
  static int virtualKeyOf(int32_t key);

  // Whether the active application is a presentation program, or one of the
  // office programs (the workspace's running applications).
  static bool isActivePPTOrKeynoteApp();
  static bool isMicOfficeSoftWare();
};

}  // namespace casting
