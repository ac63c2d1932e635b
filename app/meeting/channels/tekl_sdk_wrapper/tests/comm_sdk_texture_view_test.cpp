#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/host/rtc_standin.h"
#include "platform/host/texture_frame_pacer.h"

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

// A frame of four known quadrants goes the way the host's frames go (the
// host's pacer, the wire codec, the engine's frame store) and is drawn at
// twice its size: each quadrant shows once, where it belongs, with no second
// copy and no stride or row mix-up.
TEST_F(TextureViewTest, AFrameOfKnownPixelsIsDrawnOnceTheRightWayUp) {
  constexpr int kW = 160, kH = 90;
  const QColor topLeft(255, 0, 0), topRight(0, 255, 0), bottomLeft(0, 0, 255),
      bottomRight(255, 255, 255);
  std::vector<uint8_t> bgra(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const QColor& c =
          y < kH / 2 ? (x < kW / 2 ? topLeft : topRight) : (x < kW / 2 ? bottomLeft : bottomRight);
      uint8_t* px = &bgra[(static_cast<size_t>(y) * kW + x) * 4];
      px[0] = static_cast<uint8_t>(c.blue());
      px[1] = static_cast<uint8_t>(c.green());
      px[2] = static_cast<uint8_t>(c.red());
      px[3] = 255;
    }
  }
  channels::testing::LoopbackMessenger link;
  engine::TextureFrames::instance().serve(link.second());
  devhost::TextureFramePacer pacer;
  ASSERT_TRUE(pacer.send(link.first(), 1, 12, kW, kH, std::move(bgra)));
  EXPECT_EQ(pacer.inFlight(), 0u);  // the engine took it

  reportSize(12, kW, kH);
  CommSdkTextureView view(config(12));
  view.resize(2 * kW, 2 * kH);
  const QImage drawn = shot(view, "velacord_texture_view_quadrants.png");
  // Every row and column of the view, away from the one-pixel blend where
  // the quadrants meet.
  struct Line {
    bool column;
    int at;
    QColor before, after;
  };
  const Line lines[] = {
      {true, 3, topLeft, bottomLeft},        {true, 80, topLeft, bottomLeft},
      {true, 156, topLeft, bottomLeft},      {true, 163, topRight, bottomRight},
      {true, 240, topRight, bottomRight},    {true, 316, topRight, bottomRight},
      {false, 3, topLeft, topRight},         {false, 45, topLeft, topRight},
      {false, 86, topLeft, topRight},        {false, 93, bottomLeft, bottomRight},
      {false, 135, bottomLeft, bottomRight}, {false, 176, bottomLeft, bottomRight}};
  for (const Line& line : lines) {
    const int length = line.column ? drawn.height() : drawn.width();
    for (int i = 0; i < length; ++i) {
      if (std::abs(i - length / 2) <= 2) continue;
      const QPoint p = line.column ? QPoint(line.at, i) : QPoint(i, line.at);
      ASSERT_EQ(drawn.pixelColor(p), i < length / 2 ? line.before : line.after)
          << (line.column ? "column " : "row ") << line.at << " at " << i;
    }
  }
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
  // Covered to the edge: the first bar (white), past the sweeping line that
  // the first frame has at its left edge.
  EXPECT_EQ(fit.pixelColor(15, 45), QColor(Qt::black));
  EXPECT_EQ(crop.pixelColor(15, 45), QColor(Qt::white));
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
