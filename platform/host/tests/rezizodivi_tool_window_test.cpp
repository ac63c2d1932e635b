// The host's rezizodivi tool-bar window: opened once, shown again, hidden
// and closed on the main engine's relayed commands.
#include "platform/host/rezizodivi_tool_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

// Drives the tool window through the two signals it must react to, relayed commands and the end of
// an engine, and records what it asks for. The three actions start no engine: each appends a line
// to done_, and opening hands out an id counted up from next_. The tests compare done_ as a whole,
// so a superfluous action fails them as surely as a missing one.
class RezizOdiviToolWindowTest : public ::testing::Test {
 protected:
  RezizOdiviToolWindowTest() {
    engine::testing::qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    events_ = std::make_unique<WindowEvents>(*host_, *api_);
    window_ = std::make_unique<RezizOdiviToolWindow>(
        *host_, *events_,
        RezizOdiviToolWindow::Actions{
            [this](const std::string& page, const std::string& lang) {
              done_.push_back("open " + page + " " + lang);
              return EngineId{++next_};
            },
            [this](EngineId id, bool visible) {
              done_.push_back((visible ? "show " : "hide ") + std::to_string(id));
            },
            [this](EngineId id) { done_.push_back("close " + std::to_string(id)); }});
  }
  void relay(const char* command) { emit events_->relayRequested(1, command, {0}); }

  // Members are destroyed in reverse order, so window_ goes before the events_ and host_ it was
  // built on, and the data directory goes last.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<WindowEvents> events_;
  std::unique_ptr<RezizOdiviToolWindow> window_;
  std::vector<std::string> done_;
  // Raised before use: the first window opened gets 41 and the next 42.
  EngineId next_ = 40;
};

TEST_F(RezizOdiviToolWindowTest, OneWindowOpensHidesShowsAgainAndCloses) {
  // Leaves no line in done_, whose first entry must be the open.
  relay("white_board_tool_hide_window");  // nothing open yet
  relay("white_board_tool_open_window");
  relay("white_board_tool_hide_window");
  relay("white_board_tool_open_window");
  relay("white_board_tool_select_item");  // not the window's
  relay("white_board_tool_close_window");
  // The second close finds no window and must add nothing after "close 41".
  relay("white_board_tool_close_window");
  EXPECT_EQ(done_, (std::vector<std::string>{"open /RezizOdiviToolBar zh", "hide 41", "show 41",
                                             "close 41"}));
  EXPECT_EQ(window_->window(), 0);
  // After a close the next open starts a new window.
  relay("white_board_tool_open_window");
  EXPECT_EQ(window_->window(), 42);
}

TEST_F(RezizOdiviToolWindowTest, AWindowThatEndedByItselfIsOpenedAgain) {
  relay("white_board_tool_open_window");
  // 41 is the id the open just returned. Once that engine is gone, the next command must open anew
  // rather than show 41.
  emit host_->engineGone(41, "crashed");
  relay("white_board_tool_open_window");
  EXPECT_EQ(done_, (std::vector<std::string>{"open /RezizOdiviToolBar zh", "open /RezizOdiviToolBar zh"}));
}

}  // namespace
}  // namespace devhost
