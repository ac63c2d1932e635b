// The screen-share bar's page: which buttons its forms draw from the bar
// state, and the window size it asks the host for. Set
// VELACORD_DESKTOPBAR_SCREENSHOT to a file stem to keep pictures of the
// three forms.
#include "app/meeting/extras/share_bar/desk_top_bar_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"
#include "app/meeting/bars/conf_tool_bar_button.h"
#include "app/meeting/extras/meeting_timer/desk_top_bar_mt_timer.h"
#include "app/meeting/extras/share_bar/desk_top_bar_forms.h"
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/testing/page_ready_check.h"
#include "app/services/user_manager.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/arrow_edge.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class DeskTopBarPageTest : public EngineStateFixture {
 protected:
  DeskTopBarPageTest() {
    ensureTestApplication();
    const char* lang = std::getenv("VELACORD_DESKTOPBAR_LANG");
    S::load(Locale{lang ? lang : "en", std::nullopt, std::nullopt});
    User me;
    me.imid = 1001;
    me.isAnonymous = false;
    UserManager::instance().current = me;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    for (const char* event : {"set_window_frame_on_screen", "page_ready", "close_global_float_page"})
      host.answerHostEvent(event, Value());
    host.answerHostEvent("get_visible_frame_of_screen",
                         Value(channels::EncodableMap{
                             {"left", 0.0}, {"top", 25.0}, {"width", 1920.0}, {"height", 1055.0}}));
    become(ConfFrontEngineType::deskTopBar);
    Conference& c = ConfEngineBase::_currentConf();
    c.updateCurrentMember();
    c.joinedNum = 12;
    c.showSmartRecordEntry = true;
    c.unreadIMMsgCount = 3;
    c.startTime = 0;
    c.currentMember()->camState = DeviceState::closeBySelf;
    page = std::make_unique<DeskTopBar>(&bus);
    page->resize(900, 80);
    page->show();
    settle();
  }
  ~DeskTopBarPageTest() override {
    page.reset();
    MeetingUserDirectory::setCurrent(nullptr);
    UserManager::instance().current.reset();
    ConfEngineBase::resetForTest();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.flush();
    }
  }
  std::vector<QString> labels() const {
    std::vector<QString> out;
    // The views declare no meta-object of their own: find them by their class.
    for (QWidget* w : page->content()->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<_ConfToolBarButtonState*>(w)) out.push_back(b->widget().label);
    return out;
  }
  void picture(const char* form) {
    const char* stem = std::getenv("VELACORD_DESKTOPBAR_SCREENSHOT");
    if (!stem) return;
    QWidget* c = page->content();
    c->grab().toImage().save(QString("%1-%2.png").arg(stem, form), "PNG");
  }
  std::vector<Json> frames() {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("set_window_frame_on_screen")) out.push_back(Json::parse(*m.params));
    return out;
  }

  EventBus bus;
  InMemoryUserDirectory directory;
  std::unique_ptr<DeskTopBar> page;
};

// The bar tells the host it is ready once, after its first frame, with the
// engine's page.
TEST_F(DeskTopBarPageTest, TheBarTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  // The start is written as a plain log line of the bar's tag.
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[DeskTopBar]--共享工具栏初始化完成"), lines.end());
  page.reset();
  settle();
  host.clearSent();
  currentPagePath() = "/DeskTopBar";
  page = std::make_unique<DeskTopBar>(&bus);
  page->resize(900, 80);
  app_testing::expectReadyOnceAfterFirstFrame(host, *page, R"({"pageName":"/DeskTopBar"})",
                                              [&] { settle(); });
  currentPagePath().reset();
}

TEST_F(DeskTopBarPageTest, TheExpandedBarsButtonsFollowTheState) {

  page->barState().handleCommand("conf_time_changed", Json{{"confTime", "12:34"}}, true);
  page->barState().handleCommand("timer_period",
                                 Json{{"timerMap", Json{{"expiry", 300000},
                                                        {"ttl", 245000},
                                                        {"running", true},
                                                        {"ringing", false}}},
                                      {"opUserName", "Alice"},
                                      {"localRemainTimeMs", 245000}},
                                 true);
  settle();
  const std::vector<QString> expected = {"Mic", "Camera", "Share new", "Record", "Chat",
                                         "Members(12)", "AI Summary", "AI Notes", "Mark", "More"};
  if (!std::getenv("VELACORD_DESKTOPBAR_LANG")) EXPECT_EQ(labels(), expected);
  EXPECT_EQ(labels().size(), 10u);
  auto* time = page->content()->findChild<QLabel*>("DeskTopBarTime");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->text(), "12:34");
  EXPECT_EQ(time->width(), 36);
  auto* timer = dynamic_cast<_DeskTopBarMtTimerState*>(
      page->content()->findChild<QWidget*>("DeskTopBarMtTimer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->widget().showDigits);
  picture("expanded");
  // The window takes the drawn size at the top edge.
  const auto sent = frames();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back()["left"], -1.0);
  EXPECT_EQ(sent.back()["height"], static_cast<double>(page->content()->height()));

  // An hour-long time takes the wider box.
  page->barState().handleCommand("conf_time_changed", Json{{"confTime", "01:02:03"}}, true);
  settle();
  EXPECT_EQ(page->content()->findChild<QLabel*>("DeskTopBarTime")->width(), 55);

  // Without the record entry or with an anonymous user, fewer buttons.
  ConfEngineBase::_currentConf().showSmartRecordEntry = false;
  UserManager::instance().current->isAnonymous = true;
  page->barState().refreshState();
  settle();
  EXPECT_EQ(labels().size(), 7u);
}

// The window is resized when the drawn size changes or a form is drawn
// anew, not each time a button redraws: a bar the user dragged down stays
// where it is while the user speaks or a menu's arrow lights up.
TEST_F(DeskTopBarPageTest, TheWindowIsResizedOnlyWhenTheDrawnSizeOrTheFormChanges) {
  clock.advance(DeskTopBarForms::kFirstHoldMs);
  page->forms().onShowEvent(Json{{"enter", true}});
  ConfEngineBase::_currentConf().currentMember()->micState = DeviceState::open;
  page->barState().refreshState();
  settle();
  host.clearSent();
  // The user starts speaking, a menu's arrow lights up, the unread dot goes.
  ConfEngineStateUtil::instance().deskTopBar->isSpeaking = true;
  page->barState().refreshState();
  ASSERT_EQ(page->barState().micState(), MicState::speaking);
  page->barState().handleCommand("update_arrow_select_status", Json{{"button", 4}, {"isSelect", true}},
                                 true);
  page->barState().handleCommand("on_unread_msg_count_changed", Json{{"unreadCount", 0}}, true);
  settle();
  EXPECT_TRUE(frames().empty());

  // Without the record button the bar narrows by one button: one report.
  const int wide = page->content()->width();
  ConfEngineBase::_currentConf().showSmartRecordEntry = false;
  page->barState().refreshState();
  settle();
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(frames()[0]["width"], static_cast<double>(wide - 66));

  // Each new form reports once, though the size it had before may recur.
  host.clearSent();
  page->forms().onShowEvent(Json{{"enter", false}});
  clock.advance(DeskTopBarForms::kHideDelayMs);
  settle();
  ASSERT_FALSE(page->forms().showTop());
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(frames()[0]["height"], 26.0);
  page->forms().onShowEvent(Json{{"enter", true}});
  settle();
  ASSERT_TRUE(page->forms().showTop());
  ASSERT_EQ(frames().size(), 2u);
  EXPECT_EQ(frames()[1]["height"], static_cast<double>(page->content()->height()));
}

TEST_F(DeskTopBarPageTest, CollapsedAndMini) {
  page->forms().onShowEvent(Json{{"enter", false}});
  clock.advance(3200);
  settle();
  ASSERT_FALSE(page->forms().showTop());
  EXPECT_TRUE(labels().empty());
  EXPECT_EQ(page->content()->height(), 26);
  picture("collapsed");
  page->forms().enableMiniMode(true);
  settle();
  EXPECT_EQ(page->content()->size(), QSize(30, 30));
  picture("mini");
  // The window then takes the ball's size: the ball fills it.
  page->resize(30, 30);
  EXPECT_EQ(page->content()->geometry(), QRect(0, 0, 30, 30));
  page->resize(100, 30);
  EXPECT_EQ(page->content()->pos(), QPoint(35, 0));
}

TEST_F(DeskTopBarPageTest, TheAIMinutesButtonAsksForThemOrOpensTheirMenu) {
  const QString toolbar = QStringLiteral("images/meeting/toolbar/");
  for (const char* event : {"get_view_frame_on_screen", "get_frame_of_screen"})
    host.answerHostEvent(event, Value(channels::EncodableMap{
                                    {"left", 0.0}, {"top", 25.0}, {"width", 1920.0}, {"height", 1055.0}}));
  host.answerHostEvent("show_global_float_page", Value());
  auto aigcButton = [&]() -> _ConfToolBarAIGCBtnState* {
    return dynamic_cast<_ConfToolBarAIGCBtnState*>(page->content()->findChild<QWidget*>("DeskTopBarAigc"));
  };
  // Without the entry there is no button.
  EXPECT_EQ(aigcButton(), nullptr);

  struct Case {
    const char* name;
    bool host;
    ConferenceAigcStatus status;
    QString rests;
    const char* relayed;  // what a tap asks of the main engine; none: it opens the menu
  };
  const Case cases[] = {
      {"asked by a member", false, ConferenceAigcStatus::neverOpened,
       toolbar + "videoconf_toorbar_aigc_off.svg", "ask_aigc"},
      {"started by the host", true, ConferenceAigcStatus::closed,
       toolbar + "videoconf_toorbar_aigc_off.svg", "start_aigc"},
      {"running: the menu", true, ConferenceAigcStatus::opened,
       toolbar + "videoconf_toorbar_aigc_listen.json", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conference& conf = ConfEngineBase::_currentConf();
    conf.showAIGCEntry = true;
    conf.aigcStatus = c.status;
    conf.currentMember()->isHost = c.host;
    page->barState().refreshState();
    // The pointer stays over the bar: it stays expanded.
    page->forms().onShowEvent(Json{{"enter", true}});
    settle();
    _ConfToolBarAIGCBtnState* button = aigcButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->widget().normalAsset, c.rests);
    // It stands first after the handle block, before the microphone.
    const QPoint at = button->mapTo(page->content(), QPoint());
    for (QWidget* w : page->content()->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<_ConfToolBarButtonState*>(w))
        EXPECT_LT(at.x(), b->mapTo(page->content(), QPoint()).x());
    picture(c.relayed ? "aigc-off" : "aigc-on");
    host.clearSent();
    const QPoint centre = button->pictureRect().center().toPoint();
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    settle();
    std::vector<std::string> relayed;
    for (const auto& [name, params] : hostCommands())
      if (name == "engine_state_sync") relayed.push_back(params["callMethod"].get<std::string>());
    const auto menus = host.sentMessages("show_global_float_page");
    if (c.relayed) {
      EXPECT_EQ(relayed, std::vector<std::string>{c.relayed});
      EXPECT_TRUE(menus.empty());
    } else {
      for (const char* asking : {"ask_aigc", "start_aigc"})
        EXPECT_EQ(std::count(relayed.begin(), relayed.end(), std::string(asking)), 0) << asking;
      ASSERT_EQ(menus.size(), 1u);
      EXPECT_NE(menus[0].params->find("agic_menu_desktop_bar"), std::string::npos);
    }
  }
}

// What the bar's own controls open: each page at its place, with its window
// options, from the bar window's frame the host gives.
TEST_F(DeskTopBarPageTest, TheBarsControlsOpenTheirPagesWhereTheHostPutsTheWindow) {
  host.answerHostEvent("get_view_frame_on_screen",
                       Value(channels::EncodableMap{
                           {"left", 500.0}, {"top", 10.0}, {"width", 900.0}, {"height", 80.0}}));
  host.answerHostEvent("show_global_float_page", Value());
  // A bar that has seen no network quality yet.
  page.reset();
  ConfEngineBase::_currentConf().currentMember()->networkQuality.reset();
  page = std::make_unique<DeskTopBar>(&bus);
  page->resize(900, 80);
  page->show();
  settle();
  ASSERT_FALSE(page->barState().networkQuality());
  clock.advance(DeskTopBarForms::kFirstHoldMs);
  page->forms().onShowEvent(Json{{"enter", true}});
  settle();
  QWidget* window = page->window();
  auto lastPage = [&]() -> Json {
    const auto pages = host.sentMessages("show_global_float_page");
    if (pages.empty()) return Json();
    return Json::parse(*pages.back().params);
  };

  // The microphone's arrow: the audio menu hangs under the button's right end.
  _ConfToolBarButtonState* mic = nullptr;
  for (QWidget* w : page->content()->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<_ConfToolBarButtonState*>(w); b && b->widget().label == "Mic") mic = b;
  ASSERT_NE(mic, nullptr);
  ASSERT_NE(mic->arrow(), nullptr);
  const QPoint micAt = mic->mapTo(window, QPoint());
  host.clearSent();
  QTest::mouseClick(mic->arrow(), Qt::LeftButton, {}, mic->arrow()->rect().center());
  settle();
  Json audio = lastPage();
  ASSERT_TRUE(audio.is_object());
  EXPECT_EQ(audio["page"], "conf_audio_menu");
  const double originX = 500 + micAt.x() + _ConfToolBarButtonState::kWidth - 12;
  const double originY = 10 + micAt.y() + _ConfToolBarButtonState::kHeight;
  EXPECT_EQ(audio["rect"], (Json{{"left", originX}, {"top", originY}, {"width", 200.0}, {"height", 1.0}}));
  EXPECT_EQ(audio["show"], false);
  std::vector<std::string> keys;
  for (const auto& [k, v] : audio["param"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"originX", "originY", "arrowEdge", "params", "mic", "speaker"}));
  EXPECT_EQ(audio["param"]["originX"], originX);
  EXPECT_EQ(audio["param"]["originY"], originY);

  // The more button: the common menu under the button's middle, with the
  // signed-in user's chat entry and the red hang-up last.
  page->forms().onShowEvent(Json{{"enter", true}});
  settle();
  host.answerHostEvent("get_frame_of_screen", Value(channels::EncodableMap{
                                                  {"left", 0.0}, {"top", 0.0}, {"width", 1920.0}, {"height", 1080.0}}));
  _ConfToolBarButtonState* more = nullptr;
  for (QWidget* w : page->content()->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<_ConfToolBarButtonState*>(w); b && b->widget().label == "More") more = b;
  ASSERT_NE(more, nullptr);
  const QPoint moreAt = more->mapTo(window, QPoint());
  host.clearSent();
  QTest::mouseClick(more, Qt::LeftButton, {}, QPoint(10, 40));
  settle();
  const Json menu = lastPage();
  ASSERT_TRUE(menu.is_object());
  EXPECT_EQ(menu["param"]["tag"], "more_menu_desktop_bar");
  EXPECT_EQ(menu["param"]["arrowEdge"], static_cast<int>(ArrowEdge::top));
  EXPECT_EQ(menu["param"]["origin"],
            (Json{{"x", 500.0 + moreAt.x() + _ConfToolBarButtonState::kWidth / 2.0},
                  {"y", 10.0 + moreAt.y() + _ConfToolBarButtonState::kHeight}}));
  const Json& items = menu["param"]["menuItems"];
  ASSERT_TRUE(items.is_array());
  ASSERT_GE(items.size(), 9u);
  EXPECT_EQ(items.front()["tag"], "share_audio_now");
  EXPECT_EQ(items.back()["tag"], "hangup");
  EXPECT_EQ(items.back()["textColorARGB"], 0xFFF96355u);
  EXPECT_NE(menu["param"].dump().find(R"("tag":"open_chat")"), std::string::npos);

  // The network icon, without a known quality: the small page under its centre, shown at once.
  page->forms().onShowEvent(Json{{"enter", true}});
  settle();
  _HoverTipImageState* net = nullptr;
  for (QWidget* w : page->content()->findChildren<QWidget*>())
    if (auto* tip = dynamic_cast<_HoverTipImageState*>(w);
        tip && tip->imageUrl().startsWith("images/meeting/basic/") && tip->width() == 14 && !net)
      net = tip;
  ASSERT_NE(net, nullptr);
  const QPoint netAt = net->mapTo(window, QPoint());
  host.clearSent();
  QTest::mouseClick(net, Qt::LeftButton, {}, net->rect().center());
  settle();
  const Json network = lastPage();
  ASSERT_TRUE(network.is_object());
  EXPECT_EQ(network["page"], "conf_top_net_info");
  EXPECT_EQ(network["param"], (Json{{"data", "null"}}));
  EXPECT_EQ(network["rect"], (Json{{"left", 500.0 + netAt.x() + net->width() / 2.0 - 60},
                                   {"top", 10.0 + netAt.y() + net->height()},
                                   {"width", 120.0},
                                   {"height", 112.0}}));
  EXPECT_EQ(network["show"], true);
  EXPECT_EQ(network["mac_windowLevel"], 101);
  EXPECT_EQ(network["keyWindow"], false);

  // The timer button without a timer: the set-up page, as key window, and the main engine is told.
  page->forms().onShowEvent(Json{{"enter", true}});
  settle();
  auto* timer = dynamic_cast<_DeskTopBarMtTimerState*>(page->content()->findChild<QWidget*>("DeskTopBarMtTimer"));
  ASSERT_NE(timer, nullptr);
  const QPoint timerAt = timer->mapTo(window, QPoint());
  host.clearSent();
  QTest::mouseClick(timer, Qt::LeftButton, {}, timer->rect().center());
  settle();
  const Json placement{{"rect",
                        {{"left", 500.0 + timerAt.x()},
                         {"top", 10.0 + timerAt.y() + timer->height() + 7},
                         {"width", static_cast<double>(timer->width())},
                         {"height", static_cast<double>(timer->height())}}}};
  std::vector<Json> told;
  for (const auto& [name, params] : hostCommands())
    if (name == "engine_state_sync" && params["callMethod"] == "show_setup_timer_page")
      told.push_back(params["callParams"]);
  EXPECT_EQ(told, std::vector<Json>{placement});
  const Json setup = lastPage();
  ASSERT_TRUE(setup.is_object());
  EXPECT_EQ(setup["page"], "conf_setup_timer_page");
  EXPECT_EQ(setup["param"], Json::object());
  EXPECT_EQ(setup["rect"], (Json{{"left", 500.0 + timerAt.x() + timer->width() / 2.0 - 108},
                                 {"top", placement["rect"]["top"]},
                                 {"width", 216.0},
                                 {"height", 270.0}}));
  EXPECT_EQ(setup["keyWindow"], true);
  EXPECT_EQ(setup["mac_windowLevel"], 20);
}

// The host's events reach the bar through the channel the page registers;
// one that is no JSON object ends with an error the engine reports, and
// nothing changes.
TEST_F(DeskTopBarPageTest, TheHostsEventsReachTheBarThroughItsChannel) {
  // The engine's own way in for host messages.
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  DesktopChannelManager::instance().init();
  ASSERT_FALSE(page->barState().sharePause());
  host.toFrontMessage(NA2FrontMessage{"conf_desktopbar_state_sync", R"({"sharePause":true})"}).get();
  settle();
  EXPECT_TRUE(page->barState().sharePause());
  host.answerHostEvent("show_native_toast", Value());
  host.toFrontMessage(NA2FrontMessage{"event_show_toast", R"({"message":"Saved"})"}).get();
  settle();
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_NE(toasts[0].params->find("Saved"), std::string::npos);
  EXPECT_TRUE(uncaught.empty());

  host.toFrontMessage(NA2FrontMessage{"conf_desktopbar_state_sync", R"([{"sharePause":false}])"}).get();
  host.toFrontMessage(NA2FrontMessage{"event_show_toast", R"({"message":null})"}).get();
  settle();
  EXPECT_EQ(uncaught.size(), 2u);
  EXPECT_TRUE(page->barState().sharePause());
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  Api2Front::setup(nullptr);
}

// A routed button writes its log line and goes to the bar state, which
// sends the host nothing for it; the record button's tooltip follows the
// pointer.
TEST_F(DeskTopBarPageTest, RoutedButtonsAreLoggedAndTheRecordTipFollowsThePointer) {
  host.answerHostEvent("get_frame_of_screen", Value(channels::EncodableMap{
                                                  {"left", 0.0}, {"top", 0.0}, {"width", 1920.0}, {"height", 1080.0}}));
  for (const char* event : {"show_tooltip", "hide_tooltip"}) host.answerHostEvent(event, Value());
  clock.advance(DeskTopBarForms::kFirstHoldMs);
  page->forms().onShowEvent(Json{{"enter", true}});
  settle();
  auto find = [&](const QString& label) -> _ConfToolBarButtonState* {
    for (QWidget* w : page->content()->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<_ConfToolBarButtonState*>(w); b && b->widget().label == label) return b;
    return nullptr;
  };
  _ConfToolBarButtonState* chat = find("Chat");
  ASSERT_NE(chat, nullptr);
  host.clearSent();
  QTest::mouseClick(chat, Qt::LeftButton, {}, QPoint(10, 40));
  settle();
  bool logged = false;
  for (const auto& line : logLines())
    logged = logged || line.find("_onButtonClick button:ConfDeskTopBarButton.chat") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(host.sentMessages("conf_button_click").empty());

  _ConfToolBarButtonState* record = find("Record");
  ASSERT_NE(record, nullptr);
  host.clearSent();
  pointer_events::enter(record);
  settle();
  const auto tips = host.sentMessages("show_tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_NE(tips[0].params->find(S().conf_toolbar_record_tips()), std::string::npos) << *tips[0].params;
  pointer_events::leave(record);
  settle();
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
}

// The pointer as the window system hands it over: the status strip and the
// drag handle start and end the host's window drag wherever the release
// lands, the pointer coming onto the strip ends the first hold, the hide
// button and the float ball switch the mini form, and the pointer coming
// onto the collapsed strip expands it.
TEST_F(DeskTopBarPageTest, TheStripHandleAndBallTakeThePointerThroughTheWindow) {
  for (const char* event : {"start_drag_window", "close_global_float_page"}) host.answerHostEvent(event, Value());
  window_events::Pointer pointer(*page);
  auto strip = [&]() -> QWidget* {
    auto* time = page->content()->findChild<QLabel*>("DeskTopBarTime");
    return time ? time->parentWidget() : nullptr;
  };
  ASSERT_NE(strip(), nullptr);
  ASSERT_TRUE(page->forms().holding());
  // Entering the strip ends the hold after start.
  pointer.move(*strip(), {2, 13});
  settle();
  EXPECT_FALSE(page->forms().holding());
  EXPECT_TRUE(page->forms().isEnter());

  // A press on a bare part of the strip starts the drag; the release over
  // the buttons above still ends it.
  host.clearSent();
  pointer.press(*strip(), {2, 13});
  settle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  EXPECT_TRUE(page->forms().isDragging());
  pointer.release(*page, strip()->mapTo(page.get(), QPointF(2, -20)));
  settle();
  EXPECT_FALSE(page->forms().isDragging());

  // The drag handle: pressed, released off it.
  QWidget* hide = page->content()->findChild<QWidget*>("DeskTopBarHide");
  ASSERT_NE(hide, nullptr);
  QWidget* handle = nullptr;
  for (QWidget* w : hide->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w != hide && w->size() == QSize(20, 44)) handle = w;
  ASSERT_NE(handle, nullptr);
  const QPointF handleAt = handle->mapTo(page.get(), QPointF(10, 22));
  host.clearSent();
  pointer.press(*handle, {10, 22});
  settle();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  EXPECT_EQ(page->forms().dragCount(), 2);
  EXPECT_TRUE(page->forms().isDragging());
  // The press drew the bar anew: the release is aimed at the window.
  pointer.release(*page, handleAt + QPointF(200, 8));
  settle();
  EXPECT_FALSE(page->forms().isDragging());

  // The hide button: the float ball; the ball's click: back.
  hide = page->content()->findChild<QWidget*>("DeskTopBarHide");
  ASSERT_NE(hide, nullptr);
  pointer.click(*hide, {10, 22});
  settle();
  ASSERT_TRUE(page->forms().miniMode());
  QWidget* ball = page->content();
  ASSERT_EQ(ball->objectName(), "DeskTopBarBall");
  host.clearSent();
  pointer.press(*ball, {15, 15});
  settle();
  const auto ballDrags = host.sentMessages("start_drag_window");
  ASSERT_EQ(ballDrags.size(), 1u);
  EXPECT_EQ(Json::parse(*ballDrags[0].params), (Json{{"isMiniMode", true}}));
  pointer.release(*page->content(), {15, 15});
  settle();
  EXPECT_FALSE(page->forms().miniMode());

  // Collapsed after the pointer left and 200 ms passed; the pointer coming
  // onto the collapsed strip expands it.
  clock.advance(DeskTopBarForms::kFirstHoldMs);
  page->forms().onShowEvent(Json{{"enter", false}});
  pointer.leave();
  clock.advance(DeskTopBarForms::kHideDelayMs);
  settle();
  ASSERT_FALSE(page->forms().showTop());
  pointer.move(*page->content(), {3, 13});
  settle();
  EXPECT_TRUE(page->forms().showTop());
}

}  // namespace
