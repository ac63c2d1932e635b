/*
 * Checks fading, hovering and tapping controls by rendering them and comparing sampled pixels
 * within a colour tolerance. The fixture installs a manual clock, so a fade moves only when a test
 * advances time, and an empty timer queue shows that nothing is animating. The tests share one
 * pattern: build the control inside the fixture's white window, park the pointer, show the window,
 * then send enter, leave or click events by hand. Parking comes before showing so that a real
 * pointer lying over the window does not count as a hover.
 */
#include "app/shell/controls/fade_switcher.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/mac_desktop_exit_button.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

const QColor kRed(0xFFE02020), kBlue(0xFF2040E0);

// A solid box of a given class and name.
template <typename Kind = QWidget>
QWidget* solid(QColor color, QString name = {}, QWidget* parent = nullptr) {
  // The template argument sets the runtime class while name, size and colour stay under the
  // caller's control, so a case can differ from its neighbour in class alone.
  auto* w = new Kind(parent);
  w->setObjectName(name);
  w->resize(30, 20);
  return fillBackground(w, color);
}

// Blends channel by channel: t = 0 gives a, t = 1 gives b. Alpha is not carried over, so the
// result is opaque.
QColor mix(QColor a, QColor b, double t) {
  return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                          a.blueF() * (1 - t) + b.blueF() * t);
}

class FadeTest : public ::testing::Test {
 protected:
  FadeTest() {
    ensureTestApplication();
    fillBackground(&window, Qt::white);
    window.resize(60, 40);
  }
  // Members are initialised before the constructor body runs, so this comma expression is what
  // makes the application exist before the QWidget member below is constructed. Moving it after
  // window would break that.
  int app_ = (ensureTestApplication(), 0);
  ManualControlClock clock;
  // Declared after the clock it points to and before the window, so on teardown the window goes
  // first, then the override, then the clock.
  ScopedControlClock use{&clock};
  QWidget window;
};

TEST_F(FadeTest, NewKindFadesInOver200MsSameKindReplacesAtOnce) {
  struct Case {
    const char* name;
    std::function<QWidget*()> next;
    bool fades;
  } cases[] = {
      {"same class and name", [] { return solid(kBlue, "a"); }, false},
      {"another class", [] { return solid<QLabel>(kBlue, "a"); }, true},
      {"another name", [] { return solid(kBlue, "b"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* switcher = new FadeSwitcher(&window);
    switcher->setChild(solid(kRed, "a"));
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the first child shows at once";
    parkPointer();
    window.show();
    // QPointer turns null when its widget is deleted, which lets the checks below tell a deleted
    // child from one that is merely hidden.
    QPointer<QWidget> old = switcher->child();
    switcher->setChild(c.next());
    EXPECT_EQ(switcher->size(), QSize(30, 20));
    if (!c.fades) {
      EXPECT_TRUE(old.isNull());
      EXPECT_FALSE(switcher->isFading());
      EXPECT_EQ(clock.pendingTimers(), 0u);
      EXPECT_LT(colorDistance(centre(switcher), kBlue), 4);
      delete switcher;
      continue;
    }
    // What shows at each moment: the new child over the old, fading against white.
    for (double at : {0.0, 50.0, 100.0, 150.0}) {
      // The fade moves once a frame.
      const double t = switcher->progress();
      // The allowed lag is about one 17 ms frame. At 50 ms the ideal value is 0.25, and anything
      // from 0.165 to 0.335 passes. The colour check then uses the progress actually reached, not
      // the ideal one.
      EXPECT_NEAR(t, at / 200, 17.0 / 200);
      // The old child fades out over white and the new one is laid on top at opacity t. At t = 0.5
      // that makes a quarter red, a quarter white and half blue.
      const QColor expected = mix(mix(kRed, Qt::white, t), kBlue, t);
      EXPECT_LT(colorDistance(centre(switcher), expected), 10)
          << at << " ms: " << centre(switcher) << " vs " << expected;
      EXPECT_FALSE(old.isNull());
      if (at == 100) saveTestImage(renderWidget(switcher), "fade_switcher_halfway");
      clock.advance(50);
    }
    // The loop has already advanced 4 × 50 = 200 ms. The extra step leaves room for the last frame
    // to land and remove the old child.
    clock.advance(50);
    EXPECT_TRUE(old.isNull()) << "the old child goes once the fade ends";
    EXPECT_FALSE(switcher->isFading());
    EXPECT_LT(colorDistance(centre(switcher), kBlue), 4);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // The window is the parent and outlives the loop, so each case removes its own switcher
    // instead of leaving it beneath the next one.
    delete switcher;
  }
}

TEST_F(FadeTest, HoverButtonSwapsItsChildrenAndReportsTaps) {
  std::vector<std::string> events;
  DesktopHoverButton button;
  button.child = [](QWidget* p) { return solid(kRed, {}, p); };
  // Both children have an empty name, so the QLabel class is what makes this a change of kind
  // under the rule checked in the test above.
  button.hoverChild = [](QWidget* p) { return solid<QLabel>(kBlue, {}, p); };
  button.onTap = [&] { events.push_back("tap"); };
  button.onTapDown = [&] { events.push_back("down"); };
  auto* state = button.createState(&window);
  parkPointer();
  window.show();
  EXPECT_EQ(state->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_LT(colorDistance(centre(state), kRed), 4);
  sendEnter(state);
  EXPECT_FALSE(state->isNormal);
  clock.advance(FadeSwitcher::kDurationMs);
  EXPECT_LT(colorDistance(centre(state), kBlue), 4);
  // mouseClick sends a press and then a release, hence one "down" followed by one "tap".
  QTest::mouseClick(state, Qt::LeftButton, {}, QPoint(5, 5));
  sendLeave(state);
  clock.advance(FadeSwitcher::kDurationMs);
  EXPECT_TRUE(state->isNormal);
  EXPECT_LT(colorDistance(centre(state), kRed), 4);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "tap"}));
}

TEST_F(FadeTest, ExitButtonShowsItsGlyphAtOnceWhileHovered) {
  int taps = 0;
  auto* exit = MacDesktopExitButton{[&] { ++taps; }}.build(&window);
  exit->move(10, 10);
  parkPointer();
  window.show();
  EXPECT_EQ(exit->size(), QSize(12, 12));
  const QColor dot(0xFFF96E75);
  // The plain state must come first, because the enter event is sent once and not undone. With
  // hovered as the expected value, the middle pixel has to stay near the dot colour in the first
  // pass and leave it in the second.
  for (bool hovered : {false, true}) {
    if (hovered) sendEnter(exit);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    const QImage image = renderWidget(exit);
    saveTestImage(image, hovered ? "exit_button_hovered" : "exit_button");
    EXPECT_LT(colorDistance(image.pixelColor(6, 2), dot), 30) << image.pixelColor(6, 2);
    // The glyph crosses the middle.
    EXPECT_EQ(colorDistance(image.pixelColor(6, 6), dot) > 60, hovered) << image.pixelColor(6, 6);
  }
  QTest::mouseClick(exit, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(taps, 1);
}

TEST_F(FadeTest, HoverTextTakesTheHoverStyleAtOnce) {
  const QColor normal(0xFF000000), hover(0xFF4D88FF);
  // The hover style is passed before the normal one. Swapping them would still compile and would
  // only show up in the pixel counts below.
  auto* text = HoverText{"Rename", baseTextStyle(12, 400, hover), baseTextStyle(12, 400, normal)}
                   .createState(&window);
  text->setGeometry(0, 5, 60, 22);
  parkPointer();
  window.show();
  EXPECT_EQ(text->height(), 22);
  EXPECT_EQ(text->cursor().shape(), Qt::PointingHandCursor);
  for (bool hovered : {false, true}) {
    if (hovered) sendEnter(text);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    const QImage image = renderWidget(text);
    // Antialiased glyph edges blend with the ground, so pixels are counted by closeness to a
    // colour. More than ten must be near the expected colour and none near the other, which also
    // rules out a half-finished transition.
    int near = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (colorDistance(p, hovered ? hover : normal) < 40) ++near;
        if (colorDistance(p, hovered ? normal : hover) < 40) ++other;
      }
    EXPECT_GT(near, 10);
    EXPECT_EQ(other, 0);
  }
  sendLeave(text);
  EXPECT_TRUE(text->isNormal);
}

}  // namespace
