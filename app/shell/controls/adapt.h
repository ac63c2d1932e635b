#pragma once
// The screen ratio of the engine's window: the logical width over 750, times
// 2. Views draw a line one physical pixel wide as 1 / ratio.
#include <QSizeF>

class QWidget;

class Adapt {
 public:
  // The window's logical size when initialised.
  static QSizeF mediaQueryData;
  static double screenWidth;
  static double screenHeight;
  // -1 until initialised.
  static double ratio;

  // Once per engine, from the window of `context`; a window without width or
  // height leaves it uninitialised, so a later call tries again.
  static void initialize(const QWidget* context);
};
