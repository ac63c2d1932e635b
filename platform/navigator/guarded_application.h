#pragma once
// The engine's application object: an error that escapes an event handler of
// the main thread goes to the thread's error listener (nav::reportThreadError)
// instead of ending the process.
#include <QApplication>

namespace nav {

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace nav
