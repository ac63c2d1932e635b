/*
 * Drives a CustomSlider through its window with a real pointer and keys and checks what its owner
 * hears, what it paints and how its animations run. The fixture plays the owner: config()
 * describes the slider from the fixture's value, and each reported change is stored and handed
 * back through rebuild. make() builds a fresh window and slider, and the manual clock moves the
 * animations and delays. Colours are compared with blends over the white window, at points derived
 * from the track's geometry, so a change of the size constants shifts nearly every expectation.
 */
#include "app/shell/controls/custom_slider.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "app/shell/controls/render_slider.h"
#include "app/shell/controls/render_value_indicator.h"
#include "app/shell/controls/slider_shapes.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

// The slider stands away from the window's corner, so its track covers 74 to 274 in window
// coordinates and its middle row is 124.
constexpr int kSliderX = 50;
constexpr int kSliderY = 100;
constexpr int kSliderWidth = 248;  // track 24..224 with the default 48-wide halo
constexpr int kSliderHeight = 48;

const ColorScheme kScheme;
const QColor kWhite(255, 255, 255);

// What a translucent colour looks like once painted on the white window.
QColor over(const QColor& c) { return alphaBlend(c, kWhite); }

// Counts the tick marks it is asked to paint.
class CountingTickShape : public SliderTickMarkShape {
 public:
  explicit CountingTickShape(double width) : width_(width) {}
  // The width given by the test, which the slider compares with the room in each step before it
  // paints any ticks.
  QSizeF getPreferredSize(const SliderStyle&, bool) const override {
    return QSizeF(width_, width_);
  }
  void paint(QPainter&, QPointF center, const SliderTrackPaintContext&) const override {
    centers.push_back(center);
  }
  // Mutable because paint() is const.
  mutable std::vector<QPointF> centers;

 private:
  double width_;
};

// Counts the events of one type that reach a view.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* target, QEvent::Type type, int* count)
      : target_(target), type_(type), count_(count) {
    target->installEventFilter(this);
  }
  ~EventCounter() override {
    // The pointer clears itself when the target is destroyed first, and then there is no filter to
    // remove.
    if (target_) target_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && event->type() == type_) ++*count_;
    // False lets the event go on to its target, so counting changes nothing.
    return false;
  }

 private:
  QPointer<QObject> target_;
  QEvent::Type type_;
  int* count_;
};

// Members are destroyed in reverse order: the pointer, then the window with the slider it owns,
// and the clock last, so nothing that may hold a timer outlives it.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureTestApplication(); }

  // Reads value, enabled and thumbColor at the time of the call, so changing one of them takes
  // effect with the next rebuild.
  CustomSlider config() {
    CustomSlider c;
    c.value = value;
    c.min = 0;
    c.max = 100;
    c.divisions = 100;
    c.label = QString::number(static_cast<int>(value));
    c.thumbColor = thumbColor;
    // Leaving out onChanged is what makes the slider disabled; onChangeEnd is set either way.
    if (enabled) {
      c.onChanged = [this](double v) {
        changes.push_back(v);
        value = v;
        // Rebuilds the slider from inside its own callback, as an owner that stores the value
        // would.
        slider->rebuild(config());
      };
    }
    c.onChangeEnd = [this](double v) { ends.push_back(v); };
    return c;
  }

  // A second call in a test replaces the window and the slider in it. The recorded changes and
  // ends are kept, so tests that loop clear them or count on.
  void make(const ControlTheme& theme = ControlTheme(), int width = kSliderWidth) {
    window = std::make_unique<QWidget>();
    window->resize(800, 200);
    fillBackground(window.get(), kWhite);
    ControlTheme::install(window.get(), theme);
    slider = config().createState(window.get());
    slider->setGeometry(kSliderX, kSliderY, width, kSliderHeight);
    showAndActivate(window.get());
    renderWidget(window.get());  // the first paint places the halo rectangle
    pointer = std::make_unique<window_events::Pointer>(*window);
  }

  void setEnabled(bool on) {
    enabled = on;
    slider->rebuild(config());
  }

  // Window position of the thumb for a fraction.
  QPoint thumbAt(double fraction, int width = kSliderWidth) const {
    // The halo takes 24 on each side, which leaves 200 of 248. Fraction 0.37 is then 50 + 24 + 74
    // = 148 across and 100 + 24 = 124 down in the window.
    const double trackWidth = width - 48;
    return QPoint(kSliderX + 24 + static_cast<int>(std::lround(fraction * trackWidth)),
                  kSliderY + kSliderHeight / 2);
  }
  // Slider position of the pointer over a fraction of the track.
  QPoint pointerAt(double fraction) const { return thumbAt(fraction) - QPoint(kSliderX, kSliderY); }

  QColor windowPixel(int x, int y) { return renderWidget(window.get()).pixelColor(x, y); }

  // The user's pointer and keys, through the slider's window.
  void tap(QPointF local) { pointer->click(*slider, local); }
  // Moves first, so the slider is hovered before the button goes down.
  void press(QPointF local) {
    pointer->move(*slider, local);
    pointer->press(*slider, local);
  }
  void moveTo(QPointF local) { pointer->move(*slider, local); }
  void release(QPointF local) { pointer->release(*slider, local); }
  // Handed to the window and not to the slider, so the focus decides who receives it. Both the
  // press and the release are sent.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autorepeat = false) {
    QWindow* w = window_events::windowOf(*slider);
    qt_handleKeyEvent(w, QEvent::KeyPress, k, mods, QString(), autorepeat);
    qt_handleKeyEvent(w, QEvent::KeyRelease, k, mods, QString(), autorepeat);
    QCoreApplication::processEvents();
  }

  ManualControlClock clock;
  ScopedControlClock useClock{&clock};
  double value = 37;
  bool enabled = true;
  std::optional<QColor> thumbColor;
  std::vector<double> changes;
  std::vector<double> ends;
  std::unique_ptr<QWidget> window;
  CustomSliderState* slider = nullptr;
  std::unique_ptr<window_events::Pointer> pointer;
};

// Values are clamped to the range and rounded to the nearest division. 14.4 in 10..20 with 10
// divisions is 4.4 steps, so 4 and 0.4; 30 in 0..100 with 4 divisions is 1.2 steps, so 1 and 0.25;
// 37.5 rounds up to 38.
TEST_F(SliderTest, ConvertsOwnerValuesToDiscreteFractionsAndBack) {
  struct Case {
    double min, max;
    int divisions;
    double value;
    double fraction;
  };
  const Case cases[] = {
      {0, 100, 100, 37, 0.37}, {0, 100, 100, 37.4, 0.37}, {0, 100, 100, 37.5, 0.38},
      {0, 100, 100, -5, 0.0},  {0, 100, 100, 150, 1.0},   {0, 100, 100, 0, 0.0},
      {0, 100, 100, 100, 1.0}, {10, 20, 10, 15, 0.5},     {10, 20, 10, 14.4, 0.4},
      {0, 100, 4, 30, 0.25},
  };
  make();
  for (const Case& c : cases) {
    CustomSlider cfg = config();
    cfg.min = c.min;
    cfg.max = c.max;
    cfg.divisions = c.divisions;
    cfg.value = c.value;
    slider->rebuild(cfg);
    SCOPED_TRACE(testing::Message()
                 << c.min << ".." << c.max << "/" << c.divisions << " v=" << c.value);
    EXPECT_DOUBLE_EQ(slider->convert(c.value), c.fraction);
    EXPECT_DOUBLE_EQ(slider->lerp(c.fraction), c.min + c.fraction * (c.max - c.min));
  }
  slider->rebuild(config());
  // The owner receives the product as computed, not a rounded level.
  EXPECT_EQ(slider->lerp(0.57), 0.57 * 100);
  // In doubles 0.57 * 100 falls just below 57, which is why reported values are compared with a
  // tolerance elsewhere.
  EXPECT_NE(slider->lerp(0.57), 57.0);
}

// No expected value means that onChanged must not run. Right-to-left text swaps left and right but
// not up and down, and directional navigation leaves up and down to others. At either end the step
// is clamped to the value already there, which is no change.
TEST_F(SliderTest, ArrowKeysStepByOneAndNeverEndTheChange) {
  struct Case {
    const char* name;
    double start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Qt::LayoutDirection direction;
    NavigationMode mode;
    bool enabled;
    std::optional<double> expected;
  };
  const auto ltr = Qt::LeftToRight, rtl = Qt::RightToLeft;
  const auto trad = NavigationMode::traditional, dir = NavigationMode::directional;
  const Case cases[] = {
      {"right", 37, Qt::Key_Right, Qt::NoModifier, ltr, trad, true, 38},
      {"left", 37, Qt::Key_Left, Qt::NoModifier, ltr, trad, true, 36},
      {"up", 37, Qt::Key_Up, Qt::NoModifier, ltr, trad, true, 38},
      {"down", 37, Qt::Key_Down, Qt::NoModifier, ltr, trad, true, 36},
      {"right rtl", 37, Qt::Key_Right, Qt::NoModifier, rtl, trad, true, 36},
      {"left rtl", 37, Qt::Key_Left, Qt::NoModifier, rtl, trad, true, 38},
      {"up rtl", 37, Qt::Key_Up, Qt::NoModifier, rtl, trad, true, 38},
      {"right at top", 100, Qt::Key_Right, Qt::NoModifier, ltr, trad, true, std::nullopt},
      {"left at bottom", 0, Qt::Key_Left, Qt::NoModifier, ltr, trad, true, std::nullopt},
      {"keypad arrow", 37, Qt::Key_Right, Qt::KeypadModifier, ltr, trad, true, 38},
      {"shift held", 37, Qt::Key_Right, Qt::ShiftModifier, ltr, trad, true, std::nullopt},
      {"control held", 37, Qt::Key_Up, Qt::ControlModifier, ltr, trad, true, std::nullopt},
      {"up directional", 37, Qt::Key_Up, Qt::NoModifier, ltr, dir, true, std::nullopt},
      {"down directional", 37, Qt::Key_Down, Qt::NoModifier, ltr, dir, true, std::nullopt},
      {"right directional", 37, Qt::Key_Right, Qt::NoModifier, ltr, dir, true, 38},
      {"disabled", 37, Qt::Key_Right, Qt::NoModifier, ltr, trad, false, std::nullopt},
      {"other key", 37, Qt::Key_Space, Qt::NoModifier, ltr, trad, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    value = c.start;
    enabled = c.enabled;
    ControlTheme theme;
    theme.navigationMode = c.mode;
    make(theme);
    slider->setLayoutDirection(c.direction);
    changes.clear();
    ends.clear();
    slider->setFocus(Qt::TabFocusReason);
    // Auto-repeated presses count as presses.
    key(c.key, c.modifiers, /*autorepeat=*/true);
    if (c.expected) {
      // One change for a press and its release, so the release adds nothing.
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_NEAR(changes[0], *c.expected, 1e-9);
    } else {
      EXPECT_TRUE(changes.empty());
    }
    EXPECT_TRUE(ends.empty());
  }
}

// From 95 five presses reach 100; the other three have nowhere to go and report nothing.
TEST_F(SliderTest, RepeatedKeysWalkTheWholeRangeInSteps) {
  value = 95;
  make();
  slider->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 8; ++i) key(Qt::Key_Right);
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_NEAR(value, 100, 1e-9);
  EXPECT_EQ(slider->renderSlider().describeSemanticsConfiguration().value, "100%");
  EXPECT_EQ(slider->renderSlider().describeSemanticsConfiguration().increasedValue, "100%");
}

// Column 98 is (98 - 24) / 200 = 0.37, so 37. Column 25 is half a step and rounds up to 1, while 0
// and 247 lie beyond the track and are clamped to its ends.
TEST_F(SliderTest, TapDeliversTheValueUnderThePointerOnceAndEndsOnce) {
  struct Case {
    int x;  // in the slider
    double expected;
  };
  // Track from 24 to 224: 200 pixels for 100 steps.
  const Case cases[] = {{98, 37}, {124, 50}, {24, 0}, {224, 100}, {0, 0}, {247, 100}, {25, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // None of the tapped values is 70, so each tap is a change.
    value = 70;
    make();
    changes.clear();
    ends.clear();
    tap(QPoint(c.x, 24));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], c.expected, 1e-9);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], c.expected, 1e-9);
  }
}

TEST_F(SliderTest, TapOnTheCurrentValueEndsWithoutAChange) {
  make();
  tap(pointerAt(0.37));
  EXPECT_TRUE(changes.empty());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 37, 1e-9);
  EXPECT_FALSE(slider->hasFocus()) << "focus is taken only with a change";
}

// The press at 64 is (64 - 24) / 400 = 0.1, the value already set, so the drag starts without a
// change. Each later move is rounded to a step first and reported when that step differs from the
// current one.
TEST_F(SliderTest, DragFollowsThePointerAndSkipsUnchangedValues) {
  value = 10;
  make(ControlTheme(), 448);  // track 24..424: four pixels a step
  press(QPoint(64, 24));  // 10
  EXPECT_TRUE(slider->dragging());
  for (int x : {65, 68, 69, 144, 600, 700, 500, 164}) moveTo(QPoint(x, 24));
  release(QPoint(164, 24));
  // 65 -> 10.25 (unchanged), 68 -> 11, 69 -> 11.25 (unchanged), 144 -> 30, past the end -> 100
  // once, still past the end at 500, back at 164 -> 35.
  const std::vector<double> expected = {11, 30, 100, 35};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(changes[i], expected[i], 1e-9) << i;
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 35, 1e-9);
  EXPECT_FALSE(slider->dragging());
  EXPECT_FALSE(slider->renderSlider().active());
  // Back to zero, so the next drag does not start from this one's position.
  EXPECT_EQ(slider->renderSlider().currentDragValue(), 0);
}

TEST_F(SliderTest, PressesAndReleasesElsewhereWheelAndKeysWithoutFocus) {
  make();
  int wheels = 0;
  // Qt passes a wheel event on to the parent when the view ignores it, so a count at the window
  // shows that the slider let it go.
  EventCounter behind(window.get(), QEvent::Wheel, &wheels);
  // Pressed on the slider, released below it: one change and its end.
  press(pointerAt(0.6));
  // 60 below the thumb's row is 184, under the slider's bottom edge at 148 but still in the
  // window; the pressed slider keeps receiving the mouse.
  pointer->release(*window, thumbAt(0.6) + QPoint(0, 60));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0], 60, 1e-9);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 60, 1e-9);
  // Pressed elsewhere, released on the slider: nothing.
  slider->clearFocus();
  pointer->move(*window, QPointF(700, 20));
  pointer->press(*window, QPointF(700, 20));
  moveTo(pointerAt(0.2));
  release(pointerAt(0.2));
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(ends.size(), 1u);
  // The wheel is left to the views behind; keys go to no slider without focus.
  pointer->wheel(*slider, pointerAt(0.6), QPoint(0, 120));
  EXPECT_EQ(wheels, 1);
  key(Qt::Key_Right);
  key(Qt::Key_Left);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_NEAR(value, 60, 1e-9);
}

// Disabling takes away onChanged but not the interaction under way. The end reports 50, the last
// value delivered, and not the 70 under the pointer at release.
TEST_F(SliderTest, ReleaseEndsADragEvenAfterTheOwnerDisabledTheSlider) {
  make();
  press(pointerAt(0.5));
  ASSERT_EQ(changes.size(), 1u);
  setEnabled(false);
  moveTo(pointerAt(0.7));  // moves of a disabled slider change nothing
  release(pointerAt(0.7));
  EXPECT_EQ(changes.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 50, 1e-9);
  EXPECT_FALSE(slider->renderSlider().active());
  EXPECT_FALSE(slider->dragging());
  // Enabled again, the next tap is a new interaction.
  setEnabled(true);
  tap(pointerAt(0.8));
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_NEAR(changes[1], 80, 1e-9);
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(SliderTest, ADragThatLeavesTheSliderNoLongerHoversIt) {
  ControlTheme theme;
  theme.useThirdGenerationDefaults = true;
  make(theme);
  press(pointerAt(0.37));
  ASSERT_TRUE(slider->hovering());
  // Past the right end, beyond the slider: the value goes to 100 and takes
  // focus; the pointer is no longer over the slider, so the halo is the
  // focused and dragged one, not the hovered one.
  moveTo(QPointF(kSliderWidth + 30, 24));
  EXPECT_FALSE(slider->hovering());
  ASSERT_TRUE(slider->focused());
  // Long enough for the thumb's 75 ms and the halo's 100 ms, so the pixels below are final.
  clock.advance(200);
  const QColor dragged = withOpacity(kScheme.primary, 0.12);
  // The slider stores its overlay colour already resolved for its current states, so resolving
  // with an empty set gives the colour in use.
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}), dragged);
  QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_dragged_outside_m3");
  // 20 below the centre is outside the thumb and inside the halo, whose radius is 24.
  EXPECT_LE(colorDistance(image.pixelColor(thumbAt(1.0) + QPoint(0, 20)), over(dragged)), 1);
  // Above the slider as well; back over it, it hovers again.
  moveTo(QPointF(100, -20));
  EXPECT_FALSE(slider->hovering());
  moveTo(pointerAt(0.5));
  EXPECT_TRUE(slider->hovering());
  clock.advance(200);
  const QColor hovered = withOpacity(kScheme.primary, 0.08);
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}), hovered);
  image = renderWidget(window.get());
  EXPECT_LE(colorDistance(image.pixelColor(thumbAt(0.5) + QPoint(0, 20)), over(hovered)), 1);
  release(pointerAt(0.5));
  EXPECT_TRUE(slider->hovering());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 50, 1e-9);
}

// The cases run on one slider one after another, so a move off the thumb also has to clear what
// the move before it had set.
TEST_F(SliderTest, TheThumbIsHoveredWithinItsHaloSquareRightAndBottomEdgesExcluded) {
  value = 50;
  make();  // thumb at 124, halo square 100..148 by 0..48
  struct Case {
    QPointF at;
    bool overThumb;
  };
  // The window hands views whole-pixel positions.
  const Case cases[] = {{{99, 24}, false}, {{100, 24}, true}, {{147, 24}, true},
                        {{148, 24}, false}, {{124, 0}, true},  {{124, 47}, true},
                        {{124, 12}, true},  {{60, 24}, false}};
  for (const Case& c : cases) {
    moveTo(c.at);
    EXPECT_EQ(slider->renderSlider().hoveringThumb(), c.overThumb) << c.at.x() << "," << c.at.y();
  }
}

// Column 74 is 0.25 of the track from the left, which right-to-left text turns into 0.75, so 75.
TEST_F(SliderTest, RightToLeftMirrorsPointerAndThumb) {
  value = 20;
  make();
  slider->setLayoutDirection(Qt::RightToLeft);
  tap(QPoint(74, 24));  // a quarter from the left edge of the track
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0], 75, 1e-9);
  // The tap starts the thumb's animation; its pixels are read once that is over.
  clock.advance(200);
  // Thumb at 75 % from the right, i.e. a quarter from the left.
  const QColor thumb = windowPixel(kSliderX + 74, kSliderY + 24);
  EXPECT_LE(colorDistance(thumb, kScheme.primary), 2) << thumb;
  // In right-to-left text the active part is to the right of the thumb.
  EXPECT_LE(colorDistance(windowPixel(kSliderX + 200, kSliderY + 23), kScheme.primary), 2);
  EXPECT_LE(colorDistance(windowPixel(kSliderX + 40, kSliderY + 23),
                          over(withOpacity(kScheme.primary, 0.24))),
            2);
}

// One step or fifty-three, the duration is the same: at 37.5 ms the thumb is under way and at 75
// ms it has arrived.
TEST_F(SliderTest, ThumbMovesOverSeventyFiveMillisecondsWhateverTheDistance) {
  for (double target : {38.0, 90.0}) {
    SCOPED_TRACE(target);
    value = 37;
    make();
    AnimationController& position = slider->positionController();
    EXPECT_DOUBLE_EQ(position.value(), 0.37);
    value = target;
    slider->rebuild(config());
    // The rebuild starts the animation but does not jump; the position changes when the clock
    // moves.
    EXPECT_DOUBLE_EQ(position.value(), 0.37);
    clock.advance(37.5);
    EXPECT_GT(position.value(), 0.37);
    EXPECT_LT(position.value(), target / 100);
    clock.advance(37.5);
    EXPECT_DOUBLE_EQ(position.value(), target / 100);
    EXPECT_FALSE(position.isAnimating());
  }
}

TEST_F(SliderTest, PaintsTrackAndThumbInTheDefaultColours) {
  make();
  const QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_normal");
  const QPoint thumb = thumbAt(0.37);
  EXPECT_LE(colorDistance(image.pixelColor(thumb), kScheme.primary), 2);
  // The thumb stands at 98 in the slider, so column 40 is on the active part of the track and
  // column 200 on the inactive one. Row 23 is inside the track, which is centred on 24.
  EXPECT_LE(colorDistance(image.pixelColor(kSliderX + 40, kSliderY + 23), kScheme.primary), 2);
  EXPECT_LE(colorDistance(image.pixelColor(kSliderX + 200, kSliderY + 23),
                          over(withOpacity(kScheme.primary, 0.24))),
            2);
  // Nothing above or below the 4-high track away from the thumb.
  EXPECT_EQ(image.pixelColor(kSliderX + 200, kSliderY + 19), kWhite);
  EXPECT_EQ(image.pixelColor(kSliderX + 200, kSliderY + 27), kWhite);
  // No halo while idle.
  EXPECT_EQ(image.pixelColor(thumb + QPoint(0, 20)), kWhite);
}

// The control's own colour comes first, then the style's, then the scheme's primary: white with a
// red style stays white.
TEST_F(SliderTest, ThumbColourOfTheControlWinsOverStyleAndDefault) {
  struct Case {
    std::optional<QColor> control;
    std::optional<QColor> style;
    QColor expected;
  };
  const QColor red(200, 30, 30), green(30, 160, 30);
  const Case cases[] = {{kWhite, red, kWhite},
                        {std::nullopt, red, red},
                        {std::nullopt, std::nullopt, kScheme.primary},
                        {green, std::nullopt, green}};
  for (const Case& c : cases) {
    thumbColor = c.control;
    ControlTheme theme;
    theme.sliderTheme.thumbColor = c.style;
    make(theme);
    EXPECT_EQ(slider->renderSlider().sliderTheme().thumbColor, c.expected);
    EXPECT_LE(colorDistance(windowPixel(thumbAt(0.37).x(), thumbAt(0.37).y()), c.expected), 2);
  }
}

TEST_F(SliderTest, HoverOverTheThumbShowsTheHalo) {
  make();
  const QPoint thumb = pointerAt(0.37);
  // 40 from the thumb's centre is beyond the halo's half width of 24, so the slider is hovered but
  // its thumb is not.
  moveTo(thumb + QPoint(40, 0));  // over the slider, off the thumb
  EXPECT_TRUE(slider->hovering());
  clock.advance(200);
  EXPECT_TRUE(slider->overlayController().isDismissed());

  moveTo(thumb);
  EXPECT_TRUE(slider->renderSlider().hoveringThumb());
  // The halo takes 100 ms to appear: halfway it is still running, and after the second 50 it is
  // complete. Leaving runs it back in the same time.
  clock.advance(50);
  EXPECT_EQ(slider->overlayController().status(), AnimationStatus::forward);
  clock.advance(50);
  EXPECT_TRUE(slider->overlayController().isCompleted());
  const QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_hovered");
  EXPECT_LE(colorDistance(image.pixelColor(thumbAt(0.37) + QPoint(0, 20)),
                          over(withOpacity(kScheme.primary, 0.12))),
            2);

  pointer->move(*window, QPoint(10, 10));
  EXPECT_FALSE(slider->hovering());
  clock.advance(100);
  EXPECT_TRUE(slider->overlayController().isDismissed());
  EXPECT_EQ(windowPixel(thumbAt(0.37).x(), thumbAt(0.37).y() + 20), kWhite);
}

TEST_F(SliderTest, PressShowsTheValueIndicatorAboveTheThumb) {
  make();
  press(pointerAt(0.5));
  ASSERT_NE(slider->overlayEntry(), nullptr);
  // The indicator belongs to the window because it is painted above the slider's top edge, where
  // the slider itself could not draw.
  EXPECT_EQ(slider->overlayEntry()->parentWidget(), window.get());
  clock.advance(100);
  EXPECT_EQ(slider->renderSlider().label(), "50");
  const QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_pressed");
  const QPoint thumb = thumbAt(0.5);
  // The bubble is itself translucent, so its final colour depends on what lies under it: the halo
  // near the thumb, the white window further up.
  const QColor bubble =
      alphaBlend(withOpacity(kScheme.onSurface, 0.6), withOpacity(kScheme.surface, 0.9));
  const QColor halo = over(withOpacity(kScheme.primary, 0.12));
  // The pointer of the bubble, just above the thumb and over the halo, and its box further up.
  EXPECT_LE(colorDistance(image.pixelColor(thumb.x(), thumb.y() - 19), alphaBlend(bubble, halo)),
            2);
  // Row 124 - 30 = 94 is above the slider, which starts at 100.
  EXPECT_LE(colorDistance(image.pixelColor(thumb.x() - 15, thumb.y() - 30), over(bubble)), 2);
  // The halo while pressed.
  EXPECT_LE(colorDistance(image.pixelColor(thumb + QPoint(0, 20)),
                          over(withOpacity(kScheme.primary, 0.12))),
            2);
  release(pointerAt(0.5));
}

TEST_F(SliderTest, DisabledWhileShownTheIndicatorStaysUntilItRunsBack) {
  make();
  press(pointerAt(0.37));  // the value it has: no change, so no focus to lose
  // Lets the indicator appear in full, and counts towards the 500 ms that the press started.
  clock.advance(100);
  const QPoint thumb = thumbAt(0.37);
  const QColor bubble =
      over(alphaBlend(withOpacity(kScheme.onSurface, 0.6), withOpacity(kScheme.surface, 0.9)));
  const QPoint inBubble(thumb.x() - 15, thumb.y() - 30);
  ASSERT_LE(colorDistance(windowPixel(inBubble.x(), inBubble.y()), bubble), 2);
  setEnabled(false);
  // Shortly after the slider was disabled the bubble is still there in full.
  clock.advance(10);
  QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_disabled_while_shown");
  EXPECT_LE(colorDistance(image.pixelColor(inBubble), bubble), 2);
  release(pointerAt(0.37));
  // The tap's 500 ms run out, then the indicator runs back and goes.
  clock.advance(390);
  // 100 + 10 + 390 = 500 ms have passed since the press, so the hold has just ended and another
  // 100 ms takes the indicator away.
  EXPECT_EQ(slider->valueIndicatorController().status(), AnimationStatus::reverse);
  clock.advance(100);
  EXPECT_EQ(slider->overlayEntry(), nullptr);
  EXPECT_EQ(windowPixel(inBubble.x(), inBubble.y()), kWhite);
}

TEST_F(SliderTest, ThirdGenerationDropIndicatorUsesThePrimaryColour) {
  ControlTheme theme;
  theme.useThirdGenerationDefaults = true;
  make(theme);
  press(pointerAt(0.5));
  clock.advance(100);
  const QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_pressed_m3");
  EXPECT_EQ(slider->renderSlider().sliderTheme().valueIndicatorColor, kScheme.primary);
  const QPoint thumb = thumbAt(0.5);
  // Compared with the plain primary colour and no blend, since this indicator is opaque.
  EXPECT_LE(colorDistance(image.pixelColor(thumb.x() - 11, thumb.y() - 30), kScheme.primary), 2);
  release(pointerAt(0.5));
}

// Focus would hold the indicator longer, so the tap goes to the current value, which takes none.
// At 499 ms it is complete, at 500 it starts back, and at 600 the overlay entry is gone.
TEST_F(SliderTest, QuickTapKeepsTheIndicatorForFiveHundredMilliseconds) {
  make();
  tap(pointerAt(0.37));  // no change, so no focus
  ASSERT_NE(slider->overlayEntry(), nullptr);
  clock.advance(499);
  EXPECT_TRUE(slider->valueIndicatorController().isCompleted());
  clock.advance(1);
  EXPECT_EQ(slider->valueIndicatorController().status(), AnimationStatus::reverse);
  clock.advance(100);
  EXPECT_TRUE(slider->valueIndicatorController().isDismissed());
  EXPECT_EQ(slider->overlayEntry(), nullptr);
}

// 60 differs from the 37 at the start, so this tap is a change and takes the focus. The indicator
// then outlasts its 500 ms and goes when the focus does.
TEST_F(SliderTest, IndicatorStaysWhileTheSliderHasFocus) {
  make();
  tap(pointerAt(0.6));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(slider->hasFocus());
  EXPECT_TRUE(slider->focused());
  clock.advance(2000);
  EXPECT_TRUE(slider->valueIndicatorController().isCompleted());
  EXPECT_TRUE(slider->overlayController().isCompleted());
  ASSERT_NE(slider->overlayEntry(), nullptr);
  slider->clearFocus();
  EXPECT_FALSE(slider->focused());
  clock.advance(100);
  EXPECT_TRUE(slider->overlayController().isDismissed());
  EXPECT_EQ(slider->overlayEntry(), nullptr);
}

TEST_F(SliderTest, LosingFocusMidDragRunsHaloAndIndicatorBack) {
  make();
  press(pointerAt(0.5));
  moveTo(pointerAt(0.6));
  // Past the 500 ms of the press, so that the focus and no timer is what still holds the
  // indicator.
  clock.advance(600);
  ASSERT_TRUE(slider->hasFocus());
  ASSERT_TRUE(slider->renderSlider().active());
  slider->clearFocus();
  EXPECT_EQ(slider->overlayController().status(), AnimationStatus::reverse);
  EXPECT_EQ(slider->valueIndicatorController().status(), AnimationStatus::reverse);
  // The drag itself goes on without the focus, and its release still reports the end.
  EXPECT_TRUE(slider->renderSlider().active());
  release(pointerAt(0.6));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0], 60, 1e-9);
}

// The colours fade over 75 ms, so after 74 the controller is still above zero. Pointer, keys and
// accessibility actions are refused from the start, without waiting for the fade.
TEST_F(SliderTest, DisabledSliderIgnoresInputAndFadesToDisabledColours) {
  make();
  setEnabled(false);
  EXPECT_EQ(slider->enableController().status(), AnimationStatus::reverse);
  clock.advance(74);
  EXPECT_GT(slider->enableController().value(), 0);
  clock.advance(1);
  EXPECT_TRUE(slider->enableController().isDismissed());

  tap(pointerAt(0.8));
  key(Qt::Key_Right);
  // Called on the render object directly, past the check by which the description offers no such
  // action.
  slider->renderSlider().increaseAction();
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(slider->overlayEntry(), nullptr);
  // Without a halo rectangle the pointer cannot hover the thumb.
  EXPECT_FALSE(slider->renderSlider().overlayRect().has_value());
  EXPECT_EQ(slider->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
  const SemanticsConfiguration semantics = slider->renderSlider().describeSemanticsConfiguration();
  EXPECT_FALSE(semantics.isEnabled);
  EXPECT_FALSE(semantics.hasIncreaseAction);

  const QImage image = renderWidget(window.get());
  saveTestImage(image, "slider_disabled");
  EXPECT_LE(colorDistance(image.pixelColor(kSliderX + 40, kSliderY + 23),
                          over(withOpacity(kScheme.onSurface, 0.32))),
            2);
  EXPECT_LE(colorDistance(image.pixelColor(kSliderX + 200, kSliderY + 23),
                          over(withOpacity(kScheme.onSurface, 0.12))),
            2);
  // The disabled thumb is blended over the surface colour first and is therefore opaque, so the
  // track does not show through it.
  EXPECT_LE(colorDistance(image.pixelColor(thumbAt(0.37)),
                          alphaBlend(withOpacity(kScheme.onSurface, 0.38), kScheme.surface)),
            2);

  setEnabled(true);
  EXPECT_EQ(slider->cursor().shape(), Qt::PointingHandCursor);
  clock.advance(75);
  EXPECT_TRUE(slider->enableController().isCompleted());
  tap(pointerAt(0.8));
  EXPECT_EQ(changes.size(), 1u);
}

// A slider that is born disabled has its enable controller at zero at once and paints the disabled
// colours without a fade.
TEST_F(SliderTest, StartsDisabledWithoutTheEnableTransition) {
  enabled = false;
  make();
  EXPECT_TRUE(slider->enableController().isDismissed());
  EXPECT_FALSE(slider->enableController().isAnimating());
  EXPECT_FALSE(slider->renderSlider().overlayRect().has_value());
  EXPECT_EQ(slider->cursor().shape(), Qt::ArrowCursor);
  EXPECT_LE(colorDistance(windowPixel(kSliderX + 40, kSliderY + 23),
                          over(withOpacity(kScheme.onSurface, 0.32))),
            2);
}

// The spoken values are whole percents: 37.6 reads 38%, with 39% and 37% as its neighbours. At the
// ends the neighbour beyond the range is the end itself.
TEST_F(SliderTest, AccessibilityDescribesValueAndSteps) {
  struct Case {
    double value;
    const char *now, *up, *down;
  };
  const Case cases[] = {{37, "37%", "38%", "36%"},
                        {0, "0%", "1%", "0%"},
                        {100, "100%", "100%", "99%"},
                        {37.6, "38%", "39%", "37%"}};
  for (const Case& c : cases) {
    value = c.value;
    make();
    const SemanticsConfiguration s = slider->renderSlider().describeSemanticsConfiguration();
    EXPECT_EQ(s.value, c.now) << c.value;
    EXPECT_EQ(s.increasedValue, c.up) << c.value;
    EXPECT_EQ(s.decreasedValue, c.down) << c.value;
    EXPECT_TRUE(s.isEnabled);
    EXPECT_TRUE(s.hasIncreaseAction && s.hasDecreaseAction);
    EXPECT_FALSE(s.isSemanticBoundary);
  }
}

// Asks through Qt's accessibility interface, as a screen reader would. An action changes the value
// by one step like an arrow key and reports no end.
TEST_F(SliderTest, PlatformAccessibilityCarriesTheDescription) {
  make();
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(slider);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Slider);
  EXPECT_EQ(iface->text(QAccessible::Value), "37%");
  ASSERT_NE(iface->valueInterface(), nullptr);
  EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 37);
  ASSERT_NE(iface->actionInterface(), nullptr);
  EXPECT_TRUE(iface->actionInterface()->actionNames().contains(
      QAccessibleActionInterface::increaseAction()));
  iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0], 36, 1e-9);
  EXPECT_TRUE(ends.empty());
  EXPECT_FALSE(iface->state().disabled);

  setEnabled(false);
  // The same interface object is used after the rebuild, so it has to read the slider's state anew
  // on each question.
  EXPECT_TRUE(iface->state().disabled);
  EXPECT_TRUE(iface->actionInterface()->actionNames().isEmpty());
  iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(changes.size(), 1u);
}

// The width is 144 for the track plus the widest shape: the 48 halo by default, or the 14 of a
// radius 7 thumb once the halo is 0. The height is the tallest, which is then the 16 track.
TEST_F(SliderTest, IntrinsicSizeComesFromTheWidestShape) {
  make();
  EXPECT_EQ(slider->sizeHint(), QSize(144 + 48, 48));
  ControlTheme theme;
  theme.sliderTheme.overlayShape = std::make_shared<CircleOverlayShape>(0);
  theme.sliderTheme.thumbShape = std::make_shared<CircleThumbShape>(7);
  theme.sliderTheme.trackHeight = 16;
  make(theme);
  EXPECT_EQ(slider->sizeHint(), QSize(144 + 14, 16));
  const RenderSlider& r = slider->renderSlider();
  EXPECT_EQ(r.computeDryLayout(QSizeF(300, INFINITY)), QSizeF(300, 16));
  // An unbounded side falls back to the intrinsic size, 144 + 14 = 158, while a bounded side is
  // taken as given.
  EXPECT_EQ(r.computeDryLayout(QSizeF(INFINITY, 40)), QSizeF(158, 40));
}

// The 148 wide slider has a 100 wide track; less its height of 4, 96 are left for 100 steps. Three
// ticks of 0.32 make 0.96 and just fit, three of 0.33 make 0.99 and do not.
TEST_F(SliderTest, TickMarksOnlyWhenThreeFitIntoEachStep) {
  // A track 100 wide and 4 high leaves 0.96 per step.
  for (auto [width, painted] : {std::pair{0.32, true}, {0.33, false}, {0.1, true}}) {
    SCOPED_TRACE(width);
    auto ticks = std::make_shared<CountingTickShape>(width);
    ControlTheme theme;
    theme.sliderTheme.tickMarkShape = ticks;
    make(theme, 148);
    // make() has already painted once, so those marks are dropped before the paint that counts.
    ticks->centers.clear();
    renderWidget(window.get());
    if (!painted) {
      EXPECT_TRUE(ticks->centers.empty());
      continue;
    }
    // A hundred divisions have 101 marks, both ends included. They are inset by half the track's
    // height, so they run from 26 to 122 with the middle one at 74.
    ASSERT_EQ(ticks->centers.size(), 101u);
    EXPECT_DOUBLE_EQ(ticks->centers.front().x(), 24 + 2);
    EXPECT_DOUBLE_EQ(ticks->centers.back().x(), 24 + 96 + 2);
    EXPECT_DOUBLE_EQ(ticks->centers[50].x(), 24 + 48 + 2);
    EXPECT_DOUBLE_EQ(ticks->centers[50].y(), 24);
  }
}

TEST_F(SliderTest, ThirdGenerationResolvesOverlayByStateAndCapsTextScale) {
  ControlTheme theme;
  theme.useThirdGenerationDefaults = true;
  theme.textScaleFactor = 2.0;
  make(theme);
  EXPECT_DOUBLE_EQ(slider->renderSlider().textScaleFactor(), 1.3);
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}).alpha(), 0);
  // Over the slider but off its thumb: the colour for hovering follows the whole slider.
  moveTo(QPoint(10, 24));
  ASSERT_TRUE(slider->hovering());
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}),
            withOpacity(kScheme.primary, 0.08));
  // Hovering outranks focus in the choice of the colour, so the pointer has to leave before the
  // focused colour can show.
  pointer->move(*window, QPoint(5, 5));
  slider->setFocus();
  ASSERT_TRUE(slider->focused());
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}),
            withOpacity(kScheme.primary, 0.12));

  theme.useThirdGenerationDefaults = false;
  make(theme);
  EXPECT_DOUBLE_EQ(slider->renderSlider().textScaleFactor(), 2.0);
}

// Asking with an empty set would give the idle colour if the style's own rule were still stored.
// That it gives the focused one shows that the slider resolved it for its states beforehand.
TEST_F(SliderTest, StyleOverlayColourIsResolvedForTheCurrentStates) {
  ControlTheme theme;
  const QColor focusedColor(1, 2, 3, 40), idleColor(4, 5, 6, 50);
  theme.sliderTheme.overlayColor = StateColor([=](const WidgetStates& s) {
    return s.contains(WidgetState::focused) ? focusedColor : idleColor;
  });
  make(theme);
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}), idleColor);
  slider->setFocus();
  EXPECT_EQ(slider->renderSlider().sliderTheme().overlayColor->resolve({}), focusedColor);
}

TEST_F(SliderTest, NeverShowingTheIndicatorKeepsTheOverlayEmpty) {
  ControlTheme theme;
  theme.sliderTheme.showValueIndicator = ShowValueIndicator::never;
  make(theme);
  press(pointerAt(0.5));
  clock.advance(100);
  // The entry is inserted but nothing is stored to paint.
  EXPECT_FALSE(slider->paintValueIndicator);
  // The 100 ms would have completed the controller had the press started it.
  EXPECT_TRUE(slider->valueIndicatorController().isDismissed());
  release(pointerAt(0.5));
}

// The first two paths change the value and so reach onChanged. The third presses on the current
// value, which changes nothing, so the deletion comes from onChangeEnd at the release.
TEST_F(SliderTest, OwnerMayDeleteTheSliderFromItsCallbacks) {
  // Each path calls the owner and must not touch the slider once the owner deleted it.
  const std::vector<std::function<void(RenderSlider&)>> paths = {
      [this](RenderSlider& r) { r.handlePointerDown(pointerAt(0.9)); },
      [](RenderSlider& r) { r.increaseAction(); },
      [this](RenderSlider& r) {
        r.handlePointerDown(pointerAt(0.37));
        r.handlePointerUp();
      },
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    make();
    CustomSlider cfg = config();
    auto gone = [this](double) {
      // Runs while a method of the slider is still on the call stack; the widget's destructor also
      // takes it out of its window.
      delete slider;
      slider = nullptr;
    };
    cfg.onChanged = gone;
    cfg.onChangeEnd = gone;
    slider->rebuild(cfg);
    paths[i](slider->renderSlider());
    EXPECT_EQ(slider, nullptr);
    // Lets the time of every animation and of the indicator's hold run out, so that a callback
    // left behind by the deleted slider would fire here.
    clock.advance(1000);
  }
}

// Autofocus has no effect on a disabled slider, and an enabled one stays without focus unless it
// is asked for.
TEST_F(SliderTest, FocusOnlyWhenAskedFor) {
  struct Case {
    bool autofocus, enabled, focused;
  };
  for (const Case& c :
       {Case{false, true, false}, Case{true, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.autofocus << c.enabled);
    enabled = c.enabled;
    window = std::make_unique<QWidget>();
    CustomSlider cfg = config();
    cfg.autofocus = c.autofocus;
    slider = cfg.createState(window.get());
    slider->setGeometry(kSliderX, kSliderY, kSliderWidth, kSliderHeight);
    showAndActivate(window.get());
    EXPECT_EQ(slider->hasFocus(), c.focused);
    EXPECT_EQ(slider->focused(), c.focused);
  }
  // Tab reaches an enabled slider.
  enabled = true;
  make();
  auto* before = new QWidget(window.get());
  before->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(before, slider);
  before->show();
  before->setFocus();
  window_events::keyClick(*before, Qt::Key_Tab);
  EXPECT_TRUE(slider->hasFocus());
}

// The adaptive type follows the theme's platform and not the machine running the test: with macOS
// a QSlider does the work, with Linux the same configuration creates none.
TEST_F(SliderTest, AdaptiveTypeShowsThePlatformSliderOnMacOs) {
  ControlTheme theme;
  theme.platform = TargetPlatform::macOS;
  window = std::make_unique<QWidget>();
  ControlTheme::install(window.get(), theme);
  CustomSlider cfg = config();
  cfg.type = SliderType::adaptive;
  slider = cfg.createState(window.get());
  ASSERT_NE(slider->adaptiveSlider(), nullptr);
  EXPECT_EQ(slider->adaptiveSlider()->maximum(), 100);
  EXPECT_EQ(slider->adaptiveSlider()->value(), 37);

  theme.platform = TargetPlatform::linux;
  auto other = std::make_unique<QWidget>();
  ControlTheme::install(other.get(), theme);
  CustomSliderState* plain = cfg.createState(other.get());
  EXPECT_EQ(plain->adaptiveSlider(), nullptr);
}

}  // namespace
