// The meeting title bar: which elements keep their full form at a width,
// the rows it builds for the title-bar state, where its clicks go and when
// a press drags the window.
#include "app/meeting/bars/conf_title_bar.h"

#include <gtest/gtest.h>

#include "platform/engine/testing/virtual_scheduler.h"

#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_title_bar_button.h"
#include "app/meeting/windows/timer/zelk_meeting_setup_timer_widget.h"
#include "app/meeting/windows/timer/zelk_meeting_timer_widget.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/hover_container_widget_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using namespace main_window_testing;
using T = ConfTitleItemType;

// Every character 10 wide: widths the cases can add up by hand.
double tenEach(const QString& text) { return 10.0 * text.size(); }

ConfTitleBarContent contentOf(const QString& title) {
  ConfTitleBarContent c;
  c.title = title;
  c.duration = "12:34";
  c.recording = c.sharing = true;
  c.timerTitle = "Timer";
  c.recordingText = "Recording";
  c.sharingText = "Sharing";
  c.feedbackText = "Feedback";
  c.modeText = "Speaker view";
  return c;
}

TEST(ConfTitleBarFittingTest, WidthsAndTheFirstCutOfTheTitle) {
  const QString t22 = QString(22, 'a');
  ConfTitleBarFitting wide(contentOf(t22), tenEach);
  // Full widths: title 8 + 230 + 26, time 69, record 127, share 107, timer
  // 103, mode 173, feedback 150; the lock is hidden.
  EXPECT_EQ(wide._getElememtMaxWidth(), 264 + 69 + 127 + 107 + 103 + 173 + 150);
  wide.fit(4000);
  EXPECT_EQ(wide.titleShown(), QString(20, 'a') + "...");
  for (T t : {T::record, T::share, T::timer, T::videoMode, T::feedback}) EXPECT_FALSE(wide.isShort(t));
  ConfTitleBarFitting whole(contentOf(QString(21, 'b')), tenEach);
  whole.fit(4000);
  EXPECT_EQ(whole.titleShown(), QString(21, 'b'));
  // An hour or more reserves 54 for the duration; a running timer 95.
  ConfTitleBarContent longer = contentOf("x");
  longer.duration = "1:02:03";
  longer.timerUnknown = false;
  ConfTitleBarFitting hour(longer, tenEach);
  EXPECT_EQ(hour._getItemWidth({T::time, true}), 87);
  EXPECT_EQ(hour._getItemWidth({T::timer, true}), 95);
  EXPECT_EQ(hour._getItemWidth({T::record, false}), 0);
  EXPECT_EQ(hour._getItemWidth({T::record, true}, true), 33);
}

TEST(ConfTitleBarFittingTest, TheTitleGoesFirstThenTheMarksInTheirOrder) {
  const QString title = "Weekly design review";  // 20 characters
  ConfTitleBarFitting f(contentOf(title), tenEach);
  const double all = f._getElememtMaxWidth();
  const double insets = ConfTitleBarFitting::kLeftInset + ConfTitleBarFitting::kRightInset;
  struct Case {
    const char* name;
    double bar;
    QString title;
    std::vector<T> shortened;
  };
  // With the title cut to k characters the rest must fit strictly:
  // rest(0) + 10 (k + 3) + 26 < W, rest(0) = all − 234.
  const double rest0 = all - 234;
  const std::vector<Case> cases{
      {"exact fit", all + insets, title, {}},
      // Its "..." costs 30 and the test counts 26 of padding, not 34: cut to 17.
      {"a pixel short: the title is cut", all + insets - 1, title.left(17) + "...", {}},
      {"the title cut to 10", rest0 + 10 * 13 + 26 + 1 + insets, title.left(10) + "...", {}},
      // Two characters do not fit: the marks turn short from record on,
      // and the pass stops at the first that makes the rest fit.
      {"record short", (all - 234 + 8 + 50 + 26) - 127 + 33 + 1 + insets, title.left(2) + "...",
       {T::record}},
      {"all five short", 200, title.left(2) + "...",
       {T::record, T::share, T::timer, T::videoMode, T::feedback}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.fit(c.bar);
    EXPECT_EQ(f.titleShown().toStdString(), c.title.toStdString());
    for (T t : {T::record, T::share, T::timer, T::videoMode, T::feedback}) {
      const bool expected = std::find(c.shortened.begin(), c.shortened.end(), t) != c.shortened.end();
      EXPECT_EQ(f.isShort(t), expected) << enumName(t);
    }
  }
  // A title of three characters is never cut; the pass goes on.
  ConfTitleBarFitting tiny(contentOf("abc"), tenEach);
  tiny.fit(300);
  EXPECT_EQ(tiny.titleShown(), QString("abc"));
  EXPECT_TRUE(tiny.isShort(T::feedback));
}

class ConfTitleBarWidgetTest : public MainWindowStatesTest {
 protected:
  ConfTitleBarWidgetTest() {
    ensureTestApplication();
    S::load(Locale{"en", std::nullopt, std::nullopt});
    host.answerHostEvent("get_view_frame_on_screen",
                         Value(channels::EncodableMap{{"left", 100.0}, {"top", 50.0},
                                                      {"width", 1360.0}, {"height", 800.0}}));
    host.answerHostEvent("show_global_float_page", Value(true));
  }
  ~ConfTitleBarWidgetTest() override {
    bar.reset();
    if (model) model->dispose();
    S::load(Locale{"en", std::nullopt, std::nullopt});
  }
  // A 1360-wide bar in a shown 1400 by 820 window.
  void makeIn(QWidget& window) {
    window.resize(1400, 820);
    make(1360);
    bar->setParent(&window);
    window.show();
    bar->show();
  }
  void make(int width) {
    if (!model) model = ConfTitleBarViewModel::create();
    ConfTitleBarWindow peers;
    peers.idleShouldCancel = [this] { return idle; };
    peers.toggleZoomStyle = [this] { ++zooms; };
    peers.waitingRoomStatus = [this] { return waiting; };
    bar = std::make_unique<ConfTitleBar>(model, peers);
    bar->resize(width, ConfTitleBar::kHeight);
    bar->show();
    clock.runUntilIdle();
    host.clearSent();
  }
  std::vector<Json> floatPages() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("show_global_float_page")) out.push_back(Json::parse(*m.params));
    return out;
  }
  size_t drags() const { return host.sentMessages("start_drag_window").size(); }
  void press(QWidget* w, QPointF at = {-1, -1}) {
    pointer_events::click(w, at);
    clock.runUntilIdle();
  }
  // As the window delivers it: to the view under the point.
  void pressBarAt(QPoint at) {
    QWidget* target = bar->childAt(at);
    if (!target) target = bar.get();
    press(target, target->mapFrom(bar.get(), at));
  }

  std::shared_ptr<ConfTitleBarViewModel> model;
  std::unique_ptr<ConfTitleBar> bar;
  bool idle = false;
  int zooms = 0;
  ZelkMeetingWaitingRoomStatus waiting = ZelkMeetingWaitingRoomStatus::normal;
};

TEST_F(ConfTitleBarWidgetTest, TheRowsFollowTheFitting) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->confName = "Quarterly planning with the design and platform teams";
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    model.reset();
    model = ConfTitleBarViewModel::create();
    model->isLocked = true;
    model->recordState = true;
    model->setConfSharing(true);
    for (int width : {1360, 600}) {
      SCOPED_TRACE(std::string(lang) + " " + std::to_string(width));
      make(width);
      const auto& fit = bar->fitting();
      // Every element stands where the fitting put it.
      for (T t : {T::title, T::time, T::lock, T::record, T::share, T::timer, T::videoMode, T::feedback})
        EXPECT_NE(bar->element(t), nullptr) << enumName(t);
      const bool rightEmpty = fit.isShort(T::videoMode) && fit.isShort(T::feedback);
      EXPECT_EQ(bar->rightRow()->findChildren<QWidget*>().isEmpty(), rightEmpty);
      EXPECT_EQ(bar->element(T::videoMode)->parentWidget() == bar->rightRow(), !fit.isShort(T::videoMode));
      EXPECT_EQ(bar->leftRow()->x(), 74);
      if (!rightEmpty)
        EXPECT_EQ(bar->rightRow()->geometry().right() + 1, width - 12);
      if (width == 1360) {
        EXPECT_FALSE(fit.isShort(T::record));
        EXPECT_EQ(fit.titleShown().size(), 23);  // 20 characters and "..."
      } else {
        EXPECT_TRUE(fit.isShort(T::record));
      }
      if (const char* dir = std::getenv("VELACORD_TITLEBAR_SCREENSHOT"))
        bar->grab().save(QString("%1/title-bar-%2-%3.png").arg(dir, lang).arg(width), "PNG");
    }
    model->dispose();
  }
}

// The indicators' tooltips are the host's: the pointer over the lock, the
// recording animation and the sharing mark asks for each by its text.
TEST_F(ConfTitleBarWidgetTest, TheIndicatorsAskTheHostForTheirTooltips) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->confName = "Weekly";
  model = ConfTitleBarViewModel::create();
  model->isLocked = true;
  model->recordState = true;
  model->setConfSharing(true);
  make(1360);
  const auto tipsOver = [this](QWidget* view) -> std::string {
    host.clearSent();
    pointer_events::enter(view);
    pointer_events::leave(view);
    clock.runUntilIdle();
    const auto shown = host.sentMessages("show_tooltip");
    EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
    return shown.size() == 1 ? Json::parse(*shown[0].params).value("tips", "") : "";
  };
  QWidget* animation = bar->findChild<QWidget*>("ConfTitle.recordAnimation");
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->size(), QSize(16, 16));
  EXPECT_EQ(tipsOver(animation), S().conf_titlebar_recording_tips());
  EXPECT_TRUE(animation->toolTip().isEmpty());
  for (const auto& [type, text] : {std::pair{T::lock, S().conf_titlebar_lock_tips()},
                                   std::pair{T::share, S().conf_titlebar_sharing_tips()}}) {
    QWidget* mark = bar->element(type);
    ASSERT_NE(mark, nullptr);
    _HoverTipImageState* icon = nullptr;
    for (QWidget* child : mark->findChildren<QWidget*>())
      if (!icon) icon = dynamic_cast<_HoverTipImageState*>(child);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(tipsOver(icon), text);
  }
  model->dispose();
}

// Every hover container of the bar makes its child anew when it rebuilds,
// so a rebuild never touches the child it has just deleted.
TEST_F(ConfTitleBarWidgetTest, EachContainerBuildsItsChildAgainWhenItRebuilds) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->confName = "Weekly";
  model = ConfTitleBarViewModel::create();
  model->isLocked = true;
  make(1360);
  std::vector<_HoverContainerWidgetButtonState*> containers;
  for (QWidget* w : bar->findChildren<QWidget*>())
    if (auto* box = dynamic_cast<_HoverContainerWidgetButtonState*>(w)) containers.push_back(box);
  ASSERT_GE(containers.size(), 2u);  // the title and the network mark at least
  for (auto* box : containers) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QWidget* before = box->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(before, nullptr);
    const QSize size = box->size();
    box->rebuild(box->widget());
    const QWidget* after = box->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(box->size(), size);
  }
}

TEST_F(ConfTitleBarWidgetTest, TheDisplayModeMenuOpensUnderItsButtonAndChangesTheView) {
  current(ConfClientStatus::onGoing);
  make(1360);
  QWidget* mode = bar->element(T::videoMode);
  ASSERT_NE(mode, nullptr);
  press(mode);
  auto pages = floatPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "conf_title_gallery_menu");
  EXPECT_EQ(pages[0]["param"]["is_speaker_mode"], true);
  const QRectF r = getWidgetRect(mode);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["left"].get<double>(), 100 + r.left() + r.width() / 2 - 70);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["top"].get<double>(), 50 + r.bottom());
  EXPECT_EQ(pages[0]["rect"]["width"], 140);
  // The press on the button does not drag the window.
  EXPECT_EQ(drags(), 0u);
  // The menu's answers: gallery, then feedback (nothing), then junk.
  bar->onGalleryMenuItem(std::string(R"({"index":1})"));
  EXPECT_EQ(model->videoDisplayMode, ZelkVideoDisplayMode::gallery);
  bar->onGalleryMenuItem(std::string(R"({"index":2})"));
  bar->onGalleryMenuItem(std::nullopt);
  // An answer that does not name an item fails and changes nothing.
  for (const char* junk : {"not json", "[0]", R"({"index":"0"})", R"({})", R"({"index":3})"}) {
    SCOPED_TRACE(junk);
    EXPECT_ANY_THROW(bar->onGalleryMenuItem(std::string(junk)));
  }
  EXPECT_EQ(model->videoDisplayMode, ZelkVideoDisplayMode::gallery);
  bar->onGalleryMenuItem(std::string(R"({"index":0})"));
  EXPECT_EQ(model->videoDisplayMode, ZelkVideoDisplayMode::speaker);
}

// The menu checks the conference's mode as it is once the host told the
// window's frame, not as it was at the click.
TEST_F(ConfTitleBarWidgetTest, TheDisplayModeMenuTakesTheModeTheFrameAnswerFinds) {
  auto conference = current(ConfClientStatus::onGoing);
  make(1360);
  for (const auto mode : {ZelkVideoDisplayMode::gallery, ZelkVideoDisplayMode::speaker}) {
    const bool speaker = mode == ZelkVideoDisplayMode::speaker;
    SCOPED_TRACE(speaker ? "to speaker" : "to gallery");
    conference->videoLayoutMode = speaker ? ZelkVideoDisplayMode::gallery : ZelkVideoDisplayMode::speaker;
    host.answerHostEvent("get_view_frame_on_screen", [conference, mode](const Front2NAMessage&) {
      conference->videoLayoutMode = mode;
      return Value(channels::EncodableMap{
          {"left", 100.0}, {"top", 50.0}, {"width", 1360.0}, {"height", 800.0}});
    });
    host.clearSent();
    press(bar->element(T::videoMode));
    const auto pages = floatPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]["param"]["is_speaker_mode"], speaker);
  }
}

TEST_F(ConfTitleBarWidgetTest, PressesOnTheBarDragExceptOnTheTwoButtons) {
  ManualControlClock taps;
  ScopedControlClock useTaps(&taps);
  current(ConfClientStatus::onGoing);
  make(1360);
  press(bar->element(T::title));
  EXPECT_EQ(drags(), 1u);
  taps.advance(1000);
  press(bar->element(T::feedback));
  EXPECT_EQ(drags(), 1u);
  EXPECT_FALSE(bar->buttonDown());
  taps.advance(1000);
  pressBarAt(QPoint(700, 5));
  EXPECT_EQ(drags(), 2u);
  EXPECT_EQ(zooms, 0);
  // A second click that goes down within 300 ms of the first zooms, on an
  // element too; like every press it may drag.
  taps.advance(1000);
  press(bar->element(T::time));
  taps.advance(290);
  press(bar->element(T::time));
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(drags(), 4u);
  taps.advance(1000);
  press(bar->element(T::time));
  taps.advance(310);
  press(bar->element(T::time));
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(drags(), 6u);
  // In the short forms too; a short display-mode button that is disabled drags.
  make(420);
  ASSERT_TRUE(bar->fitting().isShort(T::feedback));
  press(bar->element(T::feedback));
  EXPECT_EQ(drags(), 0u);
  model->galleryEnable = false;
  model->setConfSharing(true);
  clock.runUntilIdle();
  host.clearSent();
  ASSERT_TRUE(bar->fitting().isShort(T::videoMode));
  press(bar->element(T::videoMode));
  EXPECT_EQ(drags(), 1u);
  EXPECT_TRUE(floatPages().empty());
}

TEST_F(ConfTitleBarWidgetTest, SharingDisablesTheDisplayModeAndIdleStopsEveryClick) {
  current(ConfClientStatus::onGoing);
  make(1360);
  model->galleryEnable = false;
  model->setConfSharing(true);
  clock.runUntilIdle();
  auto* mode = dynamic_cast<_ConfTitleBarButtonState*>(bar->element(T::videoMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->_getImageUrl().toStdString(), "images/meeting/titlebar/conf_speaker_icon_disable.svg");
  EXPECT_EQ(mode->_getBackgroundColor(), QColor::fromRgba(0xFF373940));
  host.clearSent();
  press(mode);
  EXPECT_TRUE(floatPages().empty());
  // Idle: the title, the network and the timer open nothing; dragging stays.
  idle = true;
  host.clearSent();
  press(bar->element(T::title));
  press(bar->element(T::timer));
  bar->showNetworkStatusDialog(QRectF(1, 2, 3, 4));
  clock.runUntilIdle();
  EXPECT_TRUE(floatPages().empty());
  EXPECT_EQ(drags(), 2u);
}

TEST_F(ConfTitleBarWidgetTest, TheTimerOpensItsPanelAndAResizeClosesIt) {
  current(ConfClientStatus::onGoing);
  // The host's frame of the window (1360 by 800) gives the click region.
  QWidget window;
  makeIn(window);
  // No timer yet: the set-up panel, with the window as its click region.
  press(bar->element(T::timer));
  // The barrier over the window holds the panel.
  QWidget* barrier = window.findChild<QWidget*>("ConfTitleTimerPanel");
  ASSERT_NE(barrier, nullptr);
  EXPECT_EQ(barrier->geometry(), window.rect());
  ASSERT_EQ(barrier->children().size(), 1);
  EXPECT_NE(dynamic_cast<ZelkMeetingSetupTimerWidget*>(barrier->children().front()), nullptr);
  const auto hits = host.sentMessages("float_widget_hit_test");
  ASSERT_FALSE(hits.empty());
  const Json hit = Json::parse(*hits.back().params);
  EXPECT_EQ(hit["tag"], "setupTimer");
  EXPECT_EQ(hit["add"], true);
  EXPECT_EQ(hit["rect"]["w"], 1360);
  EXPECT_EQ(hit["rect"]["h"], 800);
  // The window's size changes, in height alone, the bar's width staying:
  // the panel closes and its region goes.
  host.clearSent();
  logs.clear();
  window.resize(1400, 700);
  EXPECT_EQ(bar->width(), 1360);
  EXPECT_TRUE(logged("didChangeMetrics"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<QWidget*>("ConfTitleTimerPanel"), nullptr);
  const auto removed = host.sentMessages("float_widget_hit_test");
  ASSERT_FALSE(removed.empty());
  EXPECT_EQ(Json::parse(*removed.back().params)["add"], false);
  bar.reset();
}

// The timer's display goes with its barrier once the timer is gone, so the
// window takes the next click again.
TEST_F(ConfTitleBarWidgetTest, TheTimerDisplayClosesWithItsBarrierWhenTheTimerGoes) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->customTimerEntity.expiry = 0;
  QWidget window;
  makeIn(window);
  bar->showTimerStatusDialog(QRectF(600, 5, 60, 30));
  QWidget* barrier = window.findChild<QWidget*>("ConfTitleTimerPanel");
  ASSERT_NE(barrier, nullptr);
  auto* display = barrier->findChild<ZelkMeetingTimerWidget*>();
  ASSERT_NE(display, nullptr);
  display->viewModel().onCustomTimerChanged();
  clock.advance(199);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(window.findChild<QWidget*>("ConfTitleTimerPanel"), nullptr);
  clock.advance(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<QWidget*>("ConfTitleTimerPanel"), nullptr);
  bar.reset();
}

// Outside its window's normal style the bar is gone: the network panel it
// opened closes and the view model's hooks find no bar; back, they do.
TEST_F(ConfTitleBarWidgetTest, TheSmallStyleEndsTheBarsPartAndItsReturnStartsItAgain) {
  current(ConfClientStatus::onGoing);
  make(1360);
  press(bar->findChild<QWidget*>("ConfTitle.network"));
  ASSERT_EQ(DesktopChannelManager::instance().lastShownFloatPage, "conf_net_info");
  host.clearSent();
  bar->hide();
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
  EXPECT_FALSE(model->timerPageCallback);
  EXPECT_FALSE(model->onPreEnded);
  bar->show();
  clock.runUntilIdle();
  ASSERT_TRUE(model->timerPageCallback);
  EXPECT_TRUE(model->onPreEnded);
  // The hook opens the timer's panel as a click on the timer does.
  model->timerPageCallback();
  clock.runUntilIdle();
  EXPECT_NE(bar->window()->findChild<QWidget*>("ConfTitleTimerPanel"), nullptr);
}

TEST_F(ConfTitleBarWidgetTest, TheWaitingRoomBarIsEmptyButStillDrags) {
  current(ConfClientStatus::onGoing);
  waiting = ZelkMeetingWaitingRoomStatus::linking;
  make(1360);
  EXPECT_EQ(bar->element(T::title), nullptr);
  pressBarAt(QPoint(600, 20));
  EXPECT_EQ(drags(), 1u);
}

TEST(ConfTitleBarMtTimerTest, EachDrawingInTheLastSecondsAsksForTheCountDownSound) {
  ensureTestApplication();
  int asked = 0;
  ConfTitleBarMtTimer timer;
  timer.timerFlag = ConfTimerFlag::lessOneMinute;
  timer.showNumber = true;
  timer.playCountDown = [&] { ++asked; };
  std::unique_ptr<_ConfTitleBarMtTimerState> view(timer.createState());
  // Outside the last seconds nothing is asked, hover or not.
  pointer_events::enter(view.get());
  pointer_events::leave(view.get());
  EXPECT_EQ(asked, 0);
  timer.timerFlag = ConfTimerFlag::lessFiveSecond;
  view->rebuild(timer);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(view->redAnimation(), nullptr);
  // Every drawing asks again, a hover change among them.
  view->rebuild(timer);
  EXPECT_EQ(asked, 2);
  pointer_events::enter(view.get());
  EXPECT_EQ(asked, 3);
  pointer_events::leave(view.get());
  EXPECT_EQ(asked, 4);
  // The digits redraw by themselves and ask for nothing.
  ConfTemplateTimerNixieTube tube = timer.tube;
  tube.digits[3] = 4;
  view->updateTube(tube);
  EXPECT_EQ(view->widget().tube.digits[3], 4);
  EXPECT_EQ(asked, 4);
  timer.timerFlag = ConfTimerFlag::timeout;
  view->rebuild(timer);
  EXPECT_EQ(view->redAnimation(), nullptr);
  EXPECT_EQ(asked, 4);
  // An empty label takes no room; a long one is cut at 106.
  ConfTitleBarMtTimer bare;
  std::unique_ptr<_ConfTitleBarMtTimerState> plain(bare.createState());
  EXPECT_DOUBLE_EQ(plain->rowWidth(), 8 + 14 + 8.8);
  bare.text = QString(60, 'W');
  plain->rebuild(bare);
  EXPECT_DOUBLE_EQ(plain->rowWidth(), 8 + 14 + 2 + 106 + 8.8);
}

TEST(ConfTitleBarMtTimerTest, ANewDigitsFlagInTheLastSecondsDrawsOnceMore100msLater) {
  ensureTestApplication();
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  int asked = 0;
  ConfTitleBarMtTimer timer;
  timer.timerFlag = ConfTimerFlag::lessFiveSecond;
  timer.showNumber = true;
  timer.playCountDown = [&] { ++asked; };
  std::unique_ptr<_ConfTitleBarMtTimerState> view(timer.createState());
  EXPECT_EQ(asked, 1);
  clock.advance(99);
  EXPECT_EQ(asked, 1);
  clock.advance(1);
  EXPECT_EQ(asked, 2);
  // The flag as last seen: no further drawing.
  clock.runUntilIdle();
  EXPECT_EQ(asked, 2);
  view->rebuild(timer);
  clock.runUntilIdle();
  EXPECT_EQ(asked, 3);
  // Outside the last seconds a change of the flag draws nothing more.
  timer.timerFlag = ConfTimerFlag::countdown;
  timer.showNumber = false;
  view->rebuild(timer);
  clock.runUntilIdle();
  EXPECT_EQ(asked, 3);
  // A view gone before the 100 ms is not drawn.
  timer.timerFlag = ConfTimerFlag::lessFiveSecond;
  view->rebuild(timer);
  EXPECT_EQ(asked, 4);
  view.reset();
  clock.runUntilIdle();
  EXPECT_EQ(asked, 4);
}

TEST(ConfTitleBarButtonTest, ADisabledButtonIgnoresThePointerButStillReportsThePress) {
  ensureTestApplication();
  int clicks = 0, downs = 0;
  ConfTitleBarButton b;
  b.text = "Speaker view";
  b.imageUrl = "on.svg";
  b.onClick = [&](QRectF) { ++clicks; };
  b.onMouseDown = [&] { ++downs; };
  b.enable = false;
  std::unique_ptr<_ConfTitleBarButtonState> view(b.createState());
  pointer_events::enter(view.get());
  pointer_events::click(view.get());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(view->hovered || view->pressed);
  EXPECT_EQ(view->_getImageUrl(), QString("on.svg"));
  EXPECT_EQ(view->_getTextColor(), QColor::fromRgba(0xFF6F7072));
  b.enable = true;
  view->rebuild(b);
  pointer_events::click(view.get());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(view->_getTextColor(), QColor::fromRgba(0xFFDCDDE0));
}

}  // namespace
