// The main meeting page keeps the share states with its other holders: it
// reads them by type, the knowledge share learns who shares from the main
// content, and both are made anew after a conference ends.
#include <QWidget>

#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/share/tests/share_state_fixture.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conference_main_app.h"

namespace {

using namespace share_testing;

class ShareStatesInPageTest : public ShareStateTest {
 protected:
  ShareStatesInPageTest() {
    for (const char* event :
         {"conf_layout_switch", "set_window_frame_on_screen", "get_window_frame_on_screen",
          "get_visible_frame_of_screen", "get_frame_of_screen", "isShareScreenMsg"})
      host.answerHostEvent(event, Value());
    host.answerHostEvent("get_view_frame_on_screen",
                         Value(channels::EncodableMap{
                             {"left", 0.0}, {"top", 0.0}, {"width", 1280.0}, {"height", 800.0}}));
    page = std::make_unique<ConferenceMainApp>();
    clock.runUntilIdle();
  }
  ~ShareStatesInPageTest() override {
    page.reset();
    clock.runUntilIdle();
  }
  std::unique_ptr<ConferenceMainApp> page;
};

TEST_F(ShareStatesInPageTest, TheShareStatesAreReadByTypeAndMadeAnewAfterAConference) {
  const auto lum = page->read<ConfLumShareStateChangeNotifier>();
  const auto board = page->read<ConfRezizOdiviStateChangeNotifier>();
  const auto barrage = page->read<ConfMessagesStateChangeNotifier>();
  ASSERT_TRUE(lum);
  ASSERT_TRUE(board);
  ASSERT_TRUE(barrage);

  joinMeeting();
  // The main content's sharer is the user: new requests open the list.
  page->mainContent()->shareMember = conf().currentMember();
  QWidget bar;
  bar.resize(40, 20);
  ConfLumShareStateChangeNotifier::notifyWindowKey().attach(&bar);
  lum->setNotifyNum(2);
  run(lum->_onAuthNoticeChange());
  EXPECT_EQ(hostCommands("openAuthNoticeDetail").size(), 1u);

  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  EXPECT_TRUE(lum->isDisposed());
  EXPECT_TRUE(board->isDisposed());
  const auto newLum = page->read<ConfLumShareStateChangeNotifier>();
  ASSERT_TRUE(newLum);
  EXPECT_NE(newLum, lum);
  EXPECT_FALSE(newLum->isDisposed());
  EXPECT_NE(page->read<ConfRezizOdiviStateChangeNotifier>(), board);
  EXPECT_TRUE(barrage->isDisposed());
  EXPECT_NE(page->read<ConfMessagesStateChangeNotifier>(), barrage);
}

}  // namespace
