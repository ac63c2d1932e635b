#pragma once
// Services tests that talk to real HTTP servers on loopback: the virtual
// clock runs the engine's timers, the Qt loop runs the sockets.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <fstream>
#include <memory>

#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/future.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/loopback_http_server.h"

// Accepts nothing until resumed, so a connection waits in the listen queue and an upload larger
// than the sockets' buffers stalls; once resumed it reads the whole request and answers only
// when told.
class StalledUploadServer {
 public:
  StalledUploadServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    server_.pauseAccepting();
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      peer_ = server_.nextPendingConnection();
      QObject::connect(peer_, &QTcpSocket::readyRead, peer_, [this] {
        request_ += peer_->readAll();
        const qsizetype head = request_.indexOf("\r\n\r\n");
        if (head < 0) return;
        const QByteArray heads = request_.left(head).toLower();
        const qsizetype at = heads.indexOf("content-length:");
        const qsizetype end = heads.indexOf("\r\n", at);
        const qint64 length = heads.mid(at + 15, end - at - 15).trimmed().toLongLong();
        readAll_ = request_.size() >= head + 4 + length;
      });
    });
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }
  void resume() { server_.resumeAccepting(); }
  // The whole request has come.
  bool readAll() const { return readAll_; }
  void answer(const QByteArray& response) { peer_->write(response); }

  // A file of 32 MiB, more than the sockets' buffers hold.
  static void writeLargeFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 32; ++i) out << chunk;
  }

 private:
  QTcpServer server_;
  QTcpSocket* peer_ = nullptr;
  QByteArray request_;
  bool readAll_ = false;
};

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
