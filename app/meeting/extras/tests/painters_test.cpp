// The guide arrow's outline and gradient, the right panel's clip, the
// slider thumb and the timer panel's colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <memory>

#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/bottom_arrow_clipper.h"
#include "app/meeting/extras/double_ring_slider_thumb_shape.h"
#include "app/meeting/extras/gradient_button.h"
#include "app/meeting/extras/meeting_timer/timer_colors.h"
#include "app/meeting/extras/triangle_painter.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

// Paints onto a transparent image, so that the colours read back are the arrow's own.
QImage paintArrow(const TrianglePainter& arrow, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  arrow.paint(painter, size);
  return image;
}

TEST(TrianglePainterTest, ADownwardArrowHasARoundedTipAndSharpBaseCorners) {
  TrianglePainter down;
  down.pointsDown = true;
  // The box is 7 high, and the rounded tip has to end between 5.8 and 6.5.
  const QRectF box = down.outline(QSizeF(14, 7)).boundingRect();
  // The tip is cut by the rounding: the lowest point lies above the box's bottom.
  EXPECT_LT(box.bottom(), 7 - 0.5);
  EXPECT_GT(box.bottom(), 7 - 1.2);
  EXPECT_DOUBLE_EQ(box.left(), 0);
  EXPECT_DOUBLE_EQ(box.right(), 14);
  // At x = 0.3 the slanted side is only 0.3 below the base, so this point is inside just as long
  // as the corner is not rounded.
  EXPECT_TRUE(down.outline(QSizeF(14, 7)).contains(QPointF(0.3, 0.2)));

  TrianglePainter up;
  up.pointsDown = false;
  const QPainterPath outline = up.outline(QSizeF(14, 7));
  // The upward arrow fills its box exactly, and a point 0.3 below the top is still inside.
  EXPECT_EQ(outline.boundingRect(), QRectF(0, 0, 14, 7));
  EXPECT_TRUE(outline.contains(QPointF(7, 0.3)));
}

TEST(TrianglePainterTest, CutPointsAreTwoAwayAlongTheSide) {
  struct Case {
    QPointF q, p, cut;
  };
  // The cut lies 2 from the corner q towards p. From (0, 0) to (3, 4) the side is 5 long, so 2/5
  // of it gives (1.2, 1.6). When x differs by less than 1 the side counts as vertical and x stays:
  // (0, 9) towards (0.9, 0) gives (0, 7). Two equal points have no direction, and the corner comes
  // back unchanged instead of a division by zero.
  const Case cases[] = {
      {{0, 0}, {10, 0}, {2, 0}},      // horizontal
      {{0, 0}, {0.5, 9}, {0, 2}},     // vertical within 1: the vertical rule
      {{0, 9}, {0.9, 0}, {0, 7}},
      {{5, 5}, {5, 5}, {5, 5}},       // no side: the corner itself
      {{0, 0}, {3, 4}, {1.2, 1.6}},   // along the line
      {{7, 7}, {0, 0}, {7 - 1.41421356, 7 - 1.41421356}},
  };
  for (const Case& c : cases) {
    const QPointF got = TrianglePainter::cutPoint(c.q, c.p);
    EXPECT_NEAR(got.x(), c.cut.x(), 1e-6) << c.q.x() << "," << c.q.y();
    EXPECT_NEAR(got.y(), c.cut.y(), 1e-6) << c.q.x() << "," << c.q.y();
  }
}

TEST(TrianglePainterTest, TheGradientContinuesThePopupsAndFollowsTheShift) {
  TrianglePainter arrow;
  arrow.pointsDown = false;
  arrow.colors = {QColor(0xFF000000), QColor(0xFFFFFFFF)};
  // The gradient is laid over the popup and not over the small arrow, so that the two look like
  // one surface; the arrow shows just the slice where it stands.
  arrow.popupRect = QRectF(0, 0, 100, 40);
  // Centred: the arrow sits in the middle of the gradient, mid grey.
  const QImage centred = paintArrow(arrow, QSize(14, 7));
  EXPECT_NEAR(centred.pixelColor(7, 5).red(), 128, 8);
  // A box pushed right moves the arrow towards the gradient's start.
  arrow.arrowShift = 35;
  // With black at the start, a shift towards the start must give a clearly darker arrow than the
  // mid grey of about 128.
  EXPECT_LT(paintArrow(arrow, QSize(14, 7)).pixelColor(7, 5).red(), 100);
}

TEST(BottomArrowClipperTest, ThePanelLessItsStripWithTheArrowAtItsLeft) {
  for (double left : {0.0, 50.0}) {
    // The bounds still cover the full height because the arrow reaches into the strip at the
    // bottom. Beside it the strip is cut away: 20 to the right of the arrow's left edge, y = 98 is
    // outside and y = 90 belongs to the panel.
    const QPainterPath clip = BottomArrowClipper{left}.getClip(QSizeF(200, 100));
    EXPECT_EQ(clip.boundingRect(), QRectF(0, 0, 200, 100));
    EXPECT_TRUE(clip.contains(QPointF(left + 7, 99)));
    EXPECT_FALSE(clip.contains(QPointF(left + 20, 98)));
    EXPECT_TRUE(clip.contains(QPointF(left + 20, 90)));
  }
}

TEST(DoubleRingSliderThumbShapeTest, TwoDiscsAroundTheCentre) {
  // The first colour is the outer disc, the second the inner one.
  const DoubleRingSliderThumbShape thumb(Qt::red, Qt::blue);
  EXPECT_EQ(thumb.getPreferredSize(true, false), QSizeF(32, 32));
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    thumb.paint(painter, QPointF(16, 16), {});
  }
  // Read upwards from the centre at 16: the inner disc, then the outer one 7 away, and nothing
  // left 10 away.
  EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(16, 9), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(16, 6).alpha(), 0);
}

TEST(TimerColorsTest, EachDigitColourNamesItsPicturesAndDots) {
  struct Case {
    TimerColor color;
    const char* name;
    uint32_t dot;
  };
  // The names are more than labels: they are part of the picture file names, so "red" and 3 lead
  // to num_red_3.svg. A renamed colour would lose its ten digits.
  const Case cases[] = {{TimerColor::Default, "default", 0xFFFFFFFF},
                        {TimerColor::Red, "red", 0xFFFF3F4F},
                        {TimerColor::Green, "green", 0xFF41DA4C},
                        {TimerColor::Orange, "orange", 0xFFFFBA26},
                        {TimerColor::Gray, "gray", 0xFF8F9092}};
  for (const Case& c : cases) {
    EXPECT_STREQ(timerColorName(c.color), c.name);
    EXPECT_EQ(timerDotColor(c.color), c.dot);
    // The name is that of a set of digit pictures the app has.
    for (int digit = 0; digit < 10; ++digit) {
      const QString path =
          QString("images/meeting/titlebar/num/num_%1_%2.svg").arg(c.name).arg(digit);
      // Each of the ten digits is loaded for each colour; a null picture means that the file is
      // missing or cannot be drawn.
      EXPECT_FALSE(assetPicture(path, QSizeF(26, 34)).isNull()) << path.toStdString();
    }
  }
}

}  // namespace

namespace {

// Sends the event straight to the widget at (38, 14), the middle of a face 76 by 28. The held
// buttons are those after the event: left for a press, none for a release.
void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButtons held) {
  const QPointF at(38, 14);
  QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

TEST(GradientButtonTest, ARoundedFaceFromBlueToViolet) {
  // A widget needs the application object, and these tests have no fixture that makes one.
  ensureTestApplication();
  std::unique_ptr<QWidget> view(GradientButton{}.build());
  ASSERT_EQ(view->size(), QSize(76, 28));
  const QImage face = view->grab().toImage();
  // Lets each colour channel differ by 8, since the points read are a little inside the ends and
  // the gradient has already moved on there.
  const auto near = [](QColor got, QColor want) {
    return std::abs(got.red() - want.red()) <= 8 && std::abs(got.green() - want.green()) <= 8 &&
           std::abs(got.blue() - want.blue()) <= 8;
  };
  EXPECT_TRUE(near(face.pixelColor(2, 14), QColor(0x33, 0x77, 0xFF))) << "left end";
  EXPECT_TRUE(near(face.pixelColor(73, 14), QColor(0x8C, 0x66, 0xFF))) << "right end";
  // Corners of radius 20 on a face 28 high: nothing drawn at the corners.
  for (QPoint corner : {QPoint(0, 0), QPoint(75, 0), QPoint(0, 27), QPoint(75, 27)})
    EXPECT_FALSE(near(face.pixelColor(corner), QColor(0x33, 0x77, 0xFF)) ||
                 near(face.pixelColor(corner), QColor(0x8C, 0x66, 0xFF)))
        << corner.x() << "," << corner.y();
}

TEST(GradientButtonTest, ThePressHighlightComesAndGoesOver200Ms) {
  ensureTestApplication();
  int pressed = 0;
  GradientButton button;
  button.onPressed = [&] { ++pressed; };
  std::unique_ptr<QWidget> view(button.build());
  ASSERT_EQ(view->size(), QSize(76, 28));
  // The animation is found by its object name, which therefore has to stay as it is.
  auto* highlight = view->findChild<QVariantAnimation*>("GradientButtonHighlight");
  ASSERT_NE(highlight, nullptr);
  // Taken before the press, as the measure for both the lighter face and the return to rest.
  const QRgb resting = view->grab().toImage().pixel(10, 14);

  sendMouse(view.get(), QEvent::MouseButtonPress, Qt::LeftButton);
  EXPECT_EQ(highlight->duration(), 200);
  EXPECT_EQ(highlight->state(), QAbstractAnimation::Running);
  EXPECT_LT(highlight->currentValue().toInt(), 40) << "the highlight grows, it does not jump";
  // The spy is set up while the animation still runs; wait() turns the event loop, without which
  // the animation would not advance, and gives up after 2000 ms.
  QSignalSpy grown(highlight, &QAbstractAnimation::finished);
  ASSERT_TRUE(grown.wait(2000));
  const QRgb held = view->grab().toImage().pixel(10, 14);
  // Green is compared because it has room to rise: near the left end the face is about 0x77 in
  // green, while blue is already full.
  EXPECT_GT(qGreen(held), qGreen(resting) + 10) << "a lighter face while held";

  sendMouse(view.get(), QEvent::MouseButtonRelease, Qt::NoButton);
  // The callback runs on the release, and at once, without waiting for the highlight to fade.
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(highlight->state(), QAbstractAnimation::Running);
  QSignalSpy faded(highlight, &QAbstractAnimation::finished);
  ASSERT_TRUE(faded.wait(2000));
  // The pixel must be exactly the resting one: no trace of the highlight may remain after the
  // fade.
  EXPECT_EQ(view->grab().toImage().pixel(10, 14), resting);
}

}  // namespace
