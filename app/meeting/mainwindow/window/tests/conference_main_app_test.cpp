// The main window page owns its state holders: it reads them by type, joins
// the tool bar to the window state, and makes the whole set anew after a
// conference ends.
#include "app/meeting/mainwindow/window/conference_main_app.h"

#include <QBoxLayout>
#include <QPointer>

#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_content.h"
#include "app/shell/pending_page.h"

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/conf_main_window_seams.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"

namespace {

using namespace window_testing;

class ConferenceMainAppTest : public WindowStateTest {
 protected:
  ConferenceMainAppTest() {
    widgetsApp();
    // Only the page's own holders take part.
    window->dispose();
    content->dispose();
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
    page = std::make_unique<ConferenceMainApp>();
    clock.runUntilIdle();
  }
  ~ConferenceMainAppTest() override {
    page.reset();
    clock.runUntilIdle();
  }
  int64_t sentCount(const std::string& key) const {
    int64_t n = 0;
    for (const auto& s : sent)
      if (s.key == key) ++n;
    return n;
  }

  std::unique_ptr<ConferenceMainApp> page;
};

TEST_F(ConferenceMainAppTest, ReadsEachHolderByItsType) {
  ASSERT_TRUE(page->toolBar());
  EXPECT_EQ(page->read<ConfToolBarStateChangeNotifier>(), page->toolBar());
  EXPECT_EQ(page->read<ConfWindowStateChangeNotifier>(), page->windowState());
  EXPECT_EQ(page->read<ConfMainContentStateChangeNotifier>(), page->mainContent());
  EXPECT_TRUE(page->read<ConfTitleBarViewModel>());
  EXPECT_TRUE(page->read<ConfMemberListViewModel>());
  // A type the window holds none of.
  EXPECT_EQ(page->read<ZelkMeetingBaseViewModel>(), nullptr);
  EXPECT_EQ(ConferenceMainApp::current(), page.get());
}

TEST_F(ConferenceMainAppTest, TheWindowsHostEventsAndCommandsReachItsHoldersWhileItLives) {
  std::vector<QSizeF> sizes;
  auto subscription = Api2FrontImpl::getEventBus().on<ConfWindowSizeChangeEvent>(
      [&](const ConfWindowSizeChangeEvent& e) { sizes.push_back(e.size); });
  DesktopEventBroadcast::fireNativeEvent("conf_window_size_change",
                                         std::string(R"({"width": 800, "height": 600})"));
  clock.runUntilIdle();
  EXPECT_EQ(sizes, (std::vector<QSizeF>{QSizeF(800, 600)}));
  // Another window's barrage switch reaches the page's own messages state.
  ASSERT_TRUE(page->read<ConfMessagesStateChangeNotifier>()->isShow());
  channels::EncodableList args;
  args.emplace_back("open_close_barrage");
  args.emplace_back();
  host.push(kMeetingToFrontCommand, Value(std::move(args)));
  clock.runUntilIdle();
  EXPECT_FALSE(page->read<ConfMessagesStateChangeNotifier>()->isShow());
  page.reset();
  clock.runUntilIdle();
  DesktopEventBroadcast::fireNativeEvent("conf_window_size_change",
                                         std::string(R"({"width": 640, "height": 480})"));
  clock.runUntilIdle();
  EXPECT_EQ(sizes.size(), 1u);
}

TEST_F(ConferenceMainAppTest, ACloseRequestDuringACallHangsUpThroughItsToolBar) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  clearTraffic();
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
  page->windowState()->toFrontCommand("conf_main_window_event_should_close", Value());
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("event_show_native_dialog").size(), 1u);
  EXPECT_EQ(sentCount("multimedia:leave"), 1);
}

TEST_F(ConferenceMainAppTest, TheEndOfAConferenceMakesTheHoldersAnew) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  const auto oldBar = page->toolBar();
  const auto oldWindow = page->windowState();
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  ASSERT_TRUE(page->toolBar());
  EXPECT_NE(page->toolBar(), oldBar);
  EXPECT_NE(page->windowState(), oldWindow);
  EXPECT_TRUE(oldBar->isDisposed());
  EXPECT_TRUE(oldWindow->isDisposed());
  EXPECT_EQ(page->read<ConfToolBarStateChangeNotifier>(), page->toolBar());
  // The new tool bar is the one the new window state hangs up with.
  EXPECT_FALSE(page->toolBar()->isDisposed());
  EXPECT_EQ(page->read<ConfWindowStateChangeNotifier>(), page->windowState());
}

TEST_F(ConferenceMainAppTest, TheContentAreaStandsBetweenTheBarsOnEachSetOfHolders) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  ConfMainContent* area = page->contentArea();
  ASSERT_TRUE(area);
  const auto gallery = page->read<ZelkGalleryPageViewModel>();
  ASSERT_TRUE(gallery);
  EXPECT_EQ(area->holders().gallery, gallery);
  EXPECT_EQ(area->holders().content, page->mainContent());
  EXPECT_EQ(page->contentToasts(), area->toasts());
  auto* column = static_cast<QBoxLayout*>(page->layout());
  ASSERT_EQ(column->count(), 3);
  EXPECT_EQ(column->itemAt(1)->widget(), area);
  EXPECT_EQ(page->findChildren<PendingPage*>().size(), 0u);

  const QPointer<ConfMainContent> oldArea = area;
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  EXPECT_TRUE(gallery->isDisposed());
  EXPECT_FALSE(oldArea);
  ASSERT_TRUE(page->contentArea());
  EXPECT_EQ(page->contentArea()->holders().gallery, page->read<ZelkGalleryPageViewModel>());
  EXPECT_NE(page->read<ZelkGalleryPageViewModel>(), gallery);
  EXPECT_EQ(static_cast<QBoxLayout*>(page->layout())->itemAt(1)->widget(), page->contentArea());
}

TEST_F(ConferenceMainAppTest, TheIdleCountdownEndsTheMeetingThroughThePagesToolBar) {
  int64_t idleMs = 0;
  ConfMainContentStateChangeNotifier::setIdleClock([&] { return idleMs; });
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  clearTraffic();
  logs.clear();
  ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>()->notifyIdleShouldCancel("3",
                                                                                           "600");
  EXPECT_TRUE(page->mainContent()->idleShouldCancel());
  EXPECT_FALSE(page->read<ConfMemberListViewModel>()->buttonEnable());
  // Meanwhile the tool bar's clicks only end the reminder: its window peer says so.
  EXPECT_TRUE(ConfToolBarWindowPeerAdapter(page->windowState(), page->mainContent())
                  .idleShouldCancel());
  for (int i = 0; i < 3; ++i) {
    idleMs += 1000;
    clock.advance(1000);
  }
  EXPECT_EQ(page->mainContent()->idleRemainSeconds, "0");
  EXPECT_TRUE(logged("hangupAll 全员挂断"));
  ConfMainContentStateChangeNotifier::setIdleClock({});
}

class ConferenceMainAppWebTest : public meeting_testing::WithMeetingWeb<ConferenceMainAppTest> {};

TEST_F(ConferenceMainAppWebTest, AnAnonymousInviteOpensTheBookedMeetingsDetails) {
  host.answerHostEvent("show_global_float_page", Value());
  runLive(service().joinConference(meetingRecord()));
  clearTraffic();
  auto panel = page->read<ConfMemberListViewModel>();
  panel->isAnonymous = true;
  panel->inviterMemberAction();
  ASSERT_TRUE(until([&] { return !host.sentMessages("show_global_float_page").empty(); }));
  const auto pages = messages("show_global_float_page");
  EXPECT_EQ(pages[0]["page"], "conf_share_detail");
  EXPECT_EQ(pages[0]["param"]["is_anonymous"], true);
  EXPECT_EQ(pages[0]["param"]["show_anonymous_top_tips"], true);
  // The window state holds it as its open dialog.
  ASSERT_TRUE(page->windowState()->meetingDetailDialog());
  EXPECT_EQ((*page->windowState()->meetingDetailDialog())["detail"], pages[0]["param"]["detail"]);
  EXPECT_EQ(pages[0]["param"]["detail"]["subject"], "Weekly");
  EXPECT_EQ(pages[0]["param"]["detail"]["conf_id"], std::to_string(kMeetingCid));
  // The window's frame is the page's place.
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["width"].get<double>(), 1280);
}

}  // namespace
