#pragma once
// Services tests that talk to real HTTP servers on loopback: the virtual
// clock runs the engine's timers, the Qt loop runs the sockets.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>

#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/future.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/loopback_http_server.h"

class HttpServicesTest : public ServicesTest {
 protected:
  HttpServicesTest() {
    engine::testing::qtApp();
    AppRuntime::instance().init();
    // Each test has its own scripted host: install the handlers on it.
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    EXPECT_TRUE(server.listen());
  }

  // Runs host answers and sockets until the future is done (bounded).
  template <typename T>
  bool settle(const engine::Future<T>& future, int timeoutMs = 5000) {
    return until([&] { return future.isCompleted(); }, timeoutMs);
  }
  bool until(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
      clock.flush();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
  }
  template <typename T>
  engine::Future<T> start(QCoro::Task<T>&& task) {
    return engine::toFuture(std::move(task));
  }
  // The error of a failed future, as E (null when it is another error).
  template <typename E, typename T>
  std::optional<E> errorOf(const engine::Future<T>& future) {
    try {
      future.get();
    } catch (const E& e) {
      return e;
    } catch (...) {
    }
    return std::nullopt;
  }
  // A port on which nothing listens.
  static uint16_t closedPort() {
    service::LoopbackHttpServer probe;
    probe.listen();
    return probe.port();
  }

  service::LoopbackHttpServer server;
};
