// The AI minutes' picture of a view of the meeting window: the view that
// carries a key, rendered at a pixel ratio and handed over as JPEG bytes,
// or nothing (with its log line) when there is no such view or no picture.
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <limits>

#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/shell/view_key.h"
#include "platform/engine/testing/await_task.h"

namespace {

using namespace meeting_testing;

QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "aigc_screenshot_capture_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

class AigcScreenShotCaptureTest : public MeetingWorldTest {
 protected:
  AigcScreenShotCaptureTest() { widgetsApp(); }
  ZelkMeetingAigcService& minutes() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  }
  std::optional<std::string> shoot(const ViewKey& key, double ratio) {
    logs.clear();
    return engine::testing::awaitTask(clock, minutes().getScreeShotWithKey(key, ratio));
  }
};

TEST_F(AigcScreenShotCaptureTest, TheKeyedViewComesBackAsJpegAtTheRatio) {
  QWidget view;
  view.resize(40, 30);
  view.setStyleSheet("background: rgb(220, 20, 20)");
  QWidget inner(&view);
  inner.setGeometry(20, 0, 20, 30);
  inner.setStyleSheet("background: rgb(20, 20, 220)");
  const ViewKey key;
  key.attach(&view);
  struct Case {
    double ratio;
    QSize pixels;
  };
  const Case cases[] = {{1, {40, 30}}, {2, {80, 60}}, {3, {120, 90}}, {1.5, {60, 45}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    const auto bytes = shoot(key, c.ratio);
    ASSERT_TRUE(bytes);
    // A JPEG file: the start-of-image marker, then a marker segment.
    ASSERT_GE(bytes->size(), 3u);
    EXPECT_EQ(bytes->substr(0, 3), std::string("\xff\xd8\xff", 3));
    const QImage picture = QImage::fromData(QByteArray::fromStdString(*bytes), "JPEG")
                               .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture.size(), c.pixels);
    // The view and its child, each where it stands (JPEG is lossy).
    const QColor left = picture.pixelColor(c.pixels.width() / 4, c.pixels.height() / 2);
    const QColor right = picture.pixelColor(c.pixels.width() * 3 / 4, c.pixels.height() / 2);
    EXPECT_GT(left.red(), 180);
    EXPECT_LT(left.blue(), 70);
    EXPECT_GT(right.blue(), 180);
    EXPECT_LT(right.red(), 70);
    EXPECT_FALSE(logged("[ScreenShot]"));
  }
}

TEST_F(AigcScreenShotCaptureTest, NoViewOrNoPictureGivesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QWidget sized;
  sized.resize(40, 30);
  QWidget empty;
  empty.resize(0, 0);
  struct Case {
    const char* name;
    QWidget* view;  // null: no view carries the key
    double ratio;
    const char* log;  // null: no log line
  };
  const Case cases[] = {
      {"no view carries the key", nullptr, 1, nullptr},
      {"a view without area", &empty, 1, "[ScreenShot] pngData is null"},
      {"no ratio", &sized, 0, "[ScreenShot] pngData is null"},
      {"a ratio that is no number", &sized, nan, "[ScreenShot] pngData is null"},
      {"a ratio asking for too many pixels", &sized, 1e6, "[ScreenShot] pngData is null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewKey key;
    if (c.view) key.attach(c.view);
    EXPECT_FALSE(shoot(key, c.ratio));
    if (c.log) {
      EXPECT_TRUE(logged(c.log));
    } else {
      EXPECT_FALSE(logged("[ScreenShot]"));
    }
  }
  // A view that is gone no longer carries its key.
  const ViewKey key;
  {
    QWidget gone;
    gone.resize(10, 10);
    key.attach(&gone);
    EXPECT_TRUE(shoot(key, 1));
  }
  EXPECT_FALSE(shoot(key, 1));
}

TEST_F(AigcScreenShotCaptureTest, WhatIsTransparentComesOutWhite) {
  QWidget view;
  view.setAttribute(Qt::WA_TranslucentBackground);
  view.resize(16, 16);
  const ViewKey key;
  key.attach(&view);
  const auto bytes = shoot(key, 1);
  ASSERT_TRUE(bytes);
  const QImage picture = QImage::fromData(QByteArray::fromStdString(*bytes), "JPEG");
  const QColor centre = picture.pixelColor(8, 8);
  EXPECT_GT(centre.red(), 240);
  EXPECT_GT(centre.green(), 240);
  EXPECT_GT(centre.blue(), 240);
}

}  // namespace
