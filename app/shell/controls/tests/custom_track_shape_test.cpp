/*
 * Checks the rectangles and pixels that two slider track shapes, both called CustomTrackShape in
 * separate namespaces, produce for a given style. The painting tests build a style with style(),
 * hand it to paintTrack() and sample the returned image on both sides of the thumb and just
 * outside the track's ends. The box lies 20 from the left and 10 from the top of the image, so box
 * coordinates must be shifted by that much. Changing the track height, thumb radius or halo radius
 * moves the sampled positions as well.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/shell/controls/color_scheme.h"
#include "app/shell/controls/extended_track_shape.h"
#include "app/shell/controls/full_width_track_shape.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

const QColor kActive(0x4D, 0x88, 0xFF);
const QColor kInactive(0x53, 0x53, 0x57);
const QColor kBackground(255, 255, 255);

SliderStyle style(double trackHeight, double thumbRadius) {
  SliderStyle s;
  s.trackHeight = trackHeight;
  s.activeTrackColor = kActive;
  s.inactiveTrackColor = kInactive;
  // Red and green differ from every colour the tests expect, so a shape that picked a disabled
  // colour would fail the comparison.
  s.disabledActiveTrackColor = QColor(200, 0, 0);
  s.disabledInactiveTrackColor = QColor(0, 200, 0);
  s.thumbShape = std::make_shared<CircleThumbShape>(thumbRadius);
  s.overlayShape = std::make_shared<CircleOverlayShape>(24);
  return s;
}

// Leaves a margin of 20 at the sides and 10 above and below, so that paint spilling out of the box
// lands on background pixels and can be sampled. thumbX counts from the left edge of the box in
// both text directions: 50 puts the thumb centre at image column 70.
QImage paintTrack(const SliderTrackShape& shape, const SliderStyle& s, QSizeF box, double thumbX,
                  Qt::LayoutDirection direction, double enable, const char* name) {
  QImage image(static_cast<int>(box.width()) + 40, static_cast<int>(box.height()) + 20,
               QImage::Format_ARGB32);
  image.fill(kBackground);
  QPainter painter(&image);
  SliderTrackPaintContext c;
  c.parentBox = box;
  c.sliderTheme = &s;
  c.enableAnimation = enable;
  c.textDirection = direction;
  c.isEnabled = enable > 0;
  const QPointF offset(20, 10);
  c.thumbCenter = QPointF(offset.x() + thumbX, offset.y() + box.height() / 2);
  shape.paint(painter, offset, c);
  painter.end();
  saveTestImage(image, name);
  return image;
}

TEST(FullWidthTrackShapeTest, FillsTheBoxWithoutInset) {
  const full_width_track::CustomTrackShape shape;
  struct Case {
    QSizeF box;
    QPointF offset;
    double height;
    QRectF expected;
  };
  // The height is centred in the box and the offset added: (30 - 4) / 2 gives top 13, and 2 + (40
  // - 3) / 2 gives 20.5, so half pixels are kept and not rounded.
  const Case cases[] = {
      {{416, 30}, {0, 0}, 4, {0, 13, 416, 4}},
      {{116, 12}, {8, 5}, 12, {8, 5, 116, 12}},
      {{200, 40}, {3, 2}, 3, {3, 20.5, 200, 3}},
  };
  for (const Case& c : cases) {
    for (bool enabled : {true, false}) {
      EXPECT_EQ(shape.getPreferredRect(style(c.height, 10), c.box, c.offset, enabled), c.expected);
    }
  }
  // Painting is the square track's, on the full-width rectangle.
  const SliderStyle s = style(4, 10);
  // The thumb centre falls on column 70, where the colours meet. Columns 69 and 71 are sampled
  // because 70 itself may be blended.
  const QImage image = paintTrack(shape, s, {200, 30}, 50, Qt::LeftToRight, 1, "full_width_track");
  EXPECT_EQ(image.pixelColor(20, 25), kActive);  // the very first column of the box
  EXPECT_EQ(image.pixelColor(69, 25), kActive);
  EXPECT_EQ(image.pixelColor(71, 25), kInactive);
  EXPECT_EQ(image.pixelColor(219, 25), kInactive);  // the very last column
  EXPECT_EQ(image.pixelColor(220, 25), kBackground);
  EXPECT_EQ(image.pixelColor(100, 22), kBackground);  // above the 4-high track
}

TEST(ExtendedTrackShapeTest, ReachesHalfAThumbBeyondTheUsualTrack) {
  const extended_track::CustomTrackShape shape;
  const SliderStyle s = style(10, 8);  // thumb 16 wide, halo 48: usual track 24..176 in 200
  EXPECT_EQ(shape.getPreferredRect(s, {200, 30}), QRectF(24, 10, 152, 10));

  struct Case {
    Qt::LayoutDirection direction;
    double enable;
    QColor left, right;
    const char* name;
  };
  const Case cases[] = {{Qt::LeftToRight, 1, kActive, kInactive, "extended_track_ltr"},
                        {Qt::RightToLeft, 1, kInactive, kActive, "extended_track_rtl"},
                        // The disabled colours and the enable animation are not used.
                        {Qt::LeftToRight, 0, kActive, kInactive, "extended_track_disabled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The thumb centre is at image column 120, so 118 and 122 lie just on either side of the
    // colour change.
    const QImage image = paintTrack(shape, s, {200, 30}, 100, c.direction, c.enable, c.name);
    const int y = 10 + 15;
    // Usual track 44..196 in the image; extended by 8 on each side: 36..204.
    EXPECT_EQ(image.pixelColor(41, y), c.left);
    EXPECT_EQ(image.pixelColor(118, y), c.left);
    EXPECT_EQ(image.pixelColor(122, y), c.right);
    EXPECT_EQ(image.pixelColor(199, y), c.right);
    EXPECT_EQ(image.pixelColor(34, y), kBackground);
    EXPECT_EQ(image.pixelColor(206, y), kBackground);
    // Round outer ends: the corner pixel stays clear, the middle of the end is filled.
    EXPECT_EQ(image.pixelColor(36, 20), kBackground);
    EXPECT_EQ(image.pixelColor(203, 29), kBackground);
  }
}

TEST(ExtendedTrackShapeTest, PaintsNothingWithoutTrackHeight) {
  const extended_track::CustomTrackShape shape;
  // No height, zero and a negative height all have to leave the image untouched.
  for (std::optional<double> height :
       {std::optional<double>(), std::optional<double>(0), std::optional<double>(-2)}) {
    SliderStyle s = style(4, 8);
    s.trackHeight = height;
    const QImage image = paintTrack(shape, s, {200, 30}, 100, Qt::LeftToRight, 1, "extended_none");
    QImage blank(image.size(), image.format());
    blank.fill(kBackground);
    EXPECT_EQ(image, blank);
  }
}

TEST(ExtendedTrackShapeTest, NoThumbShapeMeansNoExtension) {
  const extended_track::CustomTrackShape shape;
  SliderStyle s = style(10, 8);
  s.thumbShape = nullptr;
  const QImage image = paintTrack(shape, s, {200, 30}, 100, Qt::LeftToRight, 1, "extended_nothumb");
  // The halo alone still insets the track by 24, so it starts at column 44: 40 is background and
  // 50 is filled. With the thumb's extra 8 it would start at 36 and cover column 40.
  EXPECT_EQ(image.pixelColor(40, 25), kBackground);
  EXPECT_EQ(image.pixelColor(50, 25), kActive);
}

}  // namespace
