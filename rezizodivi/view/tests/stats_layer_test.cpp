// The frame statistics panel, read back from the calls it makes, and one picture of it.
#include "rezizodivi/view/stats_layer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/gfx/codec/sk_codec.h"
#include "platform/gfx/raster/recording_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_text_blob.h"
#include "platform/rtcbase/virtual_clock.h"

namespace {

using namespace std::chrono_literals;
using gfx::testing::RecordingCanvas;

// The glyphs the panel's font gives a text: the recorded blobs keep glyphs, not text.
std::vector<SkGlyphID> glyphs(const std::string& text) {
  std::vector<SkGlyphID> out;
  // The font must be the one the panel draws with, the default typeface at size 16; with another,
  // the glyph ids and so the text comparisons would no longer match.
  const sk_sp<SkTextBlob> blob = SkTextBlob::MakeFromString(text.c_str(), SkFont(nullptr, 16));
  for (const auto& run : blob->runs())
    out.insert(out.end(), run.glyphs.begin(), run.glyphs.end());
  return out;
}

// Edges in canvas units, where y grows downwards, so top is the smaller number.
struct Bar {
  float x, top, bottom;
  SkColor color;
};

// The vertical lines (bars) and the texts of one paint.
struct Panel {
  std::vector<Bar> bars;
  // Kept in drawing order: the frame line first, then one text for each timer in the order the
  // timers were added.
  std::vector<std::pair<std::vector<SkGlyphID>, SkColor>> texts;
};

// Runs one paint on a recording canvas and sorts its calls into texts and bars, so the tests can
// check exact positions without reading pixels.
Panel paint(StatsLayer& stats, int width = 400, int height = 300) {
  RecordingCanvas canvas(width, height);
  stats.onPaint(&canvas);
  Panel panel;
  for (const auto& call : canvas.calls()) {
    if (call.name == "drawTextBlob") {
      std::vector<SkGlyphID> text;
      for (const auto& run : call.blob->runs()) text.insert(text.end(), run.glyphs.begin(), run.glyphs.end());
      panel.texts.emplace_back(text, call.paint.getColor());
    } else if (call.name == "drawPath") {
      const SkRect b = call.path.getBounds();
      // A bar is a vertical line, so its bounds have no width; this leaves out the panel's
      // outline. A segment of zero length has no height either and is dropped, which is why an
      // unmeasured frame yields no bars.
      if (b.width() == 0 && b.height() > 0) panel.bars.push_back({b.fLeft, b.fTop, b.fBottom, call.paint.getColor()});
    }
  }
  return panel;
}

TEST(StatsLayerTest, WithNothingMeasuredEveryAverageIsZero) {
  StatsLayer stats;
  stats.addTimer("Animate", 0xFF00FF00);
  stats.addTimer("Paint", 0xFF0000FF, 0xFFFFFF00);
  const Panel panel = paint(stats);
  // Fatal, because the lines below index the texts.
  ASSERT_EQ(panel.texts.size(), 3u);
  EXPECT_EQ(panel.texts[0], std::make_pair(glyphs("0.000 ms -> 0.000 ms"), SK_ColorWHITE));
  EXPECT_EQ(panel.texts[1], std::make_pair(glyphs("Animate: 0.000 ms"), SkColor(0xFF00FF00)))
      << "a label colour of 0 takes the timer's";
  EXPECT_EQ(panel.texts[2], std::make_pair(glyphs("Paint: 0.000 ms"), SkColor(0xFFFFFF00)));
  EXPECT_TRUE(panel.bars.empty()) << "no frame has any height";
}

TEST(StatsLayerTest, BarsStackTheTimersAndAreCutAtSeventy) {
  rtc::VirtualClock clock;
  StatsLayer stats;
  const int animate = stats.addTimer("Animate", 0xFF00FF00);
  const int paintTimer = stats.addTimer("Paint", 0xFF0000FF);
  stats.beginTiming(animate);  // before the first frame: not measured
  clock.Advance(1000ms);
  stats.endTiming(animate);
  // The return value follows visibility, but the call still opens frame 0 while the panel is
  // hidden: the times measured next show up in the bars.
  EXPECT_FALSE(stats.onAnimate()) << "hidden";

  // Frame 0: 5 ms animate, 10 ms paint, 20 ms in all.
  stats.beginTiming(animate);
  clock.Advance(5ms);
  stats.endTiming(animate);
  stats.beginTiming(paintTimer);
  clock.Advance(10ms);
  stats.endTiming(paintTimer);
  // These 5 ms belong to no timer. They make the frame 20 ms long and become its white remainder.
  clock.Advance(5ms);
  stats.setVisible(true);
  EXPECT_TRUE(stats.onAnimate());
  // Frame 1: a 100 ms paint, far above the panel.
  stats.beginTiming(paintTimer);
  clock.Advance(100ms);
  stats.endTiming(paintTimer);
  // Closes frame 1 and opens slot 2, which is still running and so is not drawn.
  stats.onAnimate();

  const Panel panel = paint(stats);
  // The panel is 192 × 160 at the top right: left 198, bottom 170. The oldest slot comes first
  // (slot 3, the one after the open slot 2), so slots 0 and 1 are columns 61 and 62.
  ASSERT_EQ(panel.bars.size(), 4u) << "frame 1's white remainder has no length";
  // Columns are 3 units wide and begin 3 units inside the panel's left edge. With 64 slots and
  // slot 3 in column 0, slot 0 falls in column 64 - 3 = 61, at x = 384.
  const float x0 = 201 + 3 * 61;
  EXPECT_EQ(panel.bars[0].x, x0);
  EXPECT_EQ(panel.bars[0].bottom, 170);
  // One millisecond is 2 units high. The 5 ms end at 170 - 10 = 160, the 10 ms of paint at 160 -
  // 20 = 140, and the 5 ms left over at 130, so the stack shows the full 20 ms.
  EXPECT_EQ(panel.bars[0].top, 160);
  EXPECT_EQ(panel.bars[0].color, SkColor(0xFF00FF00));
  EXPECT_EQ(panel.bars[1].top, 140);
  EXPECT_EQ(panel.bars[1].bottom, 160);
  EXPECT_EQ(panel.bars[2].top, 130) << "the rest of the frame in white";
  EXPECT_EQ(panel.bars[2].color, SK_ColorWHITE);
  EXPECT_EQ(panel.bars[3].x, x0 + 3);
  // Uncut, 100 ms would be 200 units and reach y = -30, far above the panel.
  EXPECT_EQ(panel.bars[3].top, 70) << "cut at 70";
  EXPECT_EQ(panel.bars[3].color, SkColor(0xFF0000FF));
  ASSERT_EQ(panel.texts.size(), 3u);
  // Averages run over the two finished frames only: (20 + 100) / 2 = 60, animate (5 + 0) / 2 = 2.5
  // and paint (10 + 100) / 2 = 55. A frame in which a timer never ran counts as 0 for it, while
  // empty slots don't count.
  EXPECT_EQ(panel.texts[0].first, glyphs("60.000 ms -> 60.000 ms"));
  EXPECT_EQ(panel.texts[1].first, glyphs("Animate: 2.500 ms"));
  EXPECT_EQ(panel.texts[2].first, glyphs("Paint: 55.000 ms"));

  stats.resetMeasurements();
  EXPECT_EQ(paint(stats).texts[0].first, glyphs("0.000 ms -> 0.000 ms"));
}

TEST(StatsLayerTest, ThePictureShowsThePanelInTheTopRightCorner) {
  rtc::VirtualClock clock;
  StatsLayer stats;
  const int paintTimer = stats.addTimer("Paint", 0xFF3399FF);
  // Opens the first frame; without it the first timing would be ignored.
  stats.onAnimate();
  // Enough frames to fill the 64 columns. The longest lasts 22 ms, so the bars rise at most 44
  // units, to y = 126, and leave the pixel checked at y = 70 to the background.
  for (int frame = 0; frame < 64; ++frame) {
    stats.beginTiming(paintTimer);
    clock.Advance(std::chrono::milliseconds(2 + frame % 12));
    stats.endTiming(paintTimer);
    clock.Advance(std::chrono::milliseconds(4 + frame % 7));
    stats.onAnimate();
  }
  auto surface = SkSurface::MakeRasterN32Premul(400, 200);
  surface->getCanvas()->clear(0xFF808080);
  stats.onPaint(surface->getCanvas());
  SkPixmap pixels;
  ASSERT_TRUE(surface->peekPixels(&pixels));
  EXPECT_EQ(pixels.getColor(100, 100), 0xFF808080) << "left of the panel";
  EXPECT_EQ(pixels.getColor(300, 70), SK_ColorBLACK) << "the panel's background";
  // The outline is a hairline on the panel's left edge.
  EXPECT_TRUE(pixels.getColor(197, 100) == SK_ColorRED || pixels.getColor(198, 100) == SK_ColorRED)
      << "its red outline";
  if (const char* dir = std::getenv("VELACORD_PICTURES")) {
    auto png = surface->makeImageSnapshot()->encodeToData(SkEncodedImageFormat::kPNG, 100);
    std::ofstream(std::string(dir) + "/stats_panel.png", std::ios::binary)
        .write(static_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
}

}  // namespace
