#include "qemedia/plugin/video_target.h"

#include <gtest/gtest.h>

#include "platform/npapi/display_layer.h"
#include "platform/screen/desktop.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia {
namespace {

using Bytes = std::vector<uint8_t>;

struct MeasuredDesktop : screen::Desktop {
  std::vector<screen::Rect> screens() override { return {{0, 0, 2560, 1440}}; }
  std::optional<screen::Rect> mainScreen() override { return screens().front(); }
  std::optional<screen::Image> capture(int, int, int, int) override { return std::nullopt; }
  std::optional<screen::Cursor> currentCursor() override { return std::nullopt; }
  screen::Point mouseLocation() override { return {}; }
  std::optional<screen::Size> mainScreenMillimetres() override { return mm; }
  std::optional<screen::Size> mm = screen::Size{338.7, 191.0};
};

std::shared_ptr<FB::PluginWindowMac> windowWithRoot(double width, double height) {
  auto root = std::make_shared<ca::Layer>();
  root->frame = {0, 0, width, height};
  return std::make_shared<FB::PluginWindowMac>(root);
}

TEST(VideoTargetTest, BindingNeedsAWindowAndPutsTheDisplayUnderItsRootLayer) {
  testing::LogCapture log;
  MeasuredDesktop desktop;
  auto target = std::make_unique<VideoTarget>(nullptr, true, &desktop);
  EXPECT_EQ(target->bindWindow(nullptr), 12);
  EXPECT_EQ(target->displayLayer(), nullptr);

  auto window = windowWithRoot(800, 600);
  ASSERT_EQ(target->bindWindow(window), 0);
  EXPECT_EQ(window->observers(), 1u);  // the input capture
  const auto* layer = target->displayLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->superlayer(), window->getDrawingPrimitive());
  EXPECT_EQ(layer->frame, (ca::Rect{0, 0, 800, 600}));
  EXPECT_EQ(layer->autoresizingMask, 18u);
  EXPECT_EQ(layer->backgroundColor, "kCGColorBlack");
  // 2560 points over 338.7 mm, 1440 over 191 mm; the page is still sized at 96.
  EXPECT_TRUE(log.has("[i]VideoTarget::attach out dpix:%d dpiy:%d", 191, 191));
  EXPECT_EQ(target->dpiX(), 96);
  // Each bind adds a fresh display over the last one, which stays in the tree;
  // the new one shows black until its first frame, then its own frames.
  target->setupEnv({1, 1});
  const Bytes first = {1, 2, 3, 4}, second = {5, 6, 7, 8};
  target->render(first.data(), 4);
  ASSERT_EQ(target->bindWindow(window), 0);
  const auto& stacked = window->getDrawingPrimitive()->sublayers();
  ASSERT_EQ(stacked.size(), 2u);
  EXPECT_EQ(stacked[0].get(), layer);
  EXPECT_EQ(stacked[1].get(), target->displayLayer());
  EXPECT_EQ(window->getDrawingPrimitive()->displayedPicture(), nullptr);
  target->render(second.data(), 4);
  ASSERT_TRUE(window->getDrawingPrimitive()->displayedPicture());
  EXPECT_EQ(window->getDrawingPrimitive()->displayedPicture()->bgra, second);
  // A display that tells no size keeps the last measure.
  desktop.mm.reset();
  ASSERT_EQ(target->bindWindow(window), 0);
  EXPECT_EQ(target->measuredDpiX(), 191);
  EXPECT_EQ(window->getDrawingPrimitive()->sublayers().size(), 3u);

  // Destruction takes its current display out; the earlier ones stay.
  const ca::Layer* current = target->displayLayer();
  target.reset();
  ASSERT_EQ(window->getDrawingPrimitive()->sublayers().size(), 2u);
  for (const auto& l : window->getDrawingPrimitive()->sublayers()) EXPECT_NE(l.get(), current);
  EXPECT_EQ(window->observers(), 0u);
  EXPECT_TRUE(log.has("[i]VideoTarget::~VideoTarget end"));
}

TEST(VideoTargetTest, AWindowWithoutARootLayerGetsAZeroFrameLayerNowhere) {
  VideoTarget target(nullptr, false, nullptr);
  auto window = std::make_shared<FB::PluginWindowMac>(nullptr);
  ASSERT_EQ(target.bindWindow(window), 0);
  ASSERT_TRUE(target.displayLayer());
  EXPECT_EQ(target.displayLayer()->frame, ca::Rect{});
  EXPECT_EQ(target.displayLayer()->superlayer(), nullptr);
}

TEST(VideoTargetTest, FramesAreShownByTheirRowLengthAndEmptyOrShortOnesAreNot) {
  VideoTarget target(nullptr, false, nullptr);
  auto window = windowWithRoot(100, 100);
  ASSERT_EQ(target.bindWindow(window), 0);
  const auto* layer = target.displayLayer();
  // Nothing shown before the size is known.
  Bytes frame(16, 7);
  EXPECT_EQ(target.render(frame.data(), 16), 0);
  EXPECT_EQ(layer->enqueued(), 0u);
  target.setupEnv({2, 2});
  // Rows of 12 bytes: two pixels and 4 bytes of padding each.
  const Bytes padded = {1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 3, 3, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0};
  EXPECT_EQ(target.render(padded.data(), uint32_t(padded.size())), 0);
  ASSERT_EQ(layer->enqueued(), 1u);
  const ca::Picture* shown = window->getDrawingPrimitive()->displayedPicture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->bgra, (Bytes{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}));
  // Short of two rows of two pixels: not shown, the last picture stays.
  EXPECT_EQ(target.render(frame.data(), 12), 0);
  EXPECT_EQ(layer->enqueued(), 1u);
  target.setupEnv({2, 0});
  EXPECT_EQ(target.render(frame.data(), 16), 0);
  EXPECT_EQ(layer->enqueued(), 1u);
  target.setupEnv({2, 2});
  target.resetSize();
  EXPECT_EQ(target.width(), 0u);
  EXPECT_EQ(target.height(), 2u);
}

TEST(VideoTargetTest, ZoomTakesValuesUpTo400AndAlwaysTellsTheInputCapture) {
  testing::LogCapture log;
  VideoTarget target(nullptr, true, nullptr);
  struct Case {
    double percent, kept;
  };
  const Case cases[] = {{400, 400}, {400.01, 400}, {0, 400}, {-5, 400}, {50, 50}, {50, 50}};
  for (const Case& c : cases) {
    target.eventSource().setZoom(1);
    EXPECT_EQ(target.zoom(c.percent), 0);
    EXPECT_EQ(target.zoomPercent(), c.kept) << c.percent;
    const bool accepted = c.percent > 0 && c.percent <= 400;
    EXPECT_EQ(target.eventSource().zoom(), accepted ? c.percent : 1) << c.percent;
  }
  EXPECT_EQ(log.count("[i][viewer]zooming: %.2f%%"), 2u);
}

}  // namespace
}  // namespace qemedia
