#pragma once
// Event-loop helpers for tests that run real sockets and processes: every wait
// is bounded, and a test fails instead of hanging.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace engine::testing {

// The application object the Qt classes need; created once per test binary.
inline QCoreApplication& qtApp() {
  static int argc = 1;
  static char name[] = "velacord-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until `done` holds or `timeoutMs` pass; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  qtApp();
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(
        QEventLoop::WaitForMoreEvents,
        static_cast<int>(std::min<qint64>(50, deadline.remainingTime())));
  }
  return true;
}

// Lets already queued events run (bounded), for checks that something did NOT happen.
inline void drainEvents(int rounds = 20) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace engine::testing
