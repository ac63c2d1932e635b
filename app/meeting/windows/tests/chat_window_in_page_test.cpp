// The chat window as the main window page wires it: the screen-share bar's
// command opens it, and while it is shown the page raises no unread mark.
#include <QApplication>

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conference_main_app.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/windows/conf_chat_manager.h"

namespace {

using namespace window_testing;

// Built on the first call and never deleted. argc, name and argv are static because QApplication
// refers to them for as long as it lives.
QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "velacord-chat-window-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ChatWindowInPageTest : public WindowStateTest {
 protected:
  // The page takes the place of the base fixture's window and content, so both are disposed before
  // it is built. The chat manager is a singleton, hence the reset here and in the destructor.
  ChatWindowInPageTest() {
    widgetsApp();
    ConfChatManager::resetForTest();
    window->dispose();
    content->dispose();
    page = std::make_unique<ConferenceMainApp>();
    clock.runUntilIdle();
  }
  // The page goes first and its pending work runs out before the manager it uses is reset.
  ~ChatWindowInPageTest() override {
    page.reset();
    clock.runUntilIdle();
    ConfChatManager::resetForTest();
  }
  void deliver(const std::string& command, const Json& params) {
    ZelkMeetingChannel::instance().deliver(command, toEncodable(params));
    clock.runUntilIdle();
  }
  // Plays the host's close report: handleCall gets the window id beside an empty args value.
  static QCoro::Task<void> closeFromHost(int64_t id) {
    channels::EncodableMap args{{"windowId", id}, {"args", Value()}};
    co_await MultiWindowManager::handleCall("window_close", std::move(args));
  }
  std::unique_ptr<ConferenceMainApp> page;
};

// The shown state counts at the moment an unread count arrives: 3 comes while the window is shown
// and leaves no dot, 4 comes after the close and sets it.
TEST_F(ChatWindowInPageTest, TheCommandOpensTheChatAndItsShownStateHoldsBackTheRedDot) {
  EXPECT_FALSE(ConfWindowStateChangeNotifier::chatWindowShown());
  deliver("open_chat_im_panel",
          Json{{"independent", true},
               {"screenRect", {{"left", 10}, {"top", 20}, {"width", 300}, {"height", 400}}}});
  ASSERT_FALSE(windowCalls.empty());
  EXPECT_EQ(windowCalls[0].method, "create_window");
  const Json options = fromEncodable(windowCalls[0].arguments);
  EXPECT_EQ(options["routeName"], "ConfChatWindow?independent=true");
  EXPECT_TRUE(ConfWindowStateChangeNotifier::chatWindowShown());
  page->toolBar()->onUnreadMsgCountChanged(3);
  EXPECT_FALSE(page->toolBar()->showChatRedDot());
  // Once the window reports it closed, new messages mark the button again.
  engine::detach(closeFromHost(*ConfChatManager::instance().windowId()));
  // The close runs as a detached coroutine, so the shown state is read after the clock has drained
  // it.
  clock.runUntilIdle();
  EXPECT_FALSE(ConfWindowStateChangeNotifier::chatWindowShown());
  page->toolBar()->onUnreadMsgCountChanged(4);
  EXPECT_TRUE(page->toolBar()->showChatRedDot());
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
