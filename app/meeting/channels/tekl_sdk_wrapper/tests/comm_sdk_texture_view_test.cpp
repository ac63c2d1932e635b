#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/host/rtc_standin.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "comm_sdk_texture_view_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down after main ends crashes its input devices.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

QImage pattern(int64_t texture, int64_t index, int w, int h) {
  const auto bytes = devhost::testPatternFrame(texture, index, w, h);
  return QImage(bytes.data(), w, h, w * 4, QImage::Format_ARGB32).copy();
}

class TextureViewTest : public ::testing::Test {
 protected:
  TextureViewTest() : use(clock) {
    app();
    FrontCommSdkTexture::instance().reset();
    engine::TextureFrames::instance().clear();
  }
  ~TextureViewTest() override { engine::TextureFrames::instance().clear(); }

  CommSdkTextureWidget config(int64_t id) {
    CommSdkTextureWidget c;
    c.textureId = id;
    c.stream = FrontCommSdkTexture::instance().getStream(id);
    c.onSizeChanged = [this](int64_t, int64_t w, int64_t h) -> QCoro::Task<bool> {
      reported = QSize(static_cast<int>(w), static_cast<int>(h));
      co_return true;
    };
    return c;
  }
  void reportSize(int64_t id, int64_t w, int64_t h) {
    FrontCommSdkTexture::instance().textureRendererControllerEventListener(
        channels::EncodableMap{{"textureId", id}, {"width", w}, {"height", h}, {"type", "update"}});
    clock.advance(10);
  }
  // Kept in VELACORD_SCREENSHOT_DIR when that is set, else in this test's
  // own folder, removed with it.
  QImage shot(CommSdkTextureView& view, const char* name) {
    const QImage image = view.grab().toImage();
    const QString keep = qEnvironmentVariable("VELACORD_SCREENSHOT_DIR");
    image.save(QDir(keep.isEmpty() ? folder.path() : keep).filePath(name));
    return image;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  QTemporaryDir folder;
  QSize reported;
};

TEST_F(TextureViewTest, ShowsTheTestPatternAndANewFrameReplacesTheOld) {
  reportSize(7, 160, 90);
  CommSdkTextureView view(config(7));
  view.resize(320, 180);
  engine::TextureFrames::instance().publish(7, pattern(7, 0, 160, 90));
  const QImage first = shot(view, "velacord_texture_view_first.png");
  EXPECT_EQ(reported, QSize(160, 90));
  // Scaled twice: the first bar (white, tinted) spans x 0 to 39, the
  // second (cyan) 40 to 79.
  EXPECT_EQ(first.pixelColor(20, 120).red(), 255);
  EXPECT_EQ(first.pixelColor(60, 120).red(), 0);
  EXPECT_EQ(first.pixelColor(60, 120).green(), 255);
  engine::TextureFrames::instance().publish(7, pattern(7, 20, 160, 90));
  const QImage second = shot(view, "velacord_texture_view_second.png");
  EXPECT_NE(first, second);
}

TEST_F(TextureViewTest, MismatchedOrientationUsesItsModeFitPillarBoxesCropCovers) {
  reportSize(8, 720, 1280);
  CommSdkTextureView view(config(8));
  view.resize(160, 90);
  engine::TextureFrames::instance().publish(8, pattern(8, 0, 72, 128));
  // No mode stored: fit, with bars left and right.
  QImage fit = shot(view, "velacord_texture_view_fit.png");
  EXPECT_EQ(fit.pixelColor(5, 45), QColor(Qt::black));
  EXPECT_NE(fit.pixelColor(80, 5), QColor(Qt::black));
  engine::detach(FrontCommSdkTexture::instance().setVideoRenderScaleMode(8, 1, 0));
  QImage crop = shot(view, "velacord_texture_view_crop.png");
  EXPECT_NE(crop.pixelColor(5, 45), QColor(Qt::black));
}

TEST_F(TextureViewTest, AMirroredTextureIsDrawnFlippedInTheSameBox) {
  reportSize(9, 160, 90);
  CommSdkTextureView view(config(9));
  view.resize(160, 90);
  engine::TextureFrames::instance().publish(9, pattern(9, 0, 160, 90));
  const QImage plain = shot(view, "velacord_texture_view_plain.png");
  FrontCommSdkTexture::instance().setMirror(9, true);
  const QImage mirrored = shot(view, "velacord_texture_view_mirrored.png");
  EXPECT_EQ(mirrored.pixelColor(150, 10), plain.pixelColor(9, 10));
  EXPECT_EQ(mirrored.pixelColor(10, 10), plain.pixelColor(149, 10));
}

}  // namespace
