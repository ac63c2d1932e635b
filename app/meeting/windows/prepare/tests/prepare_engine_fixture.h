#pragma once
// The prepare window's engine against the scripted host: started as the
// prepare engine, in English, with a current user, the speaker at half
// volume, online and allowed to record.
#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_channel_manager.h"

class PrepareEngineTest : public EngineStateFixture {
 protected:
  PrepareEngineTest() {
    S::load(Locale{"en", {}, {}});
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    DesktopChannelManager::instance().init();
    users.current_ = User{.imid = 7, .displayName = "Lin Qiao"};
    MeetingUserDirectory::setCurrent(&users);
    host.answerHostEvent("getOutputMute", Value(false));
    host.answerHostEvent("app_online_status", Value(true));
    host.answerHostEvent("permission_manager_event", Value(true));
    become(ConfFrontEngineType::enterPrepare);
  }
  ~PrepareEngineTest() override { MeetingUserDirectory::setCurrent(nullptr); }

  // The start requests among the meeting commands sent.
  std::vector<nlohmann::ordered_json> startRequests() {
    std::vector<nlohmann::ordered_json> out;
    for (auto& [name, params] : hostCommands()) {
      if (name == "conf_prepare_start_conf") out.push_back(params);
    }
    return out;
  }

  InMemoryUserDirectory users;
};
