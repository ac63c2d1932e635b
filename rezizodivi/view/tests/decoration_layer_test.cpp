// The decoration layer: when it asks for a repaint, and its cached picture of the prompts and
// selection boxes.
#include "rezizodivi/view/decoration_layer.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/view/prompt_manager.h"
#include "rezizodivi/view/selector_manager.h"
#include "rezizodivi/view/tests/overlay_page.h"

namespace {

using namespace std::chrono_literals;
using Json = SVGModel::Json;

// Steps and draws the layer by hand on raster surfaces, with virtual time, so a prompt can expire
// without waiting.
class DecorationLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
  // The animation steps until one asks for nothing, as a list of their answers.
  std::vector<bool> steps(int n) {
    std::vector<bool> out;
    for (int i = 0; i < n; ++i) out.push_back(layer_->animate());
    return out;
  }
  // Alpha of one pixel after a draw onto a fresh surface.
  unsigned alphaAt(int x, int y) {
    // A new surface starts fully transparent, so alpha 0 means the layer painted nothing at that
    // pixel.
    auto surface = SkSurface::MakeRasterN32Premul(300, 200);
    layer_->draw(surface->getCanvas(), SkMatrix::I(), SkRect::MakeWH(300, 200));
    SkPixmap pixels;
    EXPECT_TRUE(surface->peekPixels(&pixels));
    return SkColorGetA(pixels.getColor(x, y));
  }

  // Declared before the layer, so virtual time is in place when the layer is built and until it is
  // destroyed.
  rtc::VirtualClock clock_;
  overlaytest::Page page_;
  std::unique_ptr<DecorationLayer> layer_ = std::make_unique<DecorationLayer>(sk_app::Window::kRaster_BackendType);
};

TEST_F(DecorationLayerTest, ARepaintIsAskedExactlyOnceAfterEachChange) {
  EXPECT_EQ(steps(3), (std::vector<bool>{true, true, false})) << "both overlays start unpainted";
  sk_sp<SkSVGNode> rect =
      page_.add("rect", Json{{"id", "/0/1_1@u1@Alice"}, {"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}, {"fill", "red"}});
  page_.draw();
  auto box = layer_->selectorManager()->requestSelector(rect);
  EXPECT_EQ(steps(3), (std::vector<bool>{true, false, false})) << "a selection change";
  layer_->promptManager()->requestPrompt(rect);
  EXPECT_EQ(steps(1), (std::vector<bool>{true})) << "a new prompt";
  EXPECT_FALSE(layer_->animate());
  // 3000 ms is a prompt's whole life, so the next step finds it expired and asks for the repaint
  // that removes it.
  clock_.RunFor(3000ms);
  EXPECT_EQ(steps(2), (std::vector<bool>{true, false})) << "the prompt expired";

  // Clearing first ensures that the message found below comes from the destructor.
  svgtest::clearCapturedLines();
  layer_.reset();
  const auto info = svgtest::messages('I');
  EXPECT_NE(std::find(info.begin(), info.end(), "<DecorationLayer>: dispose decoration layer."), info.end());
}

TEST_F(DecorationLayerTest, TheCachedPictureIsRedrawnOnlyAfterAChange) {
  sk_sp<SkSVGNode> rect =
      page_.add("rect", Json{{"id", "/0/1_1@u1@Alice"}, {"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}, {"fill", "red"}});
  page_.draw();
  // Uses up the two initial repaints, so the true answer further down can only come from the
  // selection.
  steps(3);
  // The rectangle covers x 10 to 110 and y 20 to 70. A box 4 units outside has its left edge at 10
  // - 4 = 6, and y 40 lies well between its corners.
  EXPECT_EQ(alphaAt(6, 40), 0u) << "nothing selected yet";
  auto box = layer_->selectorManager()->requestSelector(rect);
  layer_->selectorManager()->reshape();
  EXPECT_EQ(alphaAt(6, 40), 0u) << "the old picture until the animation step";
  EXPECT_TRUE(layer_->animate());
  const unsigned drawn = alphaAt(6, 40);
  EXPECT_GT(drawn, 0u) << "the box's left edge, 4 units outside the rectangle";
  layer_->selectorManager()->releaseSelector(rect);
  EXPECT_EQ(alphaAt(6, 40), drawn) << "cached";
  // Drops the cached picture without an animation step, so the very next draw shows the release.
  layer_->forceRedraw();
  EXPECT_EQ(alphaAt(6, 40), 0u);
}

}  // namespace
