/*
 * Builds a CustomButton in its enabled, disabled and loading states and checks each through its
 * painted pixels, its child widgets and a real click. The cases share one manual clock, so the
 * spinner does not turn while it is painted. Every case paints the button on a white window, which
 * the expected colours rely on.
 */
#include "app/shell/controls/custom_button.h"

#include <gtest/gtest.h>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/rotation_widget.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

// The disabled colour is half transparent, so over white its red 0x33 becomes 255 - 204 * 128 /
// 255, about 153 or 0x99, which gives the 0xFF99BBFF expected below.
const QColor kEnabled(0xFF3377FF), kDisabled = QColor::fromRgba(0x803377FF);

TEST(CustomButton, PillOfItsColourWithTheLabelOrTheSpinnerAndTapsInEveryState) {
  ensureTestApplication();
  ManualControlClock clock;
  ScopedControlClock use(&clock);
  struct Case {
    const char* name;
    bool enable;
    bool loading;
    QColor ground;
  } cases[] = {
      {"enabled", true, false, kEnabled},
      {"disabled", false, false, QColor(0xFF99BBFF)},
      {"loading", true, true, kEnabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int taps = 0;
    CustomButton b;
    b.width = 280;
    b.height = 44;
    b.child = [](QWidget* p) -> QWidget* {
      return new OneLineText("Relate", baseTextStyle(16, 400, Qt::white), p);
    };
    b.enableColor = kEnabled;
    b.disableColor = kDisabled;
    b.enable = c.enable;
    b.isLoading = c.loading;
    b.onTap = [&] { ++taps; };
    QWidget window;
    fillBackground(&window, Qt::white);
    window.resize(300, 60);
    QWidget* view = b.build(&window);
    view->move(10, 8);
    parkPointer();
    window.show();
    EXPECT_EQ(view->size(), QSize(280, 44));
    const QImage image = renderWidget(view);
    saveTestImage(image, QString("custom_button_%1").arg(c.name));
    EXPECT_LT(colorDistance(image.pixelColor(30, 22), c.ground), 4) << image.pixelColor(30, 22);
    // Corner radius 22: the pill's ends are round.
    EXPECT_LT(colorDistance(image.pixelColor(2, 2), Qt::white), 8);
    // Column 22 is where the round end meets the straight top edge; the wider tolerance allows for
    // a blended edge pixel.
    EXPECT_LT(colorDistance(image.pixelColor(22, 1), c.ground), 30);
    std::vector<QWidget*> spinners, labels;
    for (QWidget* w : view->findChildren<QWidget*>()) {
      if (dynamic_cast<_RotationWidgetState*>(w)) spinners.push_back(w);
      if (dynamic_cast<OneLineText*>(w)) labels.push_back(w);
    }
    EXPECT_EQ(spinners.size(), c.loading ? 1u : 0u);
    EXPECT_EQ(labels.size(), c.loading ? 0u : 1u);
    // Centred: (280 - 16) / 2 = 132 and (44 - 16) / 2 = 14.
    if (c.loading) EXPECT_EQ(spinners[0]->geometry(), QRect(132, 14, 16, 16));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(140, 22));
    EXPECT_EQ(taps, 1);
  }
}

}  // namespace
