// The settings sliders' value bubble, painted into a real image.
#include <gtest/gtest.h>

#include <QImage>

#include "app/meeting/windows/settings/custom_rectangular_slider_value_indicator_shape.h"
#include "app/meeting/windows/settings/tests/settings_engine_fixture.h"
#include "app/shell/controls/text_painter.h"

namespace {

using Painter = CustomRectangularSliderValueIndicatorPathPainter;

TEST(SliderValueIndicator, BubbleSizeAndShift) {
  // Width and height have a floor. A text 20 wide is raised to 34, while 50 is over it and only
  // scaled by 0.5 to 25. Heights 12 and 30 give 26 and 30.
  EXPECT_EQ(Painter::_upperRectangleWidth(20, 1, 1), 34);
  EXPECT_EQ(Painter::_upperRectangleWidth(50, 0.5, 1), 25);
  EXPECT_EQ(Painter::_upperRectangleHeight(12), 26);
  EXPECT_EQ(Painter::_upperRectangleHeight(30), 30);
  struct Case {
    double thumbX, width, overlay, shift;
  };
  // The bubble is centred on the thumb and then kept 8 from either edge. At 10 it would start at
  // 10 - 17 = -7, so it moves 15; at 295 it would end at 312, so it moves back 20 to 292. One
  // wider than the window starts at 0, without the margin.
  for (const Case& c : std::vector<Case>{{10, 34, 300, 15},       // near the left edge
                                         {150, 34, 300, 0},       // room on both sides
                                         {295, 34, 300, -20},     // near the right edge
                                         {10, 400, 300, 190}}) {  // wider than the window
    EXPECT_DOUBLE_EQ(Painter::getHorizontalShift(c.thumbX, c.width, c.overlay, 1), c.shift)
        << c.thumbX << " " << c.width;
  }
}

TEST(SliderValueIndicator, PaintsTheBubbleInsideTheWindowAndNothingAtScaleZero) {
  // Text layout needs a running GUI application, and this test has no fixture to start one.
  settings_testing::guiApp();
  TextPainter label;
  label.setText("75");
  TextStyle style;
  style.font.setPixelSize(12);
  style.color = Qt::white;
  label.setStyle(style);
  label.layout();
  const QColor blue(0xFF4D88FF);
  const auto draw = [&](double scale) {
    QImage image(200, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    Painter().paint(canvas, QPointF(10, 60), scale, label, 1, QSizeF(200, 80), blue);
    // The return value is taken before the local painter is destroyed, so painting has to end
    // first.
    canvas.end();
    return image;
  };
  const QImage full = draw(1);
  // Tip at (10, 50); the box from 50 - 5 - 26 to 45, from x 8 to 42.
  EXPECT_EQ(full.pixelColor(10, 48), blue) << "the tip";
  EXPECT_EQ(full.pixelColor(9, 30), blue);
  EXPECT_EQ(full.pixelColor(40, 30), blue);
  EXPECT_EQ(full.pixelColor(6, 30).alpha(), 0) << "8 inside the window";
  EXPECT_EQ(full.pixelColor(44, 30).alpha(), 0);
  EXPECT_EQ(full.pixelColor(25, 15).alpha(), 0) << "26 high";

  const QImage none = draw(0);
  for (int y = 0; y < none.height(); ++y)
    for (int x = 0; x < none.width(); ++x) ASSERT_EQ(none.pixelColor(x, y).alpha(), 0);
}

}  // namespace
