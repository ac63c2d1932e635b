#pragma once
// The widgets application the card views need: one for the whole process,
// made by the first case that asks, whichever file it is in. A second
// application object would take over the first one's process-wide state
// (colour maps, styles) and leave it unreachable.
#include <QApplication>

namespace card_testing {

inline QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "card-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
  return *app;
}

}  // namespace card_testing
