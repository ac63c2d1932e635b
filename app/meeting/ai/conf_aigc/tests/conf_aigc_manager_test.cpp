// The separate AI-minutes window from the main engine: created once, docked
// near the bottom of the screen it is asked on (a second screen too), fed
// the current minutes when its engine is ready, and closed through the tool
// bar when the user closes it.
#include "app/meeting/ai/conf_aigc/conf_aigc_manager.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_peers.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/aigc_content_records.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"

namespace {

using namespace main_window_testing;

// The main window while the user shares the screen.
class SharingWindow : public ConfToolBarWindowPeer {
 public:
  bool styleIsScreenShare() const override { return true; }
};

class ConfAigcManagerTest : public MainWindowStatesTest {
 protected:
  ConfAigcManagerTest() {
    ConfAigcManager::resetForTest();
    setScreen(QRectF(0, 0, 1920, 1080));
  }
  ~ConfAigcManagerTest() override {
    ConfAigcManager::uninstallActions();
    if (toolBar) toolBar->dispose();
    toolBar.reset();
    ConfAigcManager::resetForTest();
  }
  ConfAigcManager& manager() { return ConfAigcManager::instance(); }
  void setScreen(const QRectF& r) {
    host.answerHostEvent("get_frame_of_screen",
                         Value(channels::EncodableMap{{"left", r.left()},
                                                      {"top", r.top()},
                                                      {"width", r.width()},
                                                      {"height", r.height()}}));
  }
  void show() {
    engine::detach(manager().show());
    clock.runUntilIdle();
  }
  void close() {
    engine::detach(manager().close());
    clock.runUntilIdle();
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (auto& action : windowTraffic())
      if (action != "invoke_sub_window_method") out.push_back(std::move(action));
    return out;
  }
  ZelkMeetingAigcService& aigc() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  }
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar;
};

TEST_F(ConfAigcManagerTest, CreatedOnceWithItsOptionsThenDockedOnTheSameScreen) {
  current(ConfClientStatus::onGoing);
  engine::detach(manager().show());
  engine::detach(manager().show());
  clock.runUntilIdle();
  // The shows while the creation waited made no second window and no show.
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window"}));
  EXPECT_EQ(manager().windowId(), 7);
  const Json options = createdOptions();
  // Compared as plain maps: the key order is the plugin's business.
  EXPECT_EQ(nlohmann::json::parse(options.dump()),
            nlohmann::json::parse(Json({{"routeName", "ConfAigcWindow"},
                  {"title", ""},
                  {"borderless", false},
                  {"releaseWhenClose", true},
                  {"hideWhenDeactive", false},
                  {"movable", true},
                  {"size", {{"width", 1028.0}, {"height", 40.0}}},
                  {"position", {{"left", 446.0}, {"top", 960.0}}},
                  {"mac",
                   {{"isPanel", false},
                    {"level", 3},
                    {"utility", true},
                    {"hasTitle", true},
                    {"mouseTrackingMode", 3},
                    {"hasShadow", true}}},
                  {"win", {{"windowOrder", -1}, {"windowFilter", 1}}}})
                                      .dump()));
  // Free: shown where the user left it.
  windowCalls.clear();
  show();
  EXPECT_EQ(actions(), (std::vector<std::string>{"7 show"}));
  // Docked again: back to the same place, a frame that is not absolute.
  callFromWindow(7, "window_style_change", {{"independent", false}});
  EXPECT_FALSE(manager().independent());
  windowCalls.clear();
  show();
  EXPECT_EQ(actions(),
            (std::vector<std::string>{
                R"(7 setFrame {"left":446.0,"top":960.0,"width":1028.0,"height":40.0,"absolute":false})",
                "7 show"}));
}

TEST_F(ConfAigcManagerTest, SecondScreenKeepsTheWindow) {
  current(ConfClientStatus::onGoing);
  const QRectF second(1920, 0, 1920, 1080);
  setScreen(second);
  show();
  const Json position = createdOptions()["position"];
  EXPECT_EQ(position["left"], 1920.0 + 446);
  EXPECT_EQ(position["top"], 960.0);
  callFromWindow(7, "window_style_change", {{"independent", false}});
  windowCalls.clear();
  show();
  ASSERT_EQ(actions().size(), 2u);
  EXPECT_EQ(actions()[0],
            R"(7 setFrame {"left":2366.0,"top":960.0,"width":1028.0,"height":40.0,"absolute":false})");
  const QRectF docked = ConfAigcManager::placement(second);
  EXPECT_TRUE(second.contains(docked)) << docked.left() << "," << docked.top();
  // A screen below the first one.
  const QRectF below(0, 1080, 1440, 900);
  EXPECT_EQ(ConfAigcManager::placement(below), QRectF(206, 1860, 1028, 40));
}

TEST_F(ConfAigcManagerTest, ReadyWindowGetsTheMinutesInOrder) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->beginTime = 1700000000000;
  for (const char* text : {"first topic", "second topic"})
    aigc().aigcContentList.push_back(QeBMConfAIGCContentBase::getAigcItemByJson(
        Json{{"type", "topic"}, {"content", text}, {"segId", "s"}, {"sortTime", 1000},
             {"deleted", false}}));
  // Nothing goes out before there is a window.
  manager().syncDataToAIGCWindow();
  clock.runUntilIdle();
  EXPECT_TRUE(windowData().empty());
  show();
  callFromWindow(7, "window_ready");
  const auto data = windowData();
  ASSERT_EQ(data.size(), 1u);
  const Json sent = Json::parse(data[0].substr(data[0].find(' ') + 1));
  EXPECT_EQ(data[0].substr(0, data[0].find(' ')), "sync_message");
  EXPECT_EQ(sent["conf_begin_time"], 1700000000000);
  ASSERT_EQ(sent["list"].size(), 2u);
  EXPECT_EQ(sent["list"][0].dump(), aigc().aigcContentList[0]->toJson().dump());
  EXPECT_EQ(sent["list"][1]["content"], "second topic");
  // Without a conference nothing is sent.
  service().currentConf.reset();
  manager().syncDataToAIGCWindow();
  clock.runUntilIdle();
  EXPECT_EQ(windowData().size(), 1u);
}

TEST_F(ConfAigcManagerTest, ClosedByTheBarAndMadeAgainAfterItsRelease) {
  current(ConfClientStatus::onGoing);
  // Without a window the close only logs.
  close();
  EXPECT_TRUE(actions().empty());
  toolBar = ConfToolBarStateChangeNotifier::create(std::make_shared<SharingWindow>());
  ConfAigcManager::installActions(toolBar);
  ConfToolBarMinutesActions::installed().showAigcWindow();
  clock.runUntilIdle();
  ASSERT_EQ(manager().windowId(), 7);
  windowCalls.clear();
  // The user's close switches the bar off, and the bar closes the window.
  callFromWindow(7, "window_close");
  EXPECT_EQ(actions(), (std::vector<std::string>{"7 close"}));
  // Still known until it reports its release; calls of another id are not its own.
  EXPECT_EQ(manager().windowId(), 7);
  callFromWindow(8, "window_release");
  EXPECT_EQ(manager().windowId(), 7);
  callFromWindow(7, "window_release");
  EXPECT_EQ(manager().windowId(), std::nullopt);
  // A late call of the released window changes nothing.
  callFromWindow(7, "window_style_change", {{"independent", false}});
  EXPECT_TRUE(manager().independent());
  windowCalls.clear();
  show();
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window"}));
  EXPECT_EQ(manager().windowId(), 8);
}

TEST_F(ConfAigcManagerTest, MalformedStyleChangeKeepsTheStyle) {
  current(ConfClientStatus::onGoing);
  show();
  for (const Json& args : {Json(nullptr), Json("false"), Json{{"independent", 0}},
                           Json{{"other", false}}, Json::array({false})}) {
    callFromWindow(7, "window_style_change", args);
    EXPECT_TRUE(manager().independent()) << args.dump();
  }
  callFromWindow(7, "something_else", {{"independent", false}});
  EXPECT_TRUE(manager().independent());
}

}  // namespace
