#pragma once
// Meeting tests that also reach the meeting side's HTTP endpoints of the
// scenario world on loopback: the host names the loopback server as every
// service address, the virtual clock runs the engine's timers and the Qt
// loop runs the sockets.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/services/http.h"
#include "platform/engine/future.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/meeting_web_service.h"

namespace meeting_testing {

// Mixed into a fixture derived from MeetingWorldTest.
template <typename Base>
class WithMeetingWeb : public Base {
 protected:
  WithMeetingWeb() : web((engine::testing::qtApp(), server), this->world) {
    using Value = channels::EncodableValue;
    EXPECT_TRUE(server.listen());
    this->host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
    this->host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    this->host.answerHostEvent("event_is_use_http_proxy", Value(false));
    this->host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      return Value(server.baseUrl() + Json::parse(*m.params).at("path").get<std::string>());
    });
    Http::instance().client().setProxy(std::nullopt);
  }

  // Runs the sockets and what is due on the virtual clock until done.
  bool until(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
      this->clock.flush();
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
  }
  // Runs the sockets for a moment, lets every request on the wire be answered, then runs
  // what is due on the virtual clock: run first, the clock would jump past the requests'
  // time-outs while their answers are still on their way.
  void settle() {
    until([] { return false; }, 150);
    EXPECT_TRUE(until([] { return Http::instance().client().inFlight() == 0; }, 20000));
    this->clock.runUntilIdle();
  }
  template <typename T>
  T runLive(QCoro::Task<T>&& task) {
    auto future = engine::toFuture(std::move(task));
    EXPECT_TRUE(until([&] { return future.isCompleted(); }));
    if constexpr (!std::is_void_v<T>) {
      return future.get();
    } else {
      future.get();
    }
  }
  std::vector<std::string> httpPaths() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path);
    return out;
  }

  service::LoopbackHttpServer server;
  service::MeetingWebService web;
};

}  // namespace meeting_testing
