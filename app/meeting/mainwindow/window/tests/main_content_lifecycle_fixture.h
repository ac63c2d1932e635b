#pragma once
// The content area with the real tool bar in a joined meeting, its idle
// countdown on the test's own clock so that the wall clock can step alone.
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"

namespace window_testing {

class MainContentLifecycleTest : public MainWindowTest {
 protected:
  MainContentLifecycleTest() {
    // The idle clock is the test's own, so the wall clock can step alone.
    ConfMainContentStateChangeNotifier::setIdleClock([this] { return idleMs; });
    host.answerHostEvent("show_global_float_page", Value());
    joinMeeting();
    logs.clear();
  }
  ~MainContentLifecycleTest() override { ConfMainContentStateChangeNotifier::setIdleClock({}); }

  // One second on both clocks, then the tick it brings.
  void second() {
    idleMs += 1000;
    clock.advance(1000);
  }
  int64_t hangups() const {
    return std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
      return l.find("hangupAll 全员挂断") != std::string::npos;
    });
  }
  template <typename Event>
  void fire(Event event) {
    Api2FrontImpl::getEventBus().fire(std::move(event));
    // Delivered in a later turn; timers the handler starts stay due.
    clock.flush();
  }
  void deliver(const std::string& command, const Json& params) {
    ZelkMeetingChannel::instance().deliver(command, toEncodable(params));
    clock.runUntilIdle();
  }

  int64_t idleMs = 5'000'000;
};

}  // namespace window_testing
