// The cast button's four looks and its taps, in a real window.
#include "app/casting/pages/cast_btn_widget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

class CastBtnWidgetTest : public ServicesTest {
 protected:
  // The comma expression calls ensureTestApplication() while the fixture is being built, so the
  // application exists before a test body makes its first widget; the int only gives the call a
  // place to run.
  int app_ = (ensureTestApplication(), 0);
};

TEST_F(CastBtnWidgetTest, EachStateHasItsLabelAndOnlyUsableStatesTakeTaps) {
  struct Case {
    CastBtnState state;
    bool loading;
    // The label shows the count for usable devices when there are several: 1 gives the bare text
    // and 3 gives "(3)". Without usable devices, a count of 3 still leaves the text bare.
    int64_t count;
    const char* label;
    bool takesTaps;
    bool spinner;
  };
  const Case cases[] = {
      {CastBtnState::NO_USABLE_DEVICES, false, 3, "Start Projection", false, false},
      {CastBtnState::HAS_USABLE_DEVICES, false, 1, "Start Projection", true, false},
      {CastBtnState::HAS_USABLE_DEVICES, false, 3, "Start Projection(3)", true, false},
      {CastBtnState::HAS_USABLE_DEVICES, true, 3, "Start Projection(3)", false, true},
      {CastBtnState::CAST_SUCCESS, false, 1, "Finish connection", true, false},
      {CastBtnState::CAST_CANCEL, false, 1, "cancel cast", true, false},
  };
  QWidget window;
  // One 200 px slot per case: a button 180 wide starts 10 px into its slot. A new case needs a
  // wider window, and the pixel checks further down count slots by case index.
  window.resize(200 * 6, 60);
  std::vector<int> taps(std::size(cases));
  std::vector<CastBtnWidget*> buttons;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The callback holds taps by reference and i by value, so each button counts into its own
    // element. The vector has its full size before the loop starts.
    auto* b = new CastBtnWidget(c.state, [&taps, i] { ++taps[i]; }, c.loading, c.count, QSize(180, 44), &window);
    b->move(static_cast<int>(i) * 200 + 10, 8);
    buttons.push_back(b);
  }
  showAndActivate(&window);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    CastBtnWidget* b = buttons[i];
    EXPECT_EQ(b->label()->text().toStdString(), c.label);
    EXPECT_EQ(b->spinner() != nullptr, c.spinner);
    // (90, 22) is the middle of the 180 x 44 button, in the button's own coordinates.
    QTest::mouseClick(b->button(), Qt::LeftButton, {}, QPoint(90, 22));
    EXPECT_EQ(taps[i], c.takesTaps ? 1 : 0);
    EXPECT_FALSE(b->button()->isPressed());
  }
  EXPECT_DOUBLE_EQ(buttons[0]->button()->style().opacity, 0.3) << "the disabled look";
  EXPECT_DOUBLE_EQ(buttons[1]->button()->style().opacity, 1);
  // A release outside the button is no tap.
  QTest::mousePress(buttons[1]->button(), Qt::LeftButton, {}, QPoint(90, 22));
  EXPECT_TRUE(buttons[1]->button()->isPressed());
  QTest::mouseRelease(buttons[1]->button(), Qt::LeftButton, {}, QPoint(400, 22));
  // Still 1 from the loop's click: x 400 lies well past the button's width of 180, so this press
  // added nothing.
  EXPECT_EQ(taps[1], 1);

  const QImage shot = renderWidget(&window);
  saveTestImage(shot, "cast_buttons");
  // The finish button is red, the cancel button white inside its border.
  const QColor red = shot.pixelColor(4 * 200 + 10 + 20, 30);
  // x 830 is 20 px inside the fifth button, which starts at 4 * 200 + 10 = 810, and y 30 is its
  // middle row. The bounds are loose because only the hue matters here.
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.green(), 150);
  EXPECT_EQ(shot.pixelColor(5 * 200 + 10 + 20, 30), QColor(Qt::white));
}

// The view the button stands in, counting the presses and releases it takes.
class Behind : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;
  int releases = 0;

 protected:
  // Neither override calls the base class, which would ignore the event, so a press or release
  // that gets here is accepted and goes no further up.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST_F(CastBtnWidgetTest, TheGradientButtonTapsAsTheRuntimesTapAndLooksPressedUntilTheTapEnds) {
  Behind window;
  window.resize(400, 120);
  int taps = 0;
  auto* button = new HighLightGradientButton([&taps] { ++taps; }, QSize(180, 44), HighLightGradientButton::blue(22),
                                             nullptr, &window);
  button->move(100, 40);
  showAndActivate(&window);
  window_events::Pointer pointer(window);
  // The drawn gradient's left end, nearer the pressed look's or the resting one's.
  const auto looksPressed = [&] {
    // Sampled 12 px from the left end at half height, from a fresh grab on every call, so the
    // answer follows what is painted and not the isPressed() flag.
    const QColor c = button->grab().toImage().pixelColor(12, 22);
    const auto far = [&](QColor to) {
      return std::abs(c.red() - to.red()) + std::abs(c.green() - to.green()) + std::abs(c.blue() - to.blue());
    };
    // The two blues are 20 + 23 + 25 = 68 apart over the three channels, so a slightly blended
    // pixel still falls on the right side. A tie counts as resting.
    return far(QColor(0xFF3B8CE6)) < far(QColor(0xFF4FA3FF));
  };
  EXPECT_FALSE(looksPressed());

  // In the button's coordinates; the slop is 18 px from the press.
  const window_events::TapStroke strokes[] = {
      {"press and release on it", {90, 22}, {}, {92, 20}, true},
      {"released just past its edge, within the slop", {175, 22}, {}, {190, 22}, true},
      {"released far outside", {90, 22}, {}, {300, 22}, false},
      {"dragged past the slop and back", {90, 22}, {{90 - 40, 22}, {90, 22}}, {90, 22}, false},
      {"dragged past its end and back", {90, 22}, {{240, 22}, {-60, 22}, {90, 22}}, {90, 22}, false},
      {"pressed elsewhere, released on it", {-60, 22}, {}, {90, 22}, false},
  };
  for (const auto& s : strokes) {
    SCOPED_TRACE(s.name);
    // Both counters keep running over all strokes, so each stroke is judged by its difference from
    // these values.
    const int before = taps;
    const int behindReleases = window.releases;
    // Only the last stroke starts off the button: its x of -60 is x 40 in the window, where the
    // view behind takes the press.
    const bool onButton = QRectF(button->rect()).contains(s.down);
    pointer.move(*button, s.down);
    pointer.press(*button, s.down);
    EXPECT_EQ(button->isPressed(), onButton);
    EXPECT_EQ(looksPressed(), onButton) << "the pressed gradient";
    for (const QPointF& at : s.path) pointer.move(*button, at);
    // The first path goes to x 50, still on the button but 40 px from the press and so beyond the
    // slop of 18. Coming back to x 90 must not revive the tap.
    if (!s.path.empty()) {
      EXPECT_FALSE(button->isPressed()) << "cancelled once too far";
      EXPECT_FALSE(looksPressed());
    }
    pointer.move(*button, s.up);
    pointer.release(*button, s.up);
    EXPECT_EQ(taps - before, s.taps ? 1 : 0);
    EXPECT_FALSE(button->isPressed());
    EXPECT_FALSE(looksPressed());
    // A press the button took keeps its release from the view behind.
    EXPECT_EQ(window.releases - behindReleases, onButton ? 0 : 1);
  }

  // Without a tap action the view behind takes the press and the release.
  auto* idle = new HighLightGradientButton(nullptr, QSize(60, 30), HighLightGradientButton::blue(15), nullptr, &window);
  idle->move(10, 5);
  // The window is already visible, and Qt keeps a child added to a visible parent hidden until it
  // is shown itself.
  idle->show();
  const int presses = window.presses;
  const int releases = window.releases;
  pointer.click(*idle, {30, 15});
  EXPECT_FALSE(idle->isPressed());
  EXPECT_EQ(window.presses, presses + 1);
  EXPECT_EQ(window.releases, releases + 1);
}

TEST_F(CastBtnWidgetTest, ADisabledButtonIsSeenThroughChildAndAll) {
  QWidget window;
  window.resize(220, 80);
  window.setAutoFillBackground(true);
  QPalette dark = window.palette();
  dark.setColor(QPalette::Window, Qt::black);
  window.setPalette(dark);
  auto* label = new QLabel(QStringLiteral("Start Projection"));
  QFont font = label->font();
  font.setPixelSize(14);
  label->setFont(font);
  QPalette white = label->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(white);
  HighLightGradientButton::Style style = HighLightGradientButton::blue(22);
  // The opacity is set on the style by hand, so the look is tested apart from CastBtnWidget and
  // its states.
  style.opacity = 0.3;
  auto* button = new HighLightGradientButton(nullptr, QSize(180, 44), style, label, &window);
  button->move(20, 18);
  showAndActivate(&window);
  const QImage shot = renderWidget(&window);
  saveTestImage(shot, "cast_button_disabled_on_black");
  // The label's white at 30 % over black, the gradient's blue likewise.
  const QRect text = label->geometry().translated(button->pos());
  // Glyph edges are smoothed and come out darker, so the brightest pixel in the label's box stands
  // for the full text colour. The box was moved by the button's position into window coordinates.
  int brightest = 0;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) brightest = std::max(brightest, shot.pixelColor(x, y).red());
  // 0.3 * 255 is 76.5. A label painted at full strength over a faded background would read near
  // 255 here.
  EXPECT_NEAR(brightest, 77, 6);
  const QColor blue = shot.pixelColor(20 + 12, 18 + 22);
  // Over black only the button's own share remains: 0.3 * 255 = 76.5 for blue and 0.3 * 79 = 23.7
  // for red.
  EXPECT_NEAR(blue.blue(), 0.3 * 0xFF, 3);
  EXPECT_NEAR(blue.red(), 0.3 * 0x4F, 3);
}

}  // namespace
