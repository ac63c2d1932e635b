// The strip offering the AI minutes: its button by language, its close and
// activate taps, the 30-second self-close, and closing itself when the
// main window is narrowed below its default size.
#include "app/meeting/ai/conf_aigc/conf_aigc_guide.h"

#include <QTest>

#include "app/l10n/message_service.h"
#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace aigc_testing;

// Puts a real strip under the root widget and a clock the tests move by hand, then judges it by
// what its callbacks count. strip() wires the strip to the fixture's fields, so a test sets the
// flag, the window kind and the default size, then taps, resizes or advances the clock, and
// settles before it reads the counters. Closing a strip made by strip() also clears the tool bar's
// flag, so a test that needs the flag afterwards has to set it again.
class ConfAigcGuideTest : public AigcViewsTest {
 protected:
  ConfAigcGuideTest() : toolBar(ConfToolBarStateChangeNotifier::create()) {
    toolBar->setShowAigcGuide(true);
    root->resize(1028, 40);
  }
  // The root goes first and takes the strips still parented to it, while the tool bar they were
  // given is not yet disposed. English is loaded again because the button test ends with Chinese
  // loaded.
  ~ConfAigcGuideTest() override {
    root.reset();
    toolBar->dispose();
    S::load(Locale{"en", {}, {}});
  }

  // As the main window builds it: closing clears the tool bar's flag.
  ConfAigcGuide* strip(int width = 1028) {
    ConfAigcGuideWindow window;
    window.isVideoWindow = [this] { return videoWindow; };
    // Reads defaultSize when the strip asks, not when the strip is built, and counts the request
    // before answering it.
    window.defaultWindowSize = [this]() -> QCoro::Task<QSizeF> {
      ++sizeAsked;
      co_return defaultSize;
    };
    auto* view = new ConfAigcGuide(
        [this] {
          ++closed;
          toolBar->setShowAigcGuide(false);
        },
        [this] { ++activated; }, GuideType::metting, toolBar, window, root.get());
    view->setGeometry(0, 0, width, ConfAigcGuide::kHeight);
    root->show();
    view->show();
    settle();
    return view;
  }

  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar;
  bool videoWindow = true;
  // As wide as strip() makes the strip by default, so a plain strip() is not too narrow and stays
  // open.
  QSizeF defaultSize{1028, 700};
  int sizeAsked = 0;
  int closed = 0;
  int activated = 0;
};

TEST_F(ConfAigcGuideTest, ButtonWidthByLanguageAndTaps) {
  for (const auto& [code, width] : {std::pair{"en", 100}, std::pair{"zh", 72}}) {
    SCOPED_TRACE(code);
    S::load(Locale{code, {}, {}});
    closed = activated = 0;
    // The close tap that ended the previous pass cleared the flag.
    toolBar->setShowAigcGuide(true);
    ConfAigcGuide* view = strip();
    const QRectF button = view->activateRect();
    EXPECT_EQ(button.width(), width);
    EXPECT_EQ(button.height(), 24);
    EXPECT_GT(button.left(), ConfAigcGuide::kInset + 10);
    EXPECT_LT(button.right(), view->width() - ConfAigcGuide::kCloseWidth);
    QTest::mouseClick(view, Qt::LeftButton, {}, button.center().toPoint());
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(closed, 0);
    // Beside the button, nothing; nor a press beside it released on it.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(button.right()) + 4, 20));
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(int(button.right()) + 4, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, button.center().toPoint());
    EXPECT_EQ(activated, 1);
    QWidget* close = view->childAt(QPoint(view->width() - 18, 20));
    // Ends the test if no child stands at that point, before the click would use a null pointer.
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(toolBar->showAigcGuide());
    delete view;
  }
}

// Activate Now in the window: a tap is a press on it that stays within 18
// of where it went down, wherever it is let go.
TEST_F(ConfAigcGuideTest, ActivateNowTakesATapThatStaysNearItsPress) {
  ConfAigcGuide* view = strip();
  const QRectF button = view->activateRect();
  const QPointF mid = button.center();
  // The button is 24 high, so this point is 12 + 4 = 16 from the centre: off the button but still
  // within the slop of 18.
  const QPointF below(mid.x(), button.bottom() + 4);
  ASSERT_FALSE(button.contains(below));
  // Each stroke gives its press, the moves between, its release and whether it counts as a tap.
  // The move of 25 stays on the button, whose half width is at least 36, so only the distance can
  // refuse it. The drag off and back ends where it began, so the farthest point decides and not
  // the release.
  const window_events::TapStroke cases[] = {
      {"press and release on it", mid, {}, mid, true},
      {"let go just off it", mid, {}, below, true},
      {"moved along it past the slop", mid, {mid + QPointF(25, 0)}, mid + QPointF(25, 0), false},
      {"dragged off and back", mid, {QPointF(button.right() + 40, 20)}, mid, false},
      {"pressed off it, let go on it", QPointF(button.right() + 20, 20), {}, mid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    activated = 0;
    window_events::Pointer pointer(*view);
    pointer.stroke(*view, c);
    settle();
    EXPECT_EQ(activated, c.taps ? 1 : 0);
  }
  EXPECT_EQ(closed, 0);
}

TEST_F(ConfAigcGuideTest, InsightsTextWidthIsCapped) {
  const double shortWidth = ConfAigcGuide::_calcTextWidth(" 「AI Insights」");
  EXPECT_GT(shortWidth, 20);
  EXPECT_LT(shortWidth, 240);
  // 500 characters are far wider than the cap, so the result is exactly 240; the short text above
  // must stay under it to show that it is really measured.
  EXPECT_EQ(ConfAigcGuide::_calcTextWidth(QString("word ").repeated(100)), 240);
  EXPECT_EQ(ConfAigcGuide::_calcTextWidth(""), 0);
}

TEST_F(ConfAigcGuideTest, ClosesItselfAfterThirtySecondsUnlessGone) {
  strip();
  // One millisecond short of the limit; the single step after it must be the one that closes.
  clock.advance(ConfAigcGuide::kAutoCloseMs - 1);
  settle();
  EXPECT_EQ(closed, 0);
  clock.advance(1);
  settle();
  EXPECT_EQ(closed, 1);

  closed = 0;
  // Deleted before any time passes, so its timer must not reach the callback. The first strip is
  // still alive and shares the counter, so the zero also shows that it does not close twice.
  delete strip();
  clock.advance(ConfAigcGuide::kAutoCloseMs);
  settle();
  EXPECT_EQ(closed, 0);
}

TEST_F(ConfAigcGuideTest, NarrowerThanTheDefaultWindowClosesAtOnce) {
  struct Case {
    const char* name;
    bool flag;
    bool video;
    bool rightPanel;
    double defaultWidth;
    int width;
    int closes;
  };
  // The shortfall decides: 1028 - 1024 = 4 is tolerated, 1028 - 1022 = 6 closes. At 696 the strip
  // is 332 short, which passes only while the right panel is open; 6 less closes even then. A
  // default width of 0 gives nothing to compare with, so the strip stays.
  const Case cases[] = {
      {"default width", true, true, false, 1028, 1028, 0},
      {"within 5", true, true, false, 1028, 1024, 0},
      {"narrower by 6", true, true, false, 1028, 1022, 1},
      {"right panel, strip fits beside it", true, true, true, 1028, 696, 0},
      {"right panel, narrower", true, true, true, 1028, 690, 1},
      {"no right panel, strip beside a panel's width", true, true, false, 1028, 696, 1},
      {"flag cleared", false, true, false, 1028, 600, 0},
      {"not the video window", true, false, false, 1028, 600, 0},
      {"no default size", true, true, false, 0, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closed = 0;
    toolBar->setShowAigcGuide(true);
    toolBar->setSelectMember(c.rightPanel);
    ASSERT_EQ(toolBar->showRightPanel(), c.rightPanel);
    videoWindow = c.video;
    defaultSize = QSizeF(c.defaultWidth, 700);
    // Built wider than the default, so that nothing closes until the resize below and the count
    // belongs to that resize alone.
    ConfAigcGuide* view = strip(1100);
    EXPECT_EQ(closed, 0);
    // Cleared only after the strip is up, so the case shows that the flag is looked at on the
    // resize.
    toolBar->setShowAigcGuide(c.flag);
    view->resize(c.width, ConfAigcGuide::kHeight);
    settle();
    EXPECT_EQ(closed, c.closes);
    delete view;
  }
  toolBar->setSelectMember(false);
}

TEST_F(ConfAigcGuideTest, WideningNeverReopensAndAGoneStripIgnoresTheAnswer) {
  ConfAigcGuide* view = strip();
  // 128 short of the default: the strip closes, and its callback clears the flag.
  view->resize(900, ConfAigcGuide::kHeight);
  settle();
  EXPECT_EQ(closed, 1);
  const int asked = sizeAsked;
  view->resize(1028, ConfAigcGuide::kHeight);
  view->resize(800, ConfAigcGuide::kHeight);
  settle();
  // The flag is off now: the strip no longer asks nor closes again.
  EXPECT_EQ(sizeAsked, asked);
  EXPECT_EQ(closed, 1);
  delete view;

  // The window answers only after the strip is gone.
  closed = 0;
  toolBar->setShowAigcGuide(true);
  ConfAigcGuideWindow slow;
  slow.isVideoWindow = [] { return true; };
  // Holds the answer back for 1000 ms of the test clock, long enough to delete the strip while its
  // check is waiting.
  slow.defaultWindowSize = []() -> QCoro::Task<QSizeF> {
    co_await engine::delay(1000);
    co_return QSizeF(1028, 700);
  };
  auto* late =
      new ConfAigcGuide([this] { ++closed; }, {}, GuideType::metting, toolBar, slow, root.get());
  // At 600 the strip is already too narrow, so the late answer of 1028 would close it if it were
  // still there.
  late->setGeometry(0, 0, 600, ConfAigcGuide::kHeight);
  late->show();
  settle();
  delete late;
  clock.advance(1000);
  settle();
  EXPECT_EQ(closed, 0);

  // A size the host cannot give ends the check without closing; the engine's
  // report gets the failure.
  uncaught.clear();
  ConfAigcGuideWindow failing;
  failing.isVideoWindow = [] { return true; };
  failing.defaultWindowSize = []() -> QCoro::Task<QSizeF> {
    throw std::runtime_error("no screen");
    // Never reached, but it makes the lambda a coroutine: the exception then travels in the task
    // instead of leaving the call itself.
    co_return QSizeF();
  };
  auto* blind =
      new ConfAigcGuide([this] { ++closed; }, {}, GuideType::metting, toolBar, failing, root.get());
  blind->setGeometry(0, 0, 600, ConfAigcGuide::kHeight);
  blind->show();
  settle();
  EXPECT_EQ(closed, 0);
  // Stops the test on an empty list, since front() needs an element.
  ASSERT_FALSE(uncaught.empty());
  EXPECT_EQ(uncaught.front(), "no screen");
  delete blind;
}

}  // namespace
