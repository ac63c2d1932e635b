#pragma once
// The widgets application that tests of views need: one for the whole
// process, made by the first case that asks, whichever file of the binary it
// is in, and kept to the end. A second application object would take over
// the first one's process-wide state (colour maps, styles) and leave that
// unreachable.
#include <QApplication>

namespace engine::testing {

inline QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "velacord-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
  return *app;
}

}  // namespace engine::testing
