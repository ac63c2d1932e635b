#pragma once
// The share state holders in a meeting of the scenario world, with a real
// widgets application for the views they key and capture.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"

namespace share_testing {

using namespace meeting_testing;

// First among the bases, so the application takes widgets before anything
// makes a plain core application.
struct WidgetsApplication {
  WidgetsApplication() {
    static int argc = 1;
    static char name[] = "meeting_share_state_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
  }
};

class ShareStateTest : private WidgetsApplication, public MeetingWorldTest {
 protected:
  ShareStateTest() {
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    for (const char* event : {"show_native_toast", "call_global_float_page_method"})
      host.answerHostEvent(event, Value());
    host.answerHostEvent("engine_state_sync_register", Value());
    ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
    clock.runUntilIdle();
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    host.clearSent();
  }
  ~ShareStateTest() override {
    clock.runUntilIdle();
    DesktopChannelManager::instance().lastShownFloatPage = "blank";
    ConfEngineStateUtil::resetForTest();
  }

  void joinMeeting() {
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    host.clearSent();
  }
  Conference& conf() { return *service().currentConf; }

  // Runs the virtual clock and the real event loop (loopback HTTP) until
  // `done` holds; false after 5 s of real time.
  bool settle(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    clock.runUntilIdle();
    return true;
  }
  // Meeting commands relayed to other engines, by method.
  std::vector<Json> relayed(const std::string& method) const {
    std::vector<Json> out;
    for (const Json& sync : hostCommands("engine_state_sync"))
      if (sync.value("callMethod", "") == method) out.push_back(sync);
    return out;
  }
};

}  // namespace share_testing
