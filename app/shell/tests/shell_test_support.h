#pragma once
// Shell tests run widgets offscreen against the scripted host; each test
// starts with no route, no meeting identity and no user manager state
// visible beyond what it sets itself.
#include <QApplication>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/app_runtime.h"

inline QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "velacord-shell-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ShellTest : public ServicesTest {
 protected:
  ShellTest() {
    widgetsApp();
    currentPagePath().reset();
    ConfEngineStateUtil::resetForTest();
    // A meeting channel an earlier case made serves this case's host, as the
    // one a case makes first does.
    if (ZelkMeetingChannel::exists()) ZelkMeetingChannel::instance().installHandlers();
    AppRuntime::instance().isMeetingMainInitialized = false;
    AppRuntime::meetingMainSetUpSteps().clear();
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
  }

  // The relays the engine asked the host for: (method, target codes, params).
  std::vector<nlohmann::ordered_json> relays() {
    clock.runUntilIdle();
    std::vector<nlohmann::ordered_json> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      if (args.at(0) != Value("engine_state_sync")) continue;
      out.push_back(fromEncodable(args.at(1)));
    }
    return out;
  }
  ~ShellTest() override {
    clock.runUntilIdle();
    ConfEngineStateUtil::resetForTest();
  }
};
