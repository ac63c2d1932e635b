// The main window page owns its state holders: it reads them by type, joins
// the tool bar to the window state, and makes the whole set anew after a
// conference ends.
#include "app/meeting/mainwindow/window/conference_main_app.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_guide.h"
#include "app/meeting/ai/conf_aigc/conf_screen_shot_btn.h"
#include "app/meeting/ai/conf_subtitle_manager.h"
#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/content/conf_main_small_content.h"
#include "app/meeting/content/conf_right_panel.h"
#include "app/meeting/content/conf_video_list_widgets.h"
#include "app/meeting/content/shared_content_widgets.h"
#include "app/meeting/content/members/conf_member_entry_page.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/content/zelk_conf_net_status_widget.h"
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/share/share_records.h"
#include "app/meeting/mainwindow/title/conf_in_mute_toast_manager.h"
#include "app/meeting/bars/conf_title_bar.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"
#include "app/meeting/mainwindow/window/conf_main_window_aigc_bar.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/conf_main_window_screen_shot.h"
#include "app/meeting/mainwindow/window/conf_main_window_seams.h"
#include "app/meeting/mainwindow/window/conf_main_window_smart_record.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"
#include "app/services/velacord_state_change_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/pending_page.h"
#include "platform/navigator/navigator.h"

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
    for (const char* event : {"page_ready", "local_report"}) host.answerHostEvent(event, Value());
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

  // The page places its views on a shown window; nothing opens a panel.
  void showAt(int w, int h) {
    page->toolBar()->setSelectMember(false);
    page->resize(w, h);
    page->show();
    clock.runUntilIdle();
  }

  // Opens the right panel on the member page of the shown window.
  ConfMemberEntryPage* openMemberPage() {
    page->toolBar()->setSelectMember(true);
    clock.runUntilIdle();
    page->rightPanel()->onPanelSelTap(ConfMemberPanelSel::memberList);
    clock.runUntilIdle();
    return dynamic_cast<ConfMemberEntryPage*>(page->rightPanel()->panelContent());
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

// The app's own router lines, as the host's log got them.
std::vector<std::string> routerLines(const app_testing::HostApiScript& host) {
  std::vector<std::string> out;
  const std::string tag = "[ConferenceAppRouter]--";
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string msg = Json::parse(m.params.value_or("{}")).value("msg", std::string());
    if (msg.rfind(tag, 0) == 0) out.push_back(msg.substr(tag.size()));
  }
  return out;
}

TEST_F(ConferenceMainAppTest, ItsNavigatorShowsTheMeetingPageAndNamesAnyOtherRoute) {
  // The page stands in the app's navigator, which the runtime's page
  // requests now reach.
  ASSERT_TRUE(page->mainWindow());
  ASSERT_EQ(page->navigator()->depth(), 1);
  EXPECT_EQ(page->navigator()->topRoute()->view(), page->mainWindow());
  EXPECT_EQ(AppRuntime::instance().navigatorKey, ConferenceMainApp::navigatorKey());
  EXPECT_EQ(nav::Navigator::of(ConferenceMainApp::navigatorKey()), page->navigator());
  showAt(1000, 700);
  EXPECT_EQ(page->titleBarView()->parentWidget(), page->mainWindow());
  EXPECT_EQ(page->mainWindow()->geometry(), QRect(0, 0, 1000, 700));

  struct Case {
    std::optional<std::string> name;
    bool meetingPage;
    const char* path;
  };
  const Case cases[] = {
      {"/ConfMainWindow?currentUser=%7B%7D", true, "/ConfMainWindow"},
      {"/ConfMainWindowX", false, "/ConfMainWindowX"},
      {"ConfMainWindow", false, "ConfMainWindow"},
      {std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    host.clearSent();
    auto route = ConferenceMainApp::_generateRoute(nav::RouteSettings{c.name, {}});
    ASSERT_TRUE(route);
    nav::Navigator navigator(nav::NavigatorKey(), nullptr);
    navigator.push(std::move(route));
    QWidget* view = navigator.topRoute()->view();
    EXPECT_EQ(dynamic_cast<ConfMainWindow*>(view) != nullptr, c.meetingPage);
    if (!c.meetingPage) {
      auto* label = qobject_cast<QLabel*>(view);
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text().toStdString(), "No route defined for " + c.name.value_or(""));
      EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    }
    EXPECT_EQ(routerLines(host),
              (std::vector<std::string>{std::string("generateRoute ") + c.path}));
  }
}

TEST_F(ConferenceMainAppTest, AnotherInitialRouteKeepsTheHoldersButShowsNoMeeting) {
  page.reset();
  clock.runUntilIdle();
  host.clearSent();
  page = std::make_unique<ConferenceMainApp>("/Elsewhere");
  EXPECT_EQ(routerLines(host),
            (std::vector<std::string>{"ConferenceMainApp build", "initialRoute: /Elsewhere",
                                      "generateRoute /Elsewhere", "_createConfState"}));
  EXPECT_FALSE(page->mainWindow());
  auto* label = qobject_cast<QLabel*>(page->navigator()->topRoute()->view());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), QStringLiteral("No route defined for /Elsewhere"));
  // The holders still serve the engine; no meeting view is made anywhere.
  EXPECT_TRUE(page->windowState());
  EXPECT_TRUE(page->read<ZelkGalleryPageViewModel>());
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  EXPECT_FALSE(page->titleBarView());
  EXPECT_FALSE(page->toolBarView());
  EXPECT_FALSE(page->contentArea());
  EXPECT_FALSE(page->rightPanel());
  EXPECT_FALSE(page->statusNotices());
  host.clearSent();
  page.reset();
  EXPECT_EQ(routerLines(host), (std::vector<std::string>{"_disposeConfState"}));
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

// The host's share rect closes the subtitle window the page's own manager
// opened, however the rect compares with the one before.
TEST_F(ConferenceMainAppTest, AShareRectClosesTheSubtitleWindowOfThePagesManager) {
  for (const char* rect : {R"({"left": 0, "top": 0, "width": 1920, "height": 1080})",
                           R"({"left": 0, "top": 0, "width": 0, "height": 0})"}) {
    SCOPED_TRACE(rect);
    ConfSubtitleManager::instance().showSubtitleWindow();
    clock.runUntilIdle();
    ASSERT_FALSE(windowActions().empty());
    EXPECT_EQ(windowActions().back().rfind("show", 0), 0u);
    windowCalls.clear();
    DesktopEventBroadcast::fireNativeEvent(
        "conf_start_share_action_sync", std::string(R"({"shareRect": )") + rect + "}");
    clock.runUntilIdle();
    const auto actions = windowActions();
    EXPECT_NE(std::find_if(actions.begin(), actions.end(),
                           [](const std::string& a) { return a.rfind("close", 0) == 0; }),
              actions.end());
  }
}

// The feedback item of a more menu, relayed to the main engine, opens the
// page's own title bar's feedback page, and nothing once the page is gone.
TEST_F(ConferenceMainAppTest, AnotherWindowsFeedbackItemOpensTheTitleBarsFeedbackPage) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  const auto feedbackOpened = [this] {
    int count = 0;
    for (const auto& m : host.sentMessages("log_event")) {
      const Json line = Json::parse(m.params.value_or("{}"));
      count += line.value("msg", "") == "[ConfTitleBar]--openFeedbackPage";
    }
    return count;
  };
  const auto deliver = [this] {
    channels::EncodableList args;
    args.emplace_back("open_feedback_page");
    args.emplace_back(channels::EncodableMap{});
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
    clock.runUntilIdle();
  };
  deliver();
  EXPECT_EQ(feedbackOpened(), 1);
  page.reset();
  clock.runUntilIdle();
  deliver();
  EXPECT_EQ(feedbackOpened(), 1);
  EXPECT_TRUE(uncaught.empty());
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

TEST_F(ConferenceMainAppTest, ACallStartedDuringAMeetingKeepsItsMembersAndDevicesAcrossTheSwitch) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  // The user starts a call to Bob with the microphone off and the camera on,
  // the opposite of a fresh call's own choice, and confirms leaving the meeting.
  auto self = ConferenceMember::create(kSelf, std::nullopt, "Me");
  self->micState = DeviceState::closeBySelf;
  self->camState = DeviceState::open;
  Conference call;
  call.mediaType = MediaType::video;
  const Json params{
      {"action", "create"},
      {"conf_info", call.toJson()},
      {"members",
       Json::array({self->toJson(), ConferenceMember::create(kBob, std::nullopt, "Bob")->toJson()})}};
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
  host.answerHostEvent("permission_manager_event", Value(true));
  clearTraffic();
  page->windowState()->toFrontCommand("sync_rejoin_conf_event", toEncodable(params));
  // Past the end ring of the meeting, well before Bob's ringing runs out.
  clock.advance(10000);
  EXPECT_EQ(sentCount("multimedia:leave"), 1);
  const auto& started = service().currentConf;
  ASSERT_TRUE(started);
  EXPECT_NE(started->cid, kMeetingCid);
  EXPECT_NE(started->getMemberById(kBob), nullptr);
  ASSERT_TRUE(started->currentMember());
  EXPECT_EQ(started->currentMember()->micState, DeviceState::closeBySelf);
  EXPECT_EQ(started->currentMember()->camState, DeviceState::open);
  std::vector<std::string> creates;
  for (const auto& s : sent)
    if (s.key == "multimedia:create") creates.push_back(s.body);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_NE(creates[0].find(R"(<member imid="10003")"), std::string::npos) << creates[0];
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

TEST_F(ConferenceMainAppTest, TheHoldersAreMadeAndDisposedInOneOrder) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  // Each holder registers with the services as it is made, so the conference
  // service tells them in the order they were made.
  std::vector<std::string> heard;
  const auto watch = [&](ZelkMeetingBaseViewModel* holder) {
    holder->addListener([&heard, holder] {
      if (std::find(heard.begin(), heard.end(), holder->runtimeType()) == heard.end())
        heard.push_back(holder->runtimeType());
    });
  };
  watch(page->read<ConfMainContentStateChangeNotifier>().get());
  watch(page->read<ConfMemberListViewModel>().get());
  watch(page->read<ConfToolBarStateChangeNotifier>().get());
  service().notifyJoinedMemberChanged();
  const std::vector<std::string> made{"ConfToolBarStateChangeNotifier", "ConfMemberListViewModel",
                                      "ConfMainContentStateChangeNotifier"};
  EXPECT_EQ(heard, made);

  // The end of the conference disposes the nine in the order they were made.
  logs.clear();
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  const std::vector<std::string> holders{
      "ConfWindowStateChangeNotifier",   "ConfToolBarStateChangeNotifier",
      "ConfLumShareStateChangeNotifier", "ConfTitleBarViewModel",
      "ConfMemberListViewModel",         "ConfMainContentStateChangeNotifier",
      "ConfMessagesStateChangeNotifier", "ConfRezizOdiviStateChangeNotifier",
      "ZelkGalleryPageViewModel"};
  std::vector<std::string> disposed;
  const std::string mark = "viewmodel dispose:";
  for (const auto& line : logs) {
    const auto at = line.find(mark);
    if (at == std::string::npos) continue;
    const size_t from = at + mark.size();
    const std::string type = line.substr(from, line.find(' ', from) - from);
    if (std::find(holders.begin(), holders.end(), type) != holders.end()) disposed.push_back(type);
  }
  EXPECT_EQ(disposed, holders);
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
  showAt(1000, 700);
  EXPECT_EQ(page->titleBarView()->geometry(), QRect(0, 0, 1000, 40));
  EXPECT_EQ(area->geometry(), QRect(0, 40, 1000, 700 - 40 - 52));
  EXPECT_EQ(page->toolBarView()->geometry(), QRect(0, 700 - 52, 1000, 52));
  EXPECT_EQ(page->findChildren<PendingPage*>().size(), 0u);
  // The title bar's network mark is the network icon on the page's tool bar.
  // (The icon has no meta object of its own, so it is told apart by its type.)
  const auto icons = page->titleBarView()->findChildren<QWidget*>();
  EXPECT_EQ(std::count_if(icons.begin(), icons.end(),
                          [](QWidget* w) { return dynamic_cast<ZelkConfNetStatusWidget*>(w); }),
            1);

  const QPointer<ConfMainContent> oldArea = area;
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  EXPECT_TRUE(gallery->isDisposed());
  EXPECT_FALSE(oldArea);
  ASSERT_TRUE(page->contentArea());
  EXPECT_EQ(page->contentArea()->holders().gallery, page->read<ZelkGalleryPageViewModel>());
  EXPECT_NE(page->read<ZelkGalleryPageViewModel>(), gallery);
  EXPECT_EQ(page->contentArea()->geometry(), QRect(0, 40, 1000, 700 - 40 - 52));
  EXPECT_EQ(page->contentArea()->parentWidget(), page->mainWindow());
}

// A click on the title bar's network icon opens the network panel under it
// and reports the conference of the moment the panel opened.
TEST_F(ConferenceMainAppTest, TheTitleBarsNetworkIconOpensThePanelAndReportsTheConference) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  host.answerHostEvent("show_global_float_page", Value(true));
  // While the host looks up the frame, the current conference becomes
  // another one.
  constexpr int64_t kLaterCid = 770099;
  host.answerHostEvent("get_view_frame_on_screen", [this](const Front2NAMessage&) {
    service().currentConf->cid = kLaterCid;
    return Value(rect(QRectF(320, 140, 1000, 700)));
  });
  ZelkConfNetStatusWidget* icon = nullptr;
  for (QWidget* w : page->titleBarView()->findChildren<QWidget*>())
    if (!icon) icon = dynamic_cast<ZelkConfNetStatusWidget*>(w);
  ASSERT_NE(icon, nullptr);
  clearTraffic();
  pointer_events::click(icon, QPointF(icon->rect().center()));
  clock.runUntilIdle();
  const auto pages = messages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "conf_net_info");
  const QRectF r = getWidgetRect(icon);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["left"].get<double>(), 320 + r.left() + r.width() / 2 - 85);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["top"].get<double>(), 140 + r.bottom());
  EXPECT_EQ(pages[0]["rect"]["width"], 170);
  EXPECT_EQ(pages[0]["rect"]["height"], 151);
  const auto reports = reportsOf("20003.3.1");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], Json({{"id", std::to_string(kLaterCid)}}));
}

TEST_F(ConferenceMainAppTest, TheRightPanelStandsBesideTheAreaWithItsArrowUnderTheOpenButton) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  struct Case {
    const char* name;
    bool member, summary, summaryButton, note, noteButton;
    bool panel;
    int arrowX;
  };
  const Case cases[] = {
      {"nothing open", false, false, true, false, true, false, 0},
      {"members", true, false, true, false, true, true, 143},
      {"members, summary button hidden", true, false, false, false, true, true, 275},
      {"summary", false, true, true, false, true, true, 209},
      {"summary without its button", false, true, false, false, true, false, 0},
      {"notes", false, false, true, true, true, true, 275},
      {"notes without their button", false, false, true, true, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = page->toolBar();
    bar->setShowSummaryBtn(c.summaryButton);
    bar->setShowNoteBtn(c.noteButton);
    bar->setSelectMember(c.member);
    bar->setSelectSummary(c.summary);
    bar->setSelectNote(c.note);
    clock.runUntilIdle();
    ConfRightPanel* panel = page->rightPanel();
    ASSERT_TRUE(panel);
    const int right = c.panel ? 332 : 0;
    EXPECT_EQ(page->contentArea()->geometry(), QRect(0, 40, 1000 - right, 700 - 40 - 52));
    EXPECT_EQ(panel->isVisibleTo(page.get()), c.panel);
    if (!c.panel) continue;
    const int h = 700 - 40 - 45;
    EXPECT_EQ(panel->geometry(), QRect(1000 - 332, 40, 332, h));
    const QRegion mask = panel->mask();
    // The lowest 7 rows are cut away but for the arrow's point.
    EXPECT_TRUE(mask.contains(QPoint(c.arrowX + 7, h - 2)));
    EXPECT_FALSE(mask.contains(QPoint(c.arrowX - 3, h - 2)));
    EXPECT_FALSE(mask.contains(QPoint(c.arrowX + 18, h - 2)));
    EXPECT_TRUE(mask.contains(QPoint(c.arrowX - 3, h - 8)));
    EXPECT_TRUE(mask.contains(QPoint(331, 0)));
  }
}

TEST_F(ConferenceMainAppTest, TheRightPanelShowsTheMemberPageAndTheVideoList) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  page->toolBar()->setSelectMember(true);
  clock.runUntilIdle();
  ConfRightPanel* panel = page->rightPanel();
  ASSERT_EQ(panel->shown(), ConfRightPanel::Shown::memberPanel);
  panel->onPanelSelTap(ConfMemberPanelSel::memberList);
  clock.runUntilIdle();
  auto* entry = dynamic_cast<ConfMemberEntryPage*>(panel->panelContent());
  ASSERT_TRUE(entry);
  // It lists the page's own members.
  EXPECT_TRUE(entry->memberList());
  panel->onPanelSelTap(ConfMemberPanelSel::videoList);
  clock.runUntilIdle();
  EXPECT_TRUE(dynamic_cast<ZelkMediaVideoListWidget*>(panel->panelContent()));
  EXPECT_EQ(panel->panelContent()->geometry().top(), ConfMemberPanelHeader::kHeight);
  EXPECT_EQ(panel->panelContent()->width(), 332);
}

// The member page the right panel installs: the host's focus request moves
// the keyboard to its search field and takes it back; a lock tap goes to the
// service, the toast comes with the tap and the button follows the service's
// notify.
TEST_F(ConferenceMainAppTest, TheMemberPageLocksTheMeetingThroughTheService) {
  // The host's messages reach the engine as the app's start-up routes them.
  DesktopChannelManager::instance().init();
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  service().currentConf->currentMember()->isHost = true;
  showAt(1000, 700);
  auto* entry = openMemberPage();
  ASSERT_TRUE(entry);
  page->activateWindow();
  QApplication::setActiveWindow(page.get());
  for (const bool focus : {true, false}) {
    host.toFrontMessage(
        NA2FrontMessage{"conf_search_focus_change", Json{{"focus", focus}}.dump()});
    clock.runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(entry->searchField()->hasFocus(), focus) << focus;
  }
  auto* lock = entry->findChild<QPushButton*>("lockConf");
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->text(), "Lock");
  clearTraffic();
  lock->click();
  // Told at the tap, before the service has answered.
  ASSERT_EQ(messages("show_native_toast").size(), 1u);
  EXPECT_EQ(messages("show_native_toast")[0]["message"], S().meeting_is_locked());
  EXPECT_FALSE(service().currentConf->locked);
  clock.runUntilIdle();
  QApplication::processEvents();
  ASSERT_EQ(reportsOf("20003.9.11").size(), 1u);
  EXPECT_EQ(reportsOf("20003.9.11")[0]["sub"], "7");
  EXPECT_TRUE(service().currentConf->locked);
  lock = entry->findChild<QPushButton*>("lockConf");
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->text(), "UnLock");
  lock->click();
  clock.runUntilIdle();
  QApplication::processEvents();
  EXPECT_FALSE(service().currentConf->locked);
  EXPECT_EQ(entry->findChild<QPushButton*>("lockConf")->text(), "Lock");
}

// One tap on the add-member button is one add-member report, whether the
// selector opens or the locked meeting refuses it.
TEST_F(ConferenceMainAppTest, AnAddMemberTapIsReportedOnce) {
  DesktopChannelManager::instance().init();
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  auto* entry = openMemberPage();
  ASSERT_TRUE(entry);
  auto me = service().currentConf->currentMember();
  me->isHost = false;
  me->isCohost = false;
  for (const bool locked : {false, true}) {
    service().currentConf->locked = locked;
    auto* add = entry->findChild<QPushButton*>("addMember");
    ASSERT_TRUE(add);
    clearTraffic();
    add->click();
    clock.runUntilIdle();
    const auto reports = reportsOf("20003.9.11");
    ASSERT_EQ(reports.size(), 1u) << locked;
    EXPECT_EQ(reports[0]["sub"], "3");
    EXPECT_EQ(host.sentMessages("add_member_event").size(), locked ? 0u : 1u);
    if (locked) {
      ASSERT_EQ(messages("show_native_toast").size(), 1u);
      EXPECT_EQ(messages("show_native_toast")[0]["message"], S().meeting_is_locked());
    }
  }
}

// Pictures go to VELACORD_SCREENSHOT_DIR when that is set.
TEST_F(ConferenceMainAppTest, TheOpenMemberPanelIsDrawnWithItsArrow) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  page->toolBar()->setShowSummaryBtn(true);
  page->toolBar()->setSelectMember(true);
  page->rightPanel()->onPanelSelTap(ConfMemberPanelSel::memberList);
  clock.runUntilIdle();
  const QImage image = page->grab().toImage();
  QTemporaryDir folder;
  const QString keep = qEnvironmentVariable("VELACORD_SCREENSHOT_DIR");
  image.save(QDir(keep.isEmpty() ? folder.path() : keep).filePath("page_member_panel.png"));
  page->rightPanel()->hide();
  const QImage under = page->grab().toImage();
  const int bottom = 700 - 45;
  const QPoint point(1000 - 332 + 143 + 7, bottom - 2);
  const QPoint beside(1000 - 332 + 40, bottom - 2);
  // The arrow's point is drawn by the panel; beside it the strip shows the
  // tool bar below.
  EXPECT_EQ(image.pixel(point), image.pixel(point - QPoint(0, 7)));
  EXPECT_NE(image.pixel(point), under.pixel(point));
  EXPECT_EQ(image.pixel(beside), under.pixel(beside));
  EXPECT_NE(image.pixel(beside - QPoint(0, 7)), under.pixel(beside - QPoint(0, 7)));
}

TEST_F(ConferenceMainAppTest, TheAigcBarRaisesTheAreaOnlyWithItsEntry) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  auto bar = page->toolBar();
  bar->setShowAigcBar(true);
  clock.runUntilIdle();
  EXPECT_EQ(page->contentArea()->height(), 700 - 40 - 52);
  bar->setIsShowAIGCEntry(true);
  clock.runUntilIdle();
  EXPECT_EQ(page->contentArea()->geometry(), QRect(0, 40, 1000, 700 - 40 - 92));
  bar->setSelectMember(true);
  clock.runUntilIdle();
  EXPECT_EQ(page->contentArea()->geometry(), QRect(0, 40, 1000 - 332, 700 - 40 - 92));
}

TEST_F(ConferenceMainAppTest, TheWaitingRoomAndTheSmallStylesTakeNoPanel) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  page->toolBar()->setSelectMember(true);
  clock.runUntilIdle();
  ASSERT_TRUE(page->rightPanel()->isVisibleTo(page.get()));

  service().currentConf->setClientStatus(ConfClientStatus::waitingMasterJoin);
  service().currentConf->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::calleeWaiting;
  page->windowState()->onWaitRoomStateChanged(*service().currentConf);
  clock.runUntilIdle();
  ASSERT_EQ(page->windowState()->waitingRoomStatus(), ZelkMeetingWaitingRoomStatus::calleeWaiting);
  EXPECT_EQ(page->titleBarView()->geometry(), QRect(0, 0, 1000, 30));
  EXPECT_EQ(page->contentArea()->geometry(), QRect(0, 30, 1000, 700 - 30 - 52));
  EXPECT_FALSE(page->rightPanel()->isVisibleTo(page.get()));

  service().currentConf->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::normal;
  page->windowState()->onWaitRoomStateChanged(*service().currentConf);
  page->windowState()->setStyle(ConfMainWndStyle::small);
  clock.runUntilIdle();
  EXPECT_FALSE(page->rightPanel()->isVisibleTo(page.get()));
  EXPECT_FALSE(page->titleBarView()->isVisibleTo(page.get()));
  EXPECT_FALSE(page->toolBarView()->isVisibleTo(page.get()));
  EXPECT_FALSE(page->contentArea()->isVisibleTo(page.get()));
  ASSERT_TRUE(page->smallContent());
  EXPECT_EQ(page->smallContent()->geometry(), QRect(0, 0, 1000, 700));
}

// The back button's state the host reports reaches the page's own
// knowledge-share state, and the more-share menu the page's content opens
// carries it with the zoom state.
TEST_F(ConferenceMainAppTest, TheMoreShareMenuCarriesTheHostsBackButtonState) {
  host.answerHostEvent("show_global_float_page", Value());
  const auto menuParams = [this] {
    page->mainContent()->showConfShareMoreMenuWindow(QRectF(100, 10, 40, 30),
                                                     ZelkMeetingForceMasterType::lumShare);
    clock.runUntilIdle();
    const auto shown = host.sentMessages("show_global_float_page");
    EXPECT_FALSE(shown.empty());
    return shown.empty() ? Json() : Json::parse(*shown.back().params)["param"];
  };
  Json params = menuParams();
  EXPECT_EQ(params.dump(),
            R"({"originX":448.0,"originY":180.0,"arrowEdge":1,"forceMasterType":4,)"
            R"("shareScreenScaleState":{"canZoomIn":true,"canZoomOut":true,"canResetScale":false}})");
  channels::EncodableList args;
  args.emplace_back("updateLumShareButtonStateCallback");
  args.push_back(toEncodable(Json{{"button", 0}, {"enable", true}}));
  host.push(kMeetingToFrontCommand, Value(std::move(args)));
  clock.runUntilIdle();
  params = menuParams();
  EXPECT_EQ(params["lumShareButtonState"], (Json{{"enable", true}, {"button", 0}}));
  EXPECT_EQ(ConfMoreShareParams::fromJson(params).lumShareButtonState,
            (LUMShareButtonState{LUMShareButton::lumShareButtonBack, true}));
}

// While the page's window shares its screen, a timer period reaches the
// share bar's engine and, through the page's own float-page manager, the
// open template-timer page with the same data.
TEST_F(ConferenceMainAppTest, ASharingWindowsTimerReachesTheShareBarAndTheTimerPage) {
  host.answerHostEvent("call_global_float_page_method", Value());
  DesktopChannelManager::instance().lastShownFloatPage = "conf_template_timer";
  CustomTimerEntity timer;
  timer.expiry = 300000;
  timer.running = true;
  auto& bar = ConfEngineStateUtil::instance().deskTopBar;
  ASSERT_TRUE(bar);
  bar->onTimerPeriod(timer, 42000, "Alice");
  clock.runUntilIdle();
  // Not sharing: nothing for the bar, nothing for the page.
  EXPECT_TRUE(hostCommands("engine_state_sync").empty());
  EXPECT_TRUE(host.sentMessages("call_global_float_page_method").empty());

  page->windowState()->setStyle(ConfMainWndStyle::screenShare);
  bar->onTimerPeriod(timer, 42000, "Alice");
  clock.runUntilIdle();
  const Json params{{"timerMap", timer.toJson()}, {"opUserName", "Alice"},
                    {"localRemainTimeMs", 42000}};
  EXPECT_EQ(hostCommands("engine_state_sync"),
            (std::vector<Json>{{{"callMethod", "timer_period"},
                                {"engineTypes", Json::array({1})},
                                {"callParams", params}}}));
  const auto calls = host.sentMessages("call_global_float_page_method");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(Json::parse(calls[0].params.value_or("null")),
            (Json{{"method", "update"},
                  {"param", {{"type", "onTimerPeriod"}, {"data", params}}}}));
  DesktopChannelManager::instance().lastShownFloatPage = "blank";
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
  EXPECT_TRUE(
      ConfToolBarWindowPeerAdapter(page->windowState(), page->mainContent()).idleShouldCancel());
  for (int i = 0; i < 3; ++i) {
    idleMs += 1000;
    clock.advance(1000);
  }
  EXPECT_EQ(page->mainContent()->idleRemainSeconds, "0");
  EXPECT_TRUE(logged("hangupAll 全员挂断"));
  ConfMainContentStateChangeNotifier::setIdleClock({});
}

// The waiting room's close button hangs up through the page's own tool bar.
TEST_F(ConferenceMainAppTest, TheWaitingRoomsCloseButtonHangsUpThroughThePagesToolBar) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  Conference& conference = *service().currentConf;
  conference.setClientStatus(ConfClientStatus::waitingMasterJoin);
  conference.waitingRoomStatus = ZelkMeetingWaitingRoomStatus::calleeWaiting;
  page->windowState()->onWaitRoomStateChanged(conference);
  clock.runUntilIdle();
  std::vector<engine::testing::ScriptedHost::Reply> dialogs;
  host.answerEventAsync("dev.front.hostapi.Api2Host.toHostMessage", "event_show_native_dialog",
                        [&](const Value&, engine::testing::ScriptedHost::Reply reply) {
                          dialogs.push_back(std::move(reply));
                        });
  VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState::offline);
  clock.runUntilIdle();
  ASSERT_EQ(dialogs.size(), 1u);
  dialogs[0](Value(channels::EncodableList{Value(int64_t{0})}));
  clock.runUntilIdle();
  EXPECT_FALSE(page->windowState()->waitingRoomNetDialogShown());
  // The page's own tool bar state hangs up.
  EXPECT_TRUE(logged("[ConfToolBar] [VideoConf][end]hangupAction"));
  EXPECT_TRUE(logged("[ConfToolBar] [VideoConf][end]hangup "));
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

TEST_F(ConferenceMainAppWebTest, TheTitlesDetailAndShareStopWhenTheStyleHidesTheBarDuringTheLookup) {
  host.answerHostEvent("show_global_float_page", Value());
  host.answerHostEvent("share_conf_to_chat", Value());
  runLive(service().joinConference(meetingRecord()));
  showAt(1000, 700);
  auto* bar = dynamic_cast<ConfTitleBar*>(page->titleBarView());
  ASSERT_NE(bar, nullptr);
  const auto lookups = [this] { return server.requests().size(); };
  // Shown, the bar opens the detail once the lookup answers.
  service().currentConf->bookingInfo.queryInfo.reset();
  clearTraffic();
  bar->mouseArgsAction(QRectF(10, 0, 100, 30));
  ASSERT_TRUE(until([&] { return !messages("show_global_float_page").empty(); }));
  EXPECT_EQ(messages("show_global_float_page")[0]["page"], "conf_share_detail");

  // Hidden by the window's style while the lookup runs: neither the detail
  // nor the share goes out.
  service().currentConf->bookingInfo.queryInfo.reset();
  clearTraffic();
  const size_t before = lookups();
  bar->mouseArgsAction(QRectF(10, 0, 100, 30));
  bar->shareToChat();
  bar->hide();
  ASSERT_TRUE(until([&] { return lookups() >= before + 2; }));
  // Both answers are in and handled.
  until([] { return false; }, 300);
  clock.runUntilIdle();
  EXPECT_TRUE(messages("show_global_float_page").empty());
  EXPECT_TRUE(host.sentMessages("share_conf_to_chat").empty());
}

// A click on the title opens the meeting detail under it; the page's
// "share to chat" closes it and hands the detail to the host.
TEST_F(ConferenceMainAppWebTest, TheTitleOpensTheDetailUnderItAndItsPageSharesToChat) {
  DesktopChannelManager::instance().init();
  host.answerHostEvent("show_global_float_page", Value());
  host.answerHostEvent("close_global_float_page", Value());
  host.answerHostEvent("share_conf_to_chat", Value());
  host.answerHostEvent("get_view_frame_on_screen", Value(rect(QRectF(320, 140, 1000, 700))));
  runLive(service().joinConference(meetingRecord()));
  showAt(1000, 700);
  auto* bar = dynamic_cast<ConfTitleBar*>(page->titleBarView());
  ASSERT_NE(bar, nullptr);
  QWidget* title = bar->element(ConfTitleItemType::title);
  ASSERT_NE(title, nullptr);
  service().currentConf->bookingInfo.queryInfo.reset();
  clearTraffic();
  pointer_events::click(title, QPointF(title->rect().center()));
  ASSERT_TRUE(until([&] { return !messages("show_global_float_page").empty(); }));
  EXPECT_EQ(reportsOf("20003.9.15").size(), 1u);
  const auto pages = messages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "conf_share_detail");
  EXPECT_EQ(pages[0]["param"]["detail"]["subject"], "Weekly");
  EXPECT_EQ(pages[0]["param"]["is_anonymous"], false);
  EXPECT_EQ(pages[0]["keyWindow"], true);
  const QRectF r = getWidgetRect(title);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["left"].get<double>(), 320 + r.left() + r.width() / 2 - 180);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["top"].get<double>(), 140 + r.bottom());
  EXPECT_EQ(pages[0]["rect"]["width"], 360);
  EXPECT_EQ(pages[0]["rect"]["height"], 350);

  host.toFrontMessage(NA2FrontMessage{"share_conf_to_chat", std::nullopt});
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
  const auto shared = host.sentMessages("share_conf_to_chat");
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(Json::parse(shared[0].params.value_or("null")), pages[0]["param"]["detail"]);
  const auto reports = reportsOf("20003.9.16");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["sub"], "1");
  EXPECT_EQ(reports[0]["source"], "1");
}

}  // namespace

namespace {

TEST_F(ConferenceMainAppTest, TheSmallStylesShowTheSmallContentEvenWhileLinking) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  ASSERT_TRUE(page->windowState()->displayedConference());
  EXPECT_FALSE(page->smallContent());
  service().currentConf->setClientStatus(ConfClientStatus::waitingMasterJoin);
  service().currentConf->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::linking;
  page->windowState()->onWaitRoomStateChanged(*service().currentConf);
  run(page->windowState()->changeMainWndStyle(ConfMainWndStyle::small));
  clock.runUntilIdle();
  ASSERT_EQ(page->windowState()->waitingRoomStatus(), ZelkMeetingWaitingRoomStatus::linking);
  ASSERT_TRUE(page->smallContent());
  EXPECT_TRUE(page->smallContent()->isVisibleTo(page.get()));
  EXPECT_EQ(page->smallContent()->form(), ConfMainSmallContent::Form::normal);
  EXPECT_FALSE(page->contentArea()->isVisibleTo(page.get()));
  // The panel of the largest size is the page's member panel.
  run(page->windowState()->changeSmallWndStyle(ConfSmallWndStyle::maximum));
  clock.runUntilIdle();
  EXPECT_TRUE(dynamic_cast<ConfRightPanel*>(page->smallContent()->rightPanel()));

  const QPointer<ConfMainSmallContent> small = page->smallContent();
  run(page->windowState()->changeMainWndStyle(ConfMainWndStyle::normal));
  clock.runUntilIdle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(small);
  EXPECT_TRUE(page->contentArea()->isVisibleTo(page.get()));
  // Back in the normal style while linking: the waiting-room layout.
  EXPECT_EQ(page->titleBarView()->geometry(), QRect(0, 0, 1000, 30));
}

TEST_F(ConferenceMainAppTest, EveryBuildOfTheSmallContentClosesTheToolBarsGuides) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  int closed = 0;
  page->toolBar()->closeAllGuides = [&closed] { ++closed; };
  // The normal layout leaves the guides alone.
  page->windowState()->setStyle(ConfMainWndStyle::zoomed);
  clock.runUntilIdle();
  EXPECT_EQ(closed, 0);
  page->windowState()->setStyle(ConfMainWndStyle::small);
  clock.runUntilIdle();
  ASSERT_TRUE(page->smallContent());
  EXPECT_EQ(closed, 1);
  // A guide that came up since goes with the next build of the page.
  page->windowState()->setStyle(ConfMainWndStyle::screenShare);
  clock.runUntilIdle();
  EXPECT_EQ(closed, 2);
}

TEST_F(ConferenceMainAppTest, WithoutAShownConferenceThePageIsEmpty) {
  showAt(1000, 700);
  ASSERT_FALSE(page->windowState()->displayedConference());
  for (QWidget* view :
       {page->titleBarView(), page->toolBarView(), static_cast<QWidget*>(page->contentArea())})
    EXPECT_FALSE(view->isVisibleTo(page.get())) << view->objectName().toStdString();
  page->windowState()->setStyle(ConfMainWndStyle::small);
  clock.runUntilIdle();
  EXPECT_FALSE(page->smallContent());
}

// A second meeting page pushed on the navigator shows the meeting, not an
// empty page; popping it gives the views back to the first one whole.
TEST_F(ConferenceMainAppTest, ASecondMeetingPageTakesTheViewsAndGivesThemBack) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  ConfMainWindow* first = page->mainWindow();
  ASSERT_TRUE(first);
  const QPointer<QWidget> title = page->titleBarView();
  const QPointer<QWidget> tools = page->toolBarView();
  const QPointer<QWidget> area = page->contentArea();
  ASSERT_TRUE(title && tools && area);

  ASSERT_TRUE(page->navigator()->pushNamed("/ConfMainWindow"));
  clock.runUntilIdle();
  ASSERT_EQ(page->navigator()->depth(), 2);
  auto* second = dynamic_cast<ConfMainWindow*>(page->navigator()->topRoute()->view());
  ASSERT_TRUE(second);
  ASSERT_NE(second, first);
  EXPECT_EQ(page->mainWindow(), second);
  for (QWidget* view : {title.data(), tools.data(), area.data()}) {
    EXPECT_EQ(view->parentWidget(), second) << view->metaObject()->className();
    EXPECT_TRUE(view->isVisibleTo(page.get())) << view->metaObject()->className();
  }
  EXPECT_EQ(second->geometry(), QRect(0, 0, 1000, 700));
  EXPECT_EQ(tools->geometry(), QRect(0, 700 - 52, 1000, 52));

  ASSERT_TRUE(page->navigator()->pop());
  clock.runUntilIdle();
  ASSERT_TRUE(title && tools && area) << "the views went with the popped page";
  EXPECT_EQ(page->mainWindow(), first);
  for (QWidget* view : {title.data(), tools.data(), area.data()})
    EXPECT_EQ(view->parentWidget(), first) << view->metaObject()->className();
  EXPECT_TRUE(tools->isVisibleTo(page.get()));
}

// Started at another route, the page makes the meeting's views with the first
// meeting page pushed later.
TEST_F(ConferenceMainAppTest, AMeetingPagePushedOverAnotherRouteShowsTheMeeting) {
  page.reset();
  clock.runUntilIdle();
  page = std::make_unique<ConferenceMainApp>("/Elsewhere");
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  ASSERT_FALSE(page->toolBarView());
  ASSERT_TRUE(page->navigator()->pushNamed("/ConfMainWindow"));
  clock.runUntilIdle();
  ASSERT_TRUE(page->mainWindow());
  ASSERT_TRUE(page->toolBarView());
  ASSERT_TRUE(page->titleBarView());
  EXPECT_EQ(page->toolBarView()->parentWidget(), page->mainWindow());
  EXPECT_EQ(page->toolBarView()->geometry(), QRect(0, 700 - 52, 1000, 52));
  EXPECT_TRUE(page->toolBarView()->isVisibleTo(page.get()));
}

}  // namespace

namespace {

// The AI views as their makers would place them: plain views of a size.
class ConferenceMainAppOverlaysTest : public ConferenceMainAppTest {
 protected:
  ConferenceMainAppOverlaysTest() {
    auto& ai = ConfMainWindowAiViews::installed();
    const auto plain = [](const char* name, QSize size) {
      return [name, size](const ConfMainWindowAiHolders&, QWidget* parent) -> QWidget* {
        auto* view = new QWidget(parent);
        view->setObjectName(name);
        view->setFixedSize(size);
        return view;
      };
    };
    ai.screenShotButton = plain("shot", {40, 40});
    ai.screenShotHoverTip = [](const ConfMainWindowAiHolders&, QWidget* parent) -> QWidget* {
      auto* view = new QWidget(parent);
      view->setObjectName("tip");
      return view;
    };
    // The notice is given the whole page and places its panel itself.
    ai.smartRecordPrivacy = [](const ConfMainWindowAiHolders&, QWidget* parent) -> QWidget* {
      auto* view = new QWidget(parent);
      view->setObjectName("privacy");
      return view;
    };
    ai.aigcBar = [this](const ConfMainWindowAiHolders&, std::function<void()> onClose,
                        QWidget* parent) -> QWidget* {
      closeBar = std::move(onClose);
      return new QWidget(parent);
    };
    // The privacy notice is made with the holders.
    page.reset();
    page = std::make_unique<ConferenceMainApp>();
    clock.runUntilIdle();
  }
  ~ConferenceMainAppOverlaysTest() override {
    page.reset();
    ConfMainWindowAiViews::installed() = {};
  }
  std::function<void()> closeBar;
};

TEST_F(ConferenceMainAppOverlaysTest, TheAiViewsAndNoticesStandWhereThePanelsLeaveRoom) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  auto bar = page->toolBar();
  auto window = page->windowState();
  ASSERT_TRUE(page->statusNotices());
  EXPECT_EQ(page->statusNotices()->geometry(), QRect(0, 80, 1000, 32));
  ASSERT_TRUE(page->smartRecordPrivacy());
  EXPECT_EQ(page->smartRecordPrivacy()->geometry(), QRect(0, 0, 1000, 700));
  ASSERT_TRUE(page->screenShotButton());
  EXPECT_EQ(page->screenShotButton()->geometry(), QRect(1000 - 8 - 40, 700 - 63 - 40, 40, 40));
  EXPECT_FALSE(page->screenShotHoverTip());
  EXPECT_FALSE(page->aigcBar());

  bar->setIsShowAIGCEntry(true);
  bar->setShowAigcBar(true);
  bar->setSelectMember(true);
  // The button's own timer would take the tip away: only the page's
  // relayout, due in the next turn, runs here.
  window->setAnimationType(ConfShotBtnAnimationType::normal);
  window->setShowScreenShotHoverTip(true);
  clock.flush();
  ASSERT_TRUE(page->aigcBar());
  EXPECT_EQ(page->aigcBar()->geometry(), QRect(0, 700 - 52 - 40, 1000 - 332, 40));
  EXPECT_EQ(page->screenShotButton()->geometry(), QRect(1000 - 340 - 40, 700 - 103 - 40, 40, 40));
  ASSERT_TRUE(page->screenShotHoverTip());
  // Chinese: 235 wide, its right edge 332 - (235 / 2 - 28 - 8) from the window's.
  EXPECT_EQ(
      page->screenShotHoverTip()->geometry(),
      QRect(static_cast<int>(1000 - (332 - (235 / 2.0 - 28 - 8)) - 235), 700 - 177 - 53, 235, 53));
  EXPECT_EQ(page->statusNotices()->geometry(), QRect(0, 80, 1000 - 332, 32));

  // The bar's close turns it off, and the views come down with it.
  closeBar();
  clock.runUntilIdle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(bar->showAigcBar());
  EXPECT_FALSE(page->aigcBar());
  EXPECT_EQ(page->screenShotButton()->geometry().bottom() + 1, 700 - 63);

  // An interview has no screenshot button.
  service().currentConf->meetingSource = MeetingSource::interview;
  bar->setSelectMember(false);
  clock.runUntilIdle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(page->screenShotButton());
  EXPECT_FALSE(page->screenShotHoverTip());
}

// The AI-minutes bar the app installs.
class ConferenceMainAppAigcBarTest : public ConferenceMainAppTest {
 protected:
  ConferenceMainAppAigcBarTest() { installConfMainWindowAigcBar(); }
  ~ConferenceMainAppAigcBarTest() override {
    page.reset();
    clock.runUntilIdle();
    ConfMainWindowAiViews::installed() = {};
  }
  static void click(QWidget* view, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(view, &event);
    }
  }
};

TEST_F(ConferenceMainAppAigcBarTest, TheBarStandsOverTheToolBarBesideThePanelAndClosesItself) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  auto tools = page->toolBar();
  tools->setIsShowAIGCEntry(true);
  tools->setShowAigcBar(true);
  clock.runUntilIdle();
  QPointer<ConfAigcBar> bar = dynamic_cast<ConfAigcBar*>(page->aigcBar());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->geometry(), QRect(0, 700 - 52 - 40, 1000, 40));
  EXPECT_TRUE(bar->isVisibleTo(page.get()));
  EXPECT_EQ(bar->windowWidth(), 1000 - ConfAigcBarLayout::kEdge);
  // The page with its bar in each language, kept in VELACORD_SCREENSHOT_DIR when set; the
  // bar draws its own dark row over the content.
  const QString keep = qEnvironmentVariable("VELACORD_SCREENSHOT_DIR");
  for (const char* language : {"zh", "en"}) {
    S::load(Locale{language, std::nullopt, std::nullopt});
    const QImage image = page->grab().toImage();
    if (!keep.isEmpty())
      image.save(QDir(keep).filePath(QStringLiteral("page_aigc_bar_%1.png").arg(language)));
    EXPECT_NE(image.pixel(500, 700 - 52 - 20), image.pixel(500, 300)) << language;
  }
  S::resetForTest();

  // The member panel takes its width from the bar; that is no change of the
  // window's size, so the screenshot button stays (well inside its own 3 s).
  // A change of the window's size hides it.
  page->windowState()->setAnimationType(ConfShotBtnAnimationType::normal);
  tools->setSelectMember(true);
  clock.advance(500);
  ASSERT_EQ(page->aigcBar(), bar.data());
  EXPECT_EQ(bar->geometry(), QRect(0, 700 - 52 - 40, 1000 - 332, 40));
  EXPECT_EQ(page->windowState()->animationType(), ConfShotBtnAnimationType::normal);
  page->resize(1100, 700);
  clock.advance(500);
  EXPECT_EQ(page->windowState()->animationType(), ConfShotBtnAnimationType::hidden);
  EXPECT_EQ(bar->windowWidth(), 1100 - ConfAigcBarLayout::kEdge);
  page->resize(1000, 700);
  clock.runUntilIdle();

  // Its close button turns the bar off, and the page takes it away.
  QWidget* close = bar->childAt(bar->width() - 8, 20);
  ASSERT_TRUE(close);
  click(close, QPoint(close->width() / 2, close->height() / 2));
  clock.runUntilIdle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(tools->showAigcBar());
  EXPECT_FALSE(page->aigcBar());
  EXPECT_FALSE(bar);
}

// The offer to switch the AI minutes on, as the app installs it: in the
// bar's slot while the entry is shown, the guide flag is set and the bar is
// not there; its activate, its close and its own 30 seconds clear the flag.
TEST_F(ConferenceMainAppAigcBarTest, TheActivationGuideStandsInTheBarsSlotUntilItIsDone) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  // The window at its default size (1360 × 806 on a 1920 wide screen): a
  // narrower one would close the guide as it comes.
  showAt(1360, 806);
  auto tools = page->toolBar();
  tools->setShowAigcGuide(true);
  clock.advance(100);
  // Without the AI-minutes entry there is nothing to offer.
  EXPECT_FALSE(page->aigcGuide());

  tools->setIsShowAIGCEntry(true);
  clock.advance(100);
  QPointer<ConfAigcGuide> guide = dynamic_cast<ConfAigcGuide*>(page->aigcGuide());
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->guideType(), GuideType::metting);
  EXPECT_EQ(guide->geometry(), QRect(0, 806 - 52 - 40, 1360, 40));
  EXPECT_TRUE(guide->isVisibleTo(page.get()));
  tools->setSelectMember(true);
  clock.advance(100);
  ASSERT_EQ(page->aigcGuide(), guide.data());
  EXPECT_EQ(guide->geometry(), QRect(0, 806 - 52 - 40, 1360 - 332, 40));
  tools->setSelectMember(false);
  clock.advance(100);

  // Activate Now runs the AI entry's click, then the guide is done.
  const size_t reportsBefore = host.sentMessages("local_report").size();
  click(guide, guide->activateRect().center().toPoint());
  clock.advance(100);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(tools->showAigcGuide());
  EXPECT_FALSE(page->aigcGuide());
  EXPECT_FALSE(guide);
  bool entryClick = false;
  const auto reports = host.sentMessages("local_report");
  for (size_t i = reportsBefore; i < reports.size(); ++i) {
    Json params = Json::parse(reports[i].params.value_or("{}"));
    if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
    entryClick = entryClick || (params.value("rep_id", "") == "12001.2.26" &&
                                params["rep_params"].value("type", "") == "1");
  }
  EXPECT_TRUE(entryClick);

  // The guide offered again, and what it became a loop turn later.
  const auto offer = [&] {
    tools->setShowAigcGuide(true);
    clock.advance(100);
    return QPointer<ConfAigcGuide>(dynamic_cast<ConfAigcGuide*>(page->aigcGuide()));
  };
  const auto settled = [&] {
    clock.advance(100);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  // Its close button only clears the flag.
  guide = offer();
  ASSERT_TRUE(guide);
  QWidget* close = guide->childAt(guide->closeRect().center().toPoint());
  ASSERT_TRUE(close);
  click(close, QPoint(close->width() / 2, close->height() / 2));
  settled();
  EXPECT_FALSE(tools->showAigcGuide());
  EXPECT_FALSE(guide);

  // Left alone it goes after 30 seconds.
  guide = offer();
  ASSERT_TRUE(guide);
  clock.advance(ConfAigcGuide::kAutoCloseMs - 200);
  EXPECT_TRUE(tools->showAigcGuide());
  settled();
  EXPECT_FALSE(tools->showAigcGuide());
  EXPECT_FALSE(guide);

  // A window narrowed below its default size by more than 5 closes it at once.
  guide = offer();
  ASSERT_TRUE(guide);
  page->resize(1360 - 4, 806);
  clock.advance(100);
  EXPECT_TRUE(tools->showAigcGuide());
  page->resize(1360 - 6, 806);
  settled();
  EXPECT_FALSE(tools->showAigcGuide());
  EXPECT_FALSE(guide);
  page->resize(1360, 806);
  clock.advance(100);

  // The bar, when shown, has the slot.
  tools->setShowAigcGuide(true);
  tools->setShowAigcBar(true);
  clock.advance(100);
  EXPECT_TRUE(page->aigcBar());
  EXPECT_FALSE(page->aigcGuide());
}

// The screenshot button and hover tip the app installs.
TEST_F(ConferenceMainAppAigcBarTest, TheInstalledScreenshotButtonAndTipAreTheRealOnes) {
  installConfMainWindowScreenShot();
  page.reset();
  page = std::make_unique<ConferenceMainApp>();
  clock.runUntilIdle();
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  showAt(1000, 700);
  auto* button = dynamic_cast<ConfScreenShotBtn*>(page->screenShotButton());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->geometry(), QRect(1000 - 8 - 56, 700 - 63 - 80, 56, 80));
  EXPECT_FALSE(page->screenShotHoverTip());

  page->windowState()->setAnimationType(ConfShotBtnAnimationType::normal);
  page->windowState()->setShowScreenShotHoverTip(true);
  clock.flush();
  EXPECT_TRUE(dynamic_cast<ConfScreenShotHoverTipWidget*>(page->screenShotHoverTip()));
  page->windowState()->setShowScreenShotHoverTip(false);
  clock.flush();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(page->screenShotHoverTip());
}

TEST_F(ConferenceMainAppTest, SpeakingWhileMutedToastsOncePerMicrophoneChange) {
  ConfInMuteToastManager::resetForTest();
  ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown = false;
  showAt(1280, 800);
  // No conference seen on the page yet.
  ASSERT_EQ(ConfMainContentStateChangeNotifier::mainPageConfId(), 0);
  page->teklAudioLocalSpeakInMute();
  clock.runUntilIdle();
  EXPECT_FALSE(page->inMuteToast());

  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  ASSERT_GT(ConfMainContentStateChangeNotifier::mainPageConfId(), 0);
  page->toolBar()->setSelectMember(false);
  host.clearSent();
  // It comes from the RTC engine.
  ZelkTeklSdkWrapper::instance().fanOut(
      [](ZelkTeklSdkListener& l) { l.teklAudioLocalSpeakInMute(); });
  clock.runUntilIdle();
  ASSERT_TRUE(page->inMuteToast());
  EXPECT_EQ(page->inMuteToast()->text,
            QString::fromStdString(S().voip_conf_audio_local_speaker_in_mute()));
  // The frame is 1280 wide, no panel, Chinese text.
  EXPECT_EQ(page->inMuteToast()->offset(), QPointF((1280 - 350) / 2.0, 100));
  const ConfGuidePopup* first = page->inMuteToast();
  page->teklAudioLocalSpeakInMute();
  clock.runUntilIdle();
  EXPECT_EQ(page->inMuteToast(), first);
  EXPECT_EQ(host.sentMessages("get_view_frame_on_screen").size(), 1u);

  // After a change of the microphone the next one shows, in its own
  // window while the page is small.
  run(page->windowState()->changeMainWndStyle(ConfMainWndStyle::small));
  const auto bar = page->toolBar();
  bar->setMicState(bar->micState() == MicState::on ? MicState::off : MicState::on);
  // The toast window reports each show.
  const auto toastWindows = [this] { return reportsOf("20003.9.26").size(); };
  const auto before = toastWindows();
  page->teklAudioLocalSpeakInMute();
  clock.runUntilIdle();
  EXPECT_EQ(toastWindows(), before + 1);
  page->teklAudioLocalSpeakInMute();
  clock.runUntilIdle();
  EXPECT_EQ(toastWindows(), before + 1);
  EXPECT_EQ(host.sentMessages("get_view_frame_on_screen").size(), 1u);
  ConfInMuteToastManager::resetForTest();
}

// A page that goes while the host looks up its frame shows no toast, and the
// next speech while muted still waits for a change of the microphone.
TEST_F(ConferenceMainAppTest, ASpeakingWhileMutedToastGivesUpWhenThePageGoesDuringTheLookup) {
  ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown = false;
  showAt(1280, 800);
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  ASSERT_GT(ConfMainContentStateChangeNotifier::mainPageConfId(), 0);
  host.setReplyDelay(300);
  page->teklAudioLocalSpeakInMute();
  page.reset();
  clock.advance(1000);
  host.setReplyDelay(0);
  EXPECT_TRUE(logged("context is not mounted"));
  EXPECT_TRUE(ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown);
  ConfBaseBarStateChangeNotifier::mutedSpeakingToastShown = false;
}

TEST_F(ConferenceMainAppTest, AJoinAfterHowlingWasSuppressedWithItsToastIsReported) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  ASSERT_EQ(service().currentConf->cid, kMeetingCid);
  HowlingState done;
  done.howlingConfId = kMeetingCid;
  done.howlingSuppressingSuccess = done.isMuteSuccess = done.isToastSuccess = true;
  struct Case {
    const char* name;
    HowlingState record;
    bool reported;
  };
  std::vector<Case> cases = {{"suppressed, muted and toasted here", done, true},
                             {"another conference", done, false},
                             {"suppression failed", done, false},
                             {"microphone not muted", done, false},
                             {"no toast shown", done, false}};
  cases[1].record.howlingConfId = kMeetingCid + 1;
  cases[2].record.howlingSuppressingSuccess = false;
  cases[3].record.isMuteSuccess = false;
  cases[4].record.isToastSuccess = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HowlingState::current() = c.record;
    host.clearSent();
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    const auto sent = reportsOf("20003.9.54");
    // Each change of the joined members reports it again.
    EXPECT_EQ(!sent.empty(), c.reported);
    for (const auto& params : sent) EXPECT_EQ(params, (Json{{"id", "770001"}, {"type", "3"}}));
    HowlingState::resetForTest();
    world.leave(kMeetingCid, kBob);
    clock.runUntilIdle();
  }

  // A meeting-room terminal in the call holds the report back.
  HowlingState::current() = done;
  host.clearSent();
  world.join(kMeetingCid, kBob, "mrlat");
  clock.runUntilIdle();
  EXPECT_TRUE(service().currentConf->containCiscoOriTV());
  world.leave(kMeetingCid, kAlice);
  clock.runUntilIdle();
  EXPECT_TRUE(reportsOf("20003.9.54").empty());
  HowlingState::resetForTest();
}

TEST_F(ConferenceMainAppTest, TheGalleryTagsTheSpeakersTheRtcEngineReports) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  ASSERT_EQ(service().currentConf->cid, kMeetingCid);
  auto gallery = page->read<ZelkGalleryPageViewModel>();
  ASSERT_TRUE(gallery);
  int redraws = 0;
  gallery->addListener([&redraws] { ++redraws; });
  const auto bytes = channels::StandardMethodCodec().encodeMethodCall(
      {"onActiveSpeakerChanged", EncodableList{Value(std::to_string(kAlice))}});
  toApp.send(devhost::kRtcEngineChannel, bytes.data(), bytes.size());
  clock.advance(SpeakerActiveLogic::kEvaluationDelayMs);
  clock.runUntilIdle();
  EXPECT_EQ(page->read<ConfMemberListViewModel>()->speakingDesc, "Alice");
  EXPECT_EQ(gallery->speakingDesc, "Alice");
  EXPECT_GE(redraws, 1);
}

TEST_F(ConferenceMainAppTest, ThePageTellsTheHostItIsReadyOnce) {
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  showAt(1000, 700);
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  // A small window closes the meeting's details: the hook is the page's,
  // on each set of holders.
  EXPECT_TRUE(page->windowState()->styleChangeCallback);
  const auto oldWindow = page->windowState();
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  EXPECT_FALSE(oldWindow->styleChangeCallback);
  EXPECT_TRUE(page->windowState()->styleChangeCallback);
}

// What the conference service told it of the join, in order.
class JoinRecorder : public ZelkConferenceServiceDelegate {
 public:
  void onConferenceStateChanged() override { heard.push_back("state"); }
  void onConferenceInfoDidChanged() override { heard.push_back("info"); }
  void onJoinedMemberChanged() override { heard.push_back("joined"); }
  void onConfGetMembersComplete() override { heard.push_back("members"); }
  std::vector<std::string> heard;
};

// The page with the views the app installs, the captions' overlay among
// them: it registers a conference listener of its own when it is made.
class ConferenceMainAppJoinTest : public ConferenceMainAppTest {
 protected:
  ConferenceMainAppJoinTest() {
    installConfMainWindowSmartRecordViews();
    page.reset();
    clock.runUntilIdle();
    // One before and one behind every listener of the page's holders and views.
    service().registerListener(first);
    page = std::make_unique<ConferenceMainApp>();
    clock.runUntilIdle();
    service().registerListener(last);
  }
  ~ConferenceMainAppJoinTest() override {
    service().unregisterListener(first.get());
    service().unregisterListener(last.get());
    page.reset();
    clock.runUntilIdle();
    ConfMainWindowAiViews::installed() = {};
  }
  std::shared_ptr<JoinRecorder> first = std::make_shared<JoinRecorder>();
  std::shared_ptr<JoinRecorder> last = std::make_shared<JoinRecorder>();
};

TEST_F(ConferenceMainAppJoinTest, JoiningReachesEveryConferenceListenerThenShowsTheMeeting) {
  // Shown before the join, as the host shows the window: the join itself
  // is what shows the content area, whose layout makes the overlay.
  showAt(1280, 800);
  ASSERT_FALSE(page->contentArea()->isVisible());
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  // The scripted world serves no caption history: the captions' first page
  // fails to load, for the engine's report, and nothing else fails.
  for (const std::string& error : uncaught)
    EXPECT_EQ(error, "event_get_server_url answered a Null, not a String");
  // The tool bar's holder, between the two, changes at each of these.
  for (const char* kind : {"state", "joined"})
    EXPECT_NE(std::find(first->heard.begin(), first->heard.end(), kind), first->heard.end())
        << kind;
  EXPECT_EQ(last->heard, first->heard);
  // The layout the change asked for ran a turn later.
  ConfMainContent* area = page->contentArea();
  ASSERT_TRUE(area);
  EXPECT_TRUE(area->isVisible());
  const int right = page->rightPanel()->isVisible() ? 332 : 0;
  EXPECT_EQ(area->geometry(), QRect(0, 40, 1280 - right, 800 - 40 - 52));
  EXPECT_TRUE(area->subtitle());
  EXPECT_TRUE(page->toolBarView()->isVisible());
}

// The share button of the member page loads the meeting's detail and opens
// the share card over the window.
TEST_F(ConferenceMainAppWebTest, TheMemberPagesShareButtonOpensTheShareCard) {
  host.answerHostEvent("show_global_float_page", Value());
  runLive(service().joinConference(meetingRecord()));
  showAt(1000, 700);
  page->toolBar()->setSelectMember(true);
  clock.runUntilIdle();
  page->rightPanel()->onPanelSelTap(ConfMemberPanelSel::memberList);
  clock.runUntilIdle();
  auto* entry = dynamic_cast<ConfMemberEntryPage*>(page->rightPanel()->panelContent());
  ASSERT_TRUE(entry);
  service().currentConf->bookingInfo.queryInfo.reset();
  clearTraffic();
  auto* share = entry->findChild<QPushButton*>("shareMeeting");
  ASSERT_TRUE(share);
  share->click();
  ASSERT_TRUE(until([&] { return !messages("show_global_float_page").empty(); }));
  ASSERT_EQ(reportsOf("20003.9.11").size(), 1u);
  EXPECT_EQ(reportsOf("20003.9.11")[0]["sub"], "2");
  const auto pages = messages("show_global_float_page");
  EXPECT_EQ(pages[0]["page"], "conf_share_detail");
  EXPECT_EQ(pages[0]["param"]["detail"]["subject"], "Weekly");
  EXPECT_EQ(pages[0]["param"]["is_anonymous"], false);
  EXPECT_EQ(pages[0]["param"]["show_anonymous_top_tips"], false);
}

// Alice annotates the screen she shares. Once the board has loaded, every
// listener of the board hears it: the views that its start makes rebuild
// after the round, so the page's board state is set up as well.
TEST_F(ConferenceMainAppTest, AnAnnotationOverAnotherMembersScreenSetsUpTheBoardOnceItLoads) {
  showAt(1280, 800);
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "share_screen"}});
  clock.runUntilIdle();
  // Her share video renders.
  service().teklVideoFrameStart(std::make_shared<ZelkVideoRenderView>(
      CommSdkTextureWidget{}, 1, ZelkVideoRenderType::share));
  clock.runUntilIdle();
  auto board = page->read<ConfRezizOdiviStateChangeNotifier>();
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->shareFrameStarted);
  // The board plugin answers every call.
  for (const char* method :
       {"attachTransport", "attachWindow", "command", "setPermission", "toggleGraphRecognizer",
        "getCurrentPage", "getPages", "onResize", "deactivating", "drawing", "selecting",
        "destroyRezizodivi"})
    host.rtcOverrides[method] = Value(int64_t{0});
  host.rtcOverrides["createRezizodivi"] = Value(int64_t{77});
  const std::string id = "770001@10002@1767225600000";
  world.reportStatus(
      kMeetingCid, kAlice,
      {{"self_action", "start_rezizodivi"},
       {"share_data", QByteArray::fromStdString(id + "|annotation|" + std::to_string(kAlice) +
                                                "|1767225600000|1,0,1")
                          .toBase64()
                          .toStdString()}});
  clock.runUntilIdle();
  // The media engine announces the board.
  Json info{{"rezizodiviId", id}, {"error_code", 0}, {"error_desc", ""},
            {"sponsorUserName", std::to_string(kAlice)}};
  for (const char* key : {"localUserName", "confUserId"}) info[key] = std::to_string(kSelf);
  info["roomId"] = info["confId"] = std::to_string(kMeetingCid);
  info["devType"] = "1";
  const channels::MethodChannel engineSide(&toApp, devhost::kRtcEngineChannel);
  engineSide.invokeMethod(
      "onRezizodiviEventCb",
      channels::EncodableMap{
          {"callIndex", ZelkTeklSdkWrapper::instance().callindexWithCid(kMeetingCid)},
          {"isStart", true},
          {"ccInfo", info.dump()}});
  clock.runUntilIdle();
  ASSERT_EQ(board->rezizOdiviType(), ZelkRezizOdiviType::annotate);
  ASSERT_FALSE(board->allowRecognize);
  host.rtcCalls.clear();
  uncaught.clear();

  // The board reports its content.
  const auto loaded = channels::StandardMethodCodec().encodeMethodCall({"onContentLoaded", Value()});
  toApp.send(devhost::kRezizOdiviChannel, loaded.data(), loaded.size());
  clock.runUntilIdle();
  EXPECT_EQ(uncaught, std::vector<std::string>{});
  // The page's board state heard the start: recognition read (on by
  // default) and passed on, the user's name and the permissions sent.
  EXPECT_TRUE(board->allowRecognize);
  ASSERT_TRUE(board->rezizodiviData());
  EXPECT_TRUE(board->rezizodiviData()->recognize);
  const auto called = [&](const std::string& method) {
    return std::any_of(host.rtcCalls.begin(), host.rtcCalls.end(), [&](const std::string& c) {
      return c.rfind(method + " ", 0) == 0 || c == method;
    });
  };
  EXPECT_TRUE(called("toggleGraphRecognizer"));
  EXPECT_TRUE(called("setPermission"));
  EXPECT_TRUE(called("command"));
  EXPECT_TRUE(ZelkRezizOdiviWrapper::instance().isOngoning());
  // The annotation lies over the share picture, made after the round.
  bool annotating = false;
  for (QWidget* child : page->findChildren<QWidget*>())
    if (auto* view = dynamic_cast<ZelkScreenShareContentWidget*>(child))
      annotating = annotating || view->annotation();
  EXPECT_TRUE(annotating);
  run(ZelkRezizOdiviWrapper::instance().closeRezizOdivi());
  clock.runUntilIdle();
}

}  // namespace
