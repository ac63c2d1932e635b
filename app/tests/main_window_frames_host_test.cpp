// The main meeting window's frames as the dev host takes them from the real
// App engine: the default size it asks for when it shows a video or an
// audio meeting on the second screen, below the first.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/scenario_values.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

class MainWindowFramesHostTest : public testing::DevHostEnginesTest {
 protected:
  MainWindowFramesHostTest()
      : DevHostEnginesTest({.toolBar = true, .meetingWindowCommands = true, .multiWindow = true}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    windows_->addMeetingCommandObserver(
        [this](EngineId engine, const std::string& command, const EncodableValue& params) {
          commandsHeard_.push_back({engine, command, jsonOf(params)});
        });
  }

  struct CommandHeard {
    EngineId engine;
    std::string name;
    Json params;
  };

  // The main meeting engine's page, shown and registered, before any meeting.
  EngineId openMainWindow() {
    const EngineId id = host_->openWindow("/ConfMainWindow", "en");
    EXPECT_TRUE(waitUntil(
        [&] {
          return (windows_->readyPages().count(id) && main_->running() == id) || gone_.count(id);
        },
        20000))
        << goneEngines();
    // The page took its default size as it started.
    EXPECT_TRUE(waitUntil([&] { return !framesSent(id).empty(); }, 10000));
    return id;
  }
  // A meeting the main engine starts as the prepare window asks it, shown in
  // its window; `conferenceInfo` is the prepare window's conference.
  void startMeeting(EngineId main, EncodableMap conferenceInfo = {}) {
    startConference("Frames", std::move(conferenceInfo));
    EXPECT_TRUE(waitUntil([&] { return shown(main).has_value() || gone_.count(main); }, 30000))
        << "the meeting was never shown" << goneEngines();
  }
  // The parameters of the first "show_conf_main_page", once it came.
  std::optional<Json> shown(EngineId engine) const {
    for (const CommandHeard& c : commandsHeard_)
      if (c.engine == engine && c.name == "show_conf_main_page") return c.params;
    return std::nullopt;
  }
  // "set_window_frame_on_screen" as the host took it from `engine`, oldest first.
  std::vector<Json> framesSent(EngineId engine) const {
    std::vector<Json> out;
    for (const WindowActionRecord& a : multiWindow_->actions())
      if (a.caller == engine && a.action == "set_window_frame_on_screen")
        out.push_back(jsonOf(EncodableValue(a.args)));
    return out;
  }

  // The window moved onto the second screen, below the first, before a
  // meeting of `conferenceInfo` is shown in it: what the page asks of the
  // host for the meeting's default size.
  void expectDefaultSizeOnTheSecondScreen(EncodableMap conferenceInfo, bool video,
                                          const std::string& sent) {
    const EngineId main = openMainWindow();
    ASSERT_NE(main, 0) << goneEngines();
    const WindowFrame second = MultiWindowService::kSecondScreenFrame;
    multiWindow_->moveWindow(main, 280, second.top + 149.5);
    const size_t before = framesSent(main).size();
    startMeeting(main, std::move(conferenceInfo));
    ASSERT_TRUE(shown(main)) << goneEngines();
    EXPECT_EQ(shown(main)->dump(), Json({{"showVideoWindow", video}}).dump());
    const std::vector<Json> frames = framesSent(main);
    ASSERT_EQ(frames.size(), before + 1);
    EXPECT_EQ(frames.back().dump(), sent);
  }

  std::vector<CommandHeard> commandsHeard_;
};

// The default size counts the screen's left and top edges: on the second
// screen, below the first (top 1080), a video window is centred there and an
// audio window sits 50 below that screen's top.
TEST_F(MainWindowFramesHostTest, AVideoMeetingOnTheSecondScreenIsSizedOnThatScreen) {
  expectDefaultSizeOnTheSecondScreen(
      {}, true,
      R"({"left":280.0,"top":1217.0,"width":1360.0,"height":806.0,"center":true,"minSize":{"width":450.0,"height":318.0}})");
}

TEST_F(MainWindowFramesHostTest, AnAudioMeetingOnTheSecondScreenSits50BelowItsTop) {
  expectDefaultSizeOnTheSecondScreen(
      {{"conf_entry_media_type", "0"}, {"media_type", "0"}}, false,
      R"({"left":1440.0,"top":1130.0,"width":450.0,"height":318.0,"minSize":{"width":450.0,"height":318.0}})");
}

}  // namespace
}  // namespace devhost
