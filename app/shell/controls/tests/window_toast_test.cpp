/*
 * Checks the toast queue from the call to the painted pixel: timing, the high-tap guard,
 * placement, and the window or overlay a toast lands in. Each test calls
 * ToastUtil::showCommonToast and reads the outcome from the WindowToast singleton, moving time
 * forward by hand on a manual clock, so limits can be tested to the millisecond. A toast takes
 * 2350 ms in all, fades included, and the next in the queue follows at that moment. The singleton
 * outlives a test, so the fixture has to empty it and let its guard run out.
 */
#include "app/shell/controls/window_toast.h"

#include <gtest/gtest.h>

#include "app/l10n/s.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "app/shell/controls/text_style_util.h"
#include "platform/navigator/navigator.h"

namespace {

class WindowToastTest : public ServicesTest {
 protected:
  WindowToastTest() : useControlClock(&controlClock) {
    ensureTestApplication();
    fillBackground(&window, Qt::white);
    window.resize(400, 300);
    window.show();
  }
  ~WindowToastTest() override {
    // This body runs before the members are destroyed, so the window and the clock still exist
    // while the toasts are taken down.
    WindowToast::instance().removeAll();
    // Lets the high-tap guard of the last call run out.
    controlClock.advance(10000);
  }
  // Null when nothing is showing, but also when the current entry is not a common toast, such as
  // the empty one that stands in for a position that cannot be built.
  CommonToastView* current() {
    return dynamic_cast<CommonToastView*>(WindowToast::instance().currentToast());
  }
  // The toast's box in window coordinates.
  QRect box() {
    // Without a common toast the result is an invalid rectangle, which callers can test for.
    // Otherwise boxRect is relative to the toast, so the toast's own offset in its window is
    // added.
    CommonToastView* toast = current();
    if (!toast) return {};
    return toast->boxRect().translated(toast->mapTo(toast->window(), QPoint(0, 0)));
  }
  // Long enough for eight toasts in a row at 2350 ms each, so it empties the short queues used
  // here.
  void drain() { controlClock.advance(20000); }

  // Has to stay ahead of the window: a QWidget needs the application to exist, and members are
  // built before the constructor body runs, so the call there would come too late for it.
  int app_ = (ensureTestApplication(), 0);
  // Declared before the scope object that refers to it, and so destroyed after it.
  ManualControlClock controlClock;
  ScopedControlClock useControlClock;
  QWidget window;
};

TEST_F(WindowToastTest, ToastFadesInShowsAndFadesOutWithinItsTime) {
  ToastUtil::showCommonToast(&window, "Saved");
  CommonToastView* toast = current();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->parentWidget(), &window);
  EXPECT_EQ(toast->message(), "Saved");
  const QRect b = box();
  // The box is centred; its text has 10 of room either side and 8 above and below.
  EXPECT_NEAR(b.center().x(), 200, 1);
  EXPECT_NEAR(b.center().y(), 150, 1);
  const QFontMetricsF metrics(TextStyleUtil::customCopyWith({.fontSize = 13}).font);
  EXPECT_NEAR(b.width(), metrics.horizontalAdvance("Saved") + 20, 1.5);
  EXPECT_NEAR(b.height(), metrics.height() + 16, 1.5);
  // The widget is 20 wider than the painted box, which is why the tests measure the box and not
  // the widget's geometry.
  EXPECT_EQ(toast->width(), b.width() + 20);

  // Four pixels in is still within the side room of 10, so no glyph covers the sample, and half
  // the height keeps it away from the corners.
  const QPoint inBox = b.topLeft() + QPoint(4, b.height() / 2);
  // 0xA3 black over white.
  const QColor shown(0xFF5C5C5C);
  // Opacity is full from 350 through 1999, and at 2349 the toast is still current though nearly
  // clear. The steps in the middle of a fade accept a range, so they do not pin the exact curve.
  struct Step {
    double advanceTo;
    double opacityMin, opacityMax;
  } steps[] = {{0, 0, 0},    {175, 0.2, 0.5},  {350, 1, 1},
               {1999, 1, 1}, {2175, 0.2, 0.5}, {2349, 0, 0.05}};
  double now = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.advanceTo);
    // The table holds absolute times while the clock takes differences: from 350 to 1999 it
    // advances by 1649.
    controlClock.advance(s.advanceTo - now);
    now = s.advanceTo;
    ASSERT_EQ(current(), toast);
    const double opacity = WindowToast::instance().currentOpacity();
    EXPECT_GE(opacity, s.opacityMin);
    EXPECT_LE(opacity, s.opacityMax);
    const QColor pixel = renderWidget(&window).pixelColor(inBox);
    // Mixes white with the full-opacity grey, 0x5C or 92: opacity 1 gives 92, and 0.2 gives 255 -
    // 0.2 * 163, cut to 222.
    const int expectedRed = static_cast<int>(255 - opacity * (255 - 0x5C));
    EXPECT_NEAR(pixel.red(), expectedRed, 4) << pixel;
    if (s.advanceTo == 350) EXPECT_LT(colorDistance(pixel, shown), 3) << pixel;
  }
  controlClock.advance(1);
  EXPECT_EQ(current(), nullptr);
  // At 2350 the toast must be gone from the window's children too, not merely hidden.
  EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

TEST_F(WindowToastTest, ToastsQueueOneAtATime) {
  ToastUtil::showCommonToast(&window, "First");
  ToastUtil::showCommonToast(&window, "Second", 0xFF2A88FC);
  EXPECT_EQ(current()->message(), "First");
  EXPECT_EQ(WindowToast::instance().queuedCount(), 1u);
  controlClock.advance(2349);
  EXPECT_EQ(current()->message(), "First");
  controlClock.advance(1);
  // The handover takes no extra time: at 2350 the second toast is already current, at the start of
  // its own fade. Its colour can be compared exactly only 350 ms later.
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->message(), "Second");
  controlClock.advance(350);
  EXPECT_EQ(renderWidget(&window).pixelColor(box().topLeft() + QPoint(4, 10)), QColor(0xFF2A88FC));
  controlClock.advance(2000);
  EXPECT_EQ(current(), nullptr);
}

// A shown call sets the guard whether or not it asks for the check, and only checking calls obey
// it. The call at 0 blocks those at 100 and 2349. The unchecked one at 200 shows anyway and brings
// its own clearing at 2550, which cuts short the guard set at 2350.
TEST_F(WindowToastTest, HighTapCheckSkipsCallsWithinTheGuardTime) {
  struct Step {
    double after;  // ms since the previous step
    bool checkHighTap;
    bool shows;
  } steps[] = {// t = 0, 100, 200
               {0, true, true},
               {100, true, false},
               {100, false, true},
               // t = 2349, 2350: the first call's clearing comes at 2350
               {2149, true, false},
               {1, true, true},
               // t = 2549, 2550: the clearing of the call at 200 ends the guard of the one at 2350
               {199, true, false},
               {1, true, true}};
  size_t expected = 0;
  std::vector<QString> shown;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    controlClock.advance(steps[i].after);
    // Showing and waiting toasts are counted together, because a call made while another toast is
    // up only lengthens the queue.
    const size_t before = WindowToast::instance().queuedCount() + (current() ? 1 : 0);
    ToastUtil::showCommonToast(&window, "Tap " + std::to_string(i), 0xA3000000,
                               ToastGravity::center, {}, {}, steps[i].checkHighTap);
    const size_t after = WindowToast::instance().queuedCount() + (current() ? 1 : 0);
    EXPECT_EQ(after - before, steps[i].shows ? 1u : 0u);
    expected += steps[i].shows;
  }
  EXPECT_EQ(expected, 4u);
  // The delays sum to 0 + 100 + 100 + 2149 + 1 + 199 + 1 = 2550; a changed delay shifts the times
  // noted in the table and fails here.
  EXPECT_EQ(controlClock.now(), 2550);
}

// Boxes keep 34 from the sides and 50 from the top or bottom, except the snackbar, which touches
// the lower edge. A gap adds to the 50: with 30 the top is at 80 and the bottom at 300 - 80 = 220.
TEST_F(WindowToastTest, GravityAndGapPlaceTheBox) {
  const int w = 400, h = 300;
  struct Case {
    ToastGravity gravity;
    std::optional<double> gap;
    // Expected box edges; -1 where the case does not fix one.
    int left, top, right, bottom;
    bool centredX;
  } cases[] = {
      {ToastGravity::top, {}, -1, 50, -1, -1, true},
      {ToastGravity::topLeft, {}, 34, 50, -1, -1, false},
      {ToastGravity::topRight, {}, -1, 50, w - 34, -1, false},
      {ToastGravity::centerLeft, {}, 34, -1, -1, -1, false},
      {ToastGravity::bottom, {}, -1, -1, -1, h - 50, true},
      {ToastGravity::bottomRight, {}, -1, -1, w - 34, h - 50, false},
      {ToastGravity::snackbar, {}, -1, -1, -1, h, true},
      {ToastGravity::top, 30, -1, 80, -1, -1, true},
      {ToastGravity::bottom, 30, -1, -1, -1, h - 80, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.gravity) * 100 + c.gap.value_or(0));
    ToastUtil::showCommonToast(&window, "Placed", 0xA3000000, c.gravity, c.gap);
    const QRect b = box();
    ASSERT_TRUE(b.isValid());
    if (c.left >= 0) EXPECT_EQ(b.left(), c.left);
    if (c.top >= 0) EXPECT_EQ(b.top(), c.top);
    // QRect::right() is the last column inside, left + width - 1, so one is added to get the edge.
    if (c.right >= 0) EXPECT_EQ(b.right() + 1, c.right);
    if (c.bottom >= 0) EXPECT_EQ(b.bottom() + 1, c.bottom);
    if (c.centredX) EXPECT_NEAR(b.center().x(), w / 2, 1);
    // The next case needs an empty queue; otherwise its toast would wait and box() would measure
    // this one.
    drain();
  }

  // Centred with a gap: the box moves down by half a positive gap, up by half a negative one.
  ToastUtil::showCommonToast(&window, "Placed");
  const int centreY = box().center().y();
  drain();
  for (double gap : {40.0, -40.0}) {
    ToastUtil::showCommonToast(&window, "Placed", 0xA3000000, ToastGravity::center, gap);
    EXPECT_NEAR(box().center().y(), centreY + gap / 2, 1) << gap;
    drain();
  }
}

TEST_F(WindowToastTest, AGapWithASidePositionShowsNothingButTakesItsTurn) {
  ToastUtil::showCommonToast(&window, "Nowhere", 0xA3000000, ToastGravity::topLeft, 20.0);
  QWidget* empty = WindowToast::instance().currentToast();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(current(), nullptr);
  EXPECT_TRUE(empty->size().isEmpty());
  // The high-tap guard is set as for any toast: a checked call now shows nothing.
  ToastUtil::showCommonToast(&window, "Tapped", 0xA3000000, ToastGravity::center, {}, {}, true);
  // The checked call was dropped and not queued behind the empty toast.
  EXPECT_EQ(WindowToast::instance().queuedCount(), 0u);
  // An unchecked one waits for the empty toast's 2350 ms.
  ToastUtil::showCommonToast(&window, "Next");
  EXPECT_EQ(WindowToast::instance().queuedCount(), 1u);
  controlClock.advance(2349);
  EXPECT_EQ(current(), nullptr);
  controlClock.advance(1);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->message(), "Next");
}

TEST_F(WindowToastTest, PositionedBuilderPlacesAToastWithoutAGap) {
  QSize seenArea, seenToast;
  ToastUtil::showCommonToast(&window, "Here", 0xA3000000, ToastGravity::center, {},
                             [&](const QSize& area, const QSize& toast) {
                               seenArea = area;
                               seenToast = toast;
                               return QRect(7, 9, 0, 0);
                             });
  // The builder has already run by the time the call returns, since the clock was not advanced.
  // The zero size in its rectangle leaves the toast at its own size, and only the position is
  // used.
  EXPECT_EQ(seenArea, QSize(400, 300));
  EXPECT_EQ(current()->geometry().topLeft(), QPoint(7, 9));
  EXPECT_EQ(current()->size(), seenToast);
}

TEST_F(WindowToastTest, PositionedBuilderMayGiveTheToastsWidth) {
  ToastUtil::showCommonToast(&window, "Here", 0xA3000000, ToastGravity::center, {},
                             [](const QSize&, const QSize&) { return QRect(12, 30, 272, 0); });
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->geometry().topLeft(), QPoint(12, 30));
  EXPECT_EQ(current()->width(), 272);
  // With a width but no height given, the height is the one the text needs when wrapped to that
  // width.
  EXPECT_EQ(current()->height(), current()->heightForWidth(272));
}

TEST_F(WindowToastTest, LongTextWrapsInsideTheWindowInBothLanguages) {
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    const std::string message = S().voip_conf_share_failed() + " " + S().voip_conf_share_failed() +
                                " " + S().voip_conf_share_failed() + " " +
                                S().voip_conf_share_failed();
    QWidget small;
    fillBackground(&small, Qt::white);
    small.resize(260, 200);
    small.show();
    ToastUtil::showCommonToast(&small, message);
    controlClock.advance(350);
    const QRect b = box();
    // Both sides keep 34 free, so 260 - 68 = 192 is the widest the box may get.
    EXPECT_GE(b.left(), 24 + 10);
    EXPECT_LE(b.right() + 1, 260 - 34);
    const QFontMetricsF metrics(TextStyleUtil::customCopyWith({.fontSize = 13}).font);
    // Two lines of text plus the 16 of room above and below, with one pixel allowed for rounding;
    // a single line would fall short.
    EXPECT_GT(b.height(), metrics.height() * 2 + 16 - 1);
    saveTestImage(renderWidget(&small), QString("window_toast_") + lang);
    // Finishes the toast while its window still exists, as the window is destroyed at the end of
    // each pass.
    drain();
  }
  // The loaded language is global, so later tests would otherwise run in Chinese.
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

TEST_F(WindowToastTest, ToastsShowInTheNavigatorsOverlayOfTheLatestContext) {
  nav::Navigator navigator(nav::NavigatorKey(), [](const nav::RouteSettings&) {
    return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
  });
  navigator.resize(300, 200);
  navigator.pushNamed("/");
  navigator.show();
  QWidget* page = navigator.topRoute()->view();
  ToastUtil::showCommonToast(&window, "In the window");
  ToastUtil::showCommonToast(page, "In the overlay");
  drain();
  // The queued toast went to the context of the latest call; the first one to its own.
  ToastUtil::showCommonToast(&window, "One");
  ToastUtil::showCommonToast(page, "Two");
  EXPECT_EQ(current()->parentWidget(), &window);
  controlClock.advance(2350);
  // The page was passed in, yet the parent is the overlay of the navigator that contains it.
  EXPECT_EQ(current()->parentWidget(), navigator.overlay());
  drain();
}

TEST_F(WindowToastTest, AWindowThatGoesTakesItsToastAndTheQueueGoesOn) {
  // Held by a plain pointer because the test deletes it while its toast is showing.
  auto* other = new QWidget;
  other->resize(200, 200);
  other->show();
  ToastUtil::showCommonToast(other, "Going");
  ToastUtil::showCommonToast(other, "Dropped");
  delete other;
  // The toast went with its parent window, so the queue must not keep a pointer to the deleted
  // widget.
  EXPECT_EQ(current(), nullptr);
  controlClock.advance(2350);
  // No window is left for the queued toast.
  EXPECT_EQ(current(), nullptr);
  EXPECT_EQ(WindowToast::instance().queuedCount(), 0u);
  // A new call shows at once, so losing a window does not leave the queue stuck.
  ToastUtil::showCommonToast(&window, "Back");
  ASSERT_NE(current(), nullptr);
}

}  // namespace
