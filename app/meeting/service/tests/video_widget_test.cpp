// The video tile and the preview follow their value holder and show the
// texture once its stream has started; pictures of a tile before and after
// its first frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/tests/widgets_app.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/host/rtc_standin.h"

namespace {

QApplication& app() { return engine::testing::widgetsApp(); }

constexpr int kW = 160, kH = 90;

// A QImage built over foreign bytes neither copies nor owns them, and the byte buffer ends with
// this function; copy() gives the returned picture its own pixels. A row is 160 * 4 = 640 bytes.
QImage pattern(int64_t texture) {
  const auto bytes = devhost::testPatternFrame(texture, 0, kW, kH);
  return QImage(bytes.data(), kW, kH, kW * 4, QImage::Format_ARGB32).copy();
}

class VideoWidgetTest : public ::testing::Test {
 protected:
  VideoWidgetTest() : use(clock) {
    app();
    previous = engine::setUncaughtErrorHandler(
        [this](std::exception_ptr e) { uncaught.push_back(engine::describeError(e)); });
    FrontCommSdkTexture::instance().reset();
    engine::TextureFrames::instance().clear();
    ZelkTeklSdkWrapper::resetInstance();
  }
  // Work still queued runs first, while the handler that writes into this fixture is in place; the
  // earlier handler returns before the members go.
  ~VideoWidgetTest() override {
    clock.runUntilIdle();
    engine::TextureFrames::instance().clear();
    engine::setUncaughtErrorHandler(previous);
  }
  // Enters a view under its id in the given table and reports a 160x90 texture for it, but
  // publishes no picture and starts no stream. A test can thus hold a view that exists and has yet
  // to render.
  RenderViewRef addView(std::map<int64_t, RenderViewRef>& table, int64_t id,
                        ZelkVideoRenderType type) {
    CommSdkTextureWidget config;
    config.textureId = id;
    config.stream = FrontCommSdkTexture::instance().getStream(id);
    auto view = std::make_shared<ZelkVideoRenderView>(config, id, type);
    table[id] = view;
    FrontCommSdkTexture::instance().textureRendererControllerEventListener(channels::EncodableMap{
        {"textureId", id}, {"width", int64_t{kW}}, {"height", int64_t{kH}}, {"type", "update"}});
    clock.advance(10);
    return view;
  }
  // The picture and the rendering flag are set before the listeners are told, so a tile reacting
  // to the start already finds both.
  void firstFrame(const RenderViewRef& view) {
    engine::TextureFrames::instance().publish(view->textureId, pattern(view->textureId));
    view->isRendering = true;
    ZelkTeklSdkWrapper::instance().fanOut(
        [&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(view); });
  }
  // Tests judge the returned image; the saved file is for people. It goes to the temporary folder,
  // which is removed with the fixture, unless VELACORD_SCREENSHOT_DIR names another place.
  QImage shot(QWidget& w, const char* name) {
    const QImage image = w.grab().toImage();
    const QString keep = qEnvironmentVariable("VELACORD_SCREENSHOT_DIR");
    image.save(QDir(keep.isEmpty() ? folder.path() : keep).filePath(name));
    return image;
  }

  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  engine::UncaughtErrorHandler previous;
  std::vector<std::string> uncaught;
  QTemporaryDir folder;
};

TEST_F(VideoWidgetTest, TileShowsThePlaceholderUntilItsViewsFirstFrame) {
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  auto view = addView(wrapper.renderViews, 21, ZelkVideoRenderType::small);
  auto other = addView(wrapper.renderViews, 22, ZelkVideoRenderType::small);
  ValueHolder<std::optional<int64_t>> smallId;
  auto* label = new QLabel("Alice");
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet("background:#2b2f36;color:white;font-size:18px");
  // The tile keeps to the holder it is given by pointer, so smallId is declared before it and
  // outlives it.
  ZelkMeetingVideoWidget tile(&smallId, label);
  tile.resize(320, 180);
  EXPECT_FALSE(tile.showsVideo());

  smallId.setValue(21);  // the stream has not started yet
  EXPECT_FALSE(tile.showsVideo());
  EXPECT_EQ(tile.shownView(), view);
  const QImage before = shot(tile, "velacord_video_tile_before.png");
  // Pixel (5,5) is near the corner, clear of the centred text, so it shows the label's plain
  // background #2b2f36.
  EXPECT_EQ(before.pixelColor(5, 5), QColor(0x2b, 0x2f, 0x36));

  // A frame start is fanned out to the listeners whatever view it concerns, so the tile has to
  // ignore view 22 while it shows 21.
  firstFrame(other);  // another tile's view
  EXPECT_FALSE(tile.showsVideo());
  firstFrame(view);
  EXPECT_TRUE(tile.showsVideo());
  EXPECT_EQ(view->scaleMode(), VideoRenderScaleMode::fit);
  const QImage after = shot(tile, "velacord_video_tile_after.png");
  // 160x90 fits 320x180 at exactly twice its size, leaving no bars, so the same corner pixel now
  // belongs to the picture.
  EXPECT_NE(after.pixelColor(5, 5), QColor(0x2b, 0x2f, 0x36));

  smallId.setValue(999);  // names no render view
  EXPECT_FALSE(tile.showsVideo());
  EXPECT_EQ(tile.shownView(), nullptr);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(VideoWidgetTest, ATileWithoutHolderOrPlaceholderIsEmpty) {
  ZelkMeetingVideoWidget tile(nullptr, nullptr);
  EXPECT_FALSE(tile.showsVideo());
  EXPECT_EQ(tile.shownView(), nullptr);
}

}  // namespace
