/*
 * Checks which of three gradients a text button paints, and when it reports a tap, for
 * combinations of enabled, hovered and pressed. Each case builds a new button and window, brings
 * it into its state with synthetic events, and renders it while the mouse button is still held.
 * Only then is the press released, and the tap count and final flags are read.
 */
#include "app/shell/controls/gradient_text_button.h"

#include <gtest/gtest.h>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

// The gradient spans x from 0 to 1, so the button has to stretch it over its own width. The
// samples at columns 1 and 118 of 120 rely on that.
QLinearGradient across(QColor from, QColor to) {
  QLinearGradient g(0, 0, 1, 0);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  return g;
}

// The three gradients share their right colour, so the left edge alone tells which one was
// painted.
const QColor kNormalL(0xFF3377FF), kNormalR(0xFF8A5CFF), kHoverL(0xFF5590FF), kDownL(0xFF1F5FD9);

TEST(GradientTextButton, GradientFollowsPressedThenHoveredAndOnlyWhileEnabled) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool enable;
    bool hover;
    bool press;
    QColor left;
  } cases[] = {
      {"normal", true, false, false, kNormalL},
      {"hovered", true, true, false, kHoverL},
      {"pressed", true, true, true, kDownL},
      {"disabled hovered", false, true, false, kNormalL},
      {"disabled pressed", false, true, true, kNormalL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int taps = 0;
    GradientTextButton b;
    b.child = [](QWidget* p) -> QWidget* {
      return new OneLineText("Start", baseTextStyle(14, 600, Qt::white), p);
    };
    b.normalGradient = across(kNormalL, kNormalR);
    b.hoverGradient = across(kHoverL, kNormalR);
    b.downGradient = across(kDownL, kNormalR);
    b.size = QSizeF(120, 32);
    b.radius = 6;
    b.enable = c.enable;
    b.onTap = [&] { ++taps; };
    QWidget window;
    fillBackground(&window, Qt::white);
    auto* state = b.createState(&window);
    parkPointer();
    window.show();
    if (c.hover) sendEnter(state);
    if (c.press) QTest::mousePress(state, Qt::LeftButton, {}, QPoint(60, 16));
    const QImage image = renderWidget(state);
    saveTestImage(image, QString("gradient_text_button_%1").arg(c.name).replace(' ', '_'));
    EXPECT_EQ(state->size(), QSize(120, 32));
    EXPECT_LT(colorDistance(image.pixelColor(1, 16), c.left), 12) << image.pixelColor(1, 16);
    EXPECT_LT(colorDistance(image.pixelColor(118, 16), kNormalR), 12);
    // Rounded corners leave the corner pixel to what lies behind.
    EXPECT_LT(colorDistance(image.pixelColor(0, 0), Qt::white), 30) << image.pixelColor(0, 0);
    if (c.press) QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(60, 16));
    // The tap comes with the release and only on an enabled button, so "pressed" gives 1 and
    // "disabled pressed" gives 0.
    EXPECT_EQ(taps, c.press && c.enable ? 1 : 0);
    // A disabled button does not record the hover even though it received the enter event.
    EXPECT_EQ(state->isHovered, c.hover && c.enable);
    EXPECT_FALSE(state->isDown);
  }
}

}  // namespace
