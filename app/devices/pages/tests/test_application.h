#pragma once
// The one QApplication of a page test binary, whichever test file asks first.
#include <QApplication>

namespace pages_testing {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "velacord-test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
  return *static_cast<QApplication*>(QApplication::instance());
}

}  // namespace pages_testing
