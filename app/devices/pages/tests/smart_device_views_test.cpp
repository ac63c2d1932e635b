// The camera circle's direction arcs and the offline bar, painted offscreen.
#include <gtest/gtest.h>

#include "app/devices/pages/tests/test_application.h"

#include <QApplication>
#include <QImage>
#include <cmath>

#include "app/devices/pages/smart_device_gradient_arc.h"
#include "app/devices/pages/smart_device_network_state_bar.h"
#include "app/shell/velacord_state_change_util.h"

namespace {

using pages_testing::app;

using device_link::ArcDirection;
using device_link::SmartDeviceGradientArc;

// Paints one direction alone on a transparent 200 by 200 image. The origin is moved to the centre
// first, since the arc is painted around (0, 0), so any alpha in the result comes from the arc
// itself.
QImage arc(ArcDirection direction) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.translate(100, 100);
  SmartDeviceGradientArc(direction).paint(p);
  return image;
}

// Alpha on the circle at `degrees`, clockwise from the positive x axis.
int alphaAt(const QImage& image, double degrees) {
  // Image y grows downwards, which is why increasing angles run clockwise: 270° gives (100, 16),
  // the top. Rounding matters because cos(270°) is not exactly 0 in floating point, and truncation
  // could land one pixel off.
  const double r = degrees * M_PI / 180;
  const int x = static_cast<int>(std::lround(100 + 84 * std::cos(r)));
  const int y = static_cast<int>(std::lround(100 + 84 * std::sin(r)));
  return qAlpha(image.pixel(x, y));
}

TEST(SmartDeviceGradientArcTest, EachDirectionLightsItsSixtyDegreesOnly) {
  struct Row {
    ArcDirection direction;
    double middle;
  };
  // On the circle: right 0°, bottom 90°, left 180°, top 270° (clockwise).
  const Row rows[] = {{ArcDirection::top, 270},
                      {ArcDirection::bottom, 90},
                      {ArcDirection::left, 180},
                      {ArcDirection::right, 0}};
  for (const Row& row : rows) {
    const QImage image = arc(row.direction);
    // Sixty degrees reach 30 to either side of the middle, so the samples at 45 lie 15 degrees
    // past the ends. For the top arc they fall at 315 and 225. Angles below 0 or above 360 need no
    // wrapping, as sine and cosine repeat.
    EXPECT_GT(alphaAt(image, row.middle), 128) << row.middle;
    // Past the arc's ends, and the opposite side, stay clear.
    EXPECT_EQ(alphaAt(image, row.middle + 45), 0) << row.middle;
    EXPECT_EQ(alphaAt(image, row.middle - 45), 0) << row.middle;
    EXPECT_EQ(alphaAt(image, row.middle + 180), 0) << row.middle;
    const QRgb lit = arc(row.direction).pixel(
        static_cast<int>(std::lround(100 + 84 * std::cos(row.middle * M_PI / 180))),
        static_cast<int>(std::lround(100 + 84 * std::sin(row.middle * M_PI / 180))));
    // The sweep's blue.
    EXPECT_GT(qBlue(lit), qRed(lit)) << row.middle;
  }
  // Pictures are written for viewing only when the variable names a directory; no expectation
  // depends on them. The four arcs can be laid over each other because each image is clear outside
  // its own arc.
  if (const char* out = std::getenv("VELACORD_PICTURES")) {
    QImage all(200, 200, QImage::Format_ARGB32_Premultiplied);
    all.fill(Qt::white);
    QPainter p(&all);
    for (const Row& row : rows) p.drawImage(0, 0, arc(row.direction));
    all.save(QString(out) + "/direction_arcs.png");
  }
  // An unknown direction must paint nothing, sampled at 24 points around the circle.
  const QImage none = arc(ArcDirection::unknown);
  for (double d = 0; d < 360; d += 15) EXPECT_EQ(alphaAt(none, d), 0) << d;
  // Nine colours, opaque at both ends and at every even place.
  const auto blue = SmartDeviceGradientArc::blueColors();
  for (size_t i = 0; i < blue.size(); ++i) EXPECT_EQ(blue[i].alpha(), i % 2 ? 0 : 255) << i;
  EXPECT_EQ(blue[0].rgb(), QColor(0x4C, 0x88, 0xFF).rgb());
  EXPECT_EQ(SmartDeviceGradientArc::redColors()[8].rgb(), QColor(0xF9, 0x63, 0x55).rgb());
}

TEST(SmartDeviceNetworkStateBarTest, ShownOnlyWhileTheHostReportsOffline) {
  // A QWidget needs the application to exist first; the arc test paints only on a QImage and does
  // without.
  app();
  QWidget window;
  window.resize(768, 100);
  // The window owns the bar as its child and deletes it.
  auto* bar = new device_link::SmartDeviceNetworkStateBar(&window);
  window.show();
  // Showing a window also shows its children unless they were hidden explicitly, so this proves
  // that the bar starts hidden by itself.
  EXPECT_FALSE(bar->isVisible());
  // State 0 shows the bar and 1 hides it again. Both take effect within the call, as no events are
  // processed before the checks.
  shell::VelacordStateChangeUtil::broadCastVelacordStateChange(0);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->size(), QSize(768, 32));
  const QImage shot = bar->grab().toImage();
  const QRgb corner = shot.pixel(2, 2);
  // Light orange over the window.
  EXPECT_GT(qRed(corner), qBlue(corner));
  if (const char* out = std::getenv("VELACORD_PICTURES")) shot.save(QString(out) + "/offline_bar.png");
  shell::VelacordStateChangeUtil::broadCastVelacordStateChange(1);
  EXPECT_FALSE(bar->isVisible());
}

}  // namespace
