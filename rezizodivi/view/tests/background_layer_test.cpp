// The background layer: its colour, the pattern box of the master and of a participant, the
// cached picture, the grid above it and the export without grid.
#include "rezizodivi/view/background_layer.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/view/grid_manager.h"

namespace {

using Json = SVGModel::Json;

constexpr char kBackground[] = R"(<svg id="/bg" background-color="#EDEFF2"/>)";

// "/rc/defs/dots": a 10 × 10 tile with a black 2 × 2 square in its corner, on no background.
class Resources : public SVGModel {
 public:
  Resources() {
    static const char kText[] =
        R"(<svg id="/rc"><defs id="/rc/defs">)"
        R"(<pattern id="/rc/defs/dots" x="0" y="0" width="10" height="10" patternUnits="userSpaceOnUse">)"
        R"(<rect id="/rc/defs/dots/dot" x="0" y="0" width="2" height="2" fill="#000000"/></pattern>)"
        R"(</defs></svg>)";
    makeDOM(kText, sizeof(kText) - 1, nullptr, nullptr);
  }
};

class RecordingSignal : public Signal {
 public:
  void sendFullVolume(sk_sp<SkSVGNode>& e) override { calls.push_back(std::string("FULL ") + e->getId().c_str()); }
  void sendDelete(sk_sp<SkSVGNode>& e) override { calls.push_back(std::string("DELETE ") + e->getId().c_str()); }
  std::vector<std::string> calls;
};

class BackgroundLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    auto* room = Singleton<RezizodiviRoom>::instance();
    room->userId = "u1";
    room->masterId = "u1";
    ASSERT_TRUE(layer_.setSVG("background", kBackground, sizeof(kBackground) - 1));
  }
  void TearDown() override { Singleton<RezizodiviRoom>::replace(nullptr); }

  // Runs animation steps until none asks for a repaint; false when that takes more than three.
  bool settle() {
    for (int i = 0; i < 4; ++i)
      if (!layer_.animate()) return i > 0;
    return false;
  }

  SkColor pixelAfterDraw(int x, int y, const SkMatrix& view = SkMatrix::I()) {
    layer_.draw(surface_->getCanvas(), view, SkRect::MakeWH(100, 100));
    SkPixmap pixels;
    EXPECT_TRUE(surface_->peekPixels(&pixels));
    return pixels.getColor(x, y);
  }

  std::shared_ptr<RecordingSignal> signal_ = std::make_shared<RecordingSignal>();
  BackgroundLayer layer_{sk_app::Window::kRaster_BackendType, signal_, std::make_shared<Resources>()};
  sk_sp<SkSurface> surface_ = SkSurface::MakeRasterN32Premul(100, 100);
};

TEST_F(BackgroundLayerTest, TheRootsColourFillsEveryFrameWithoutAPattern) {
  EXPECT_EQ(layer_.backgroundColor(), 0xFFEDEFF2);
  const auto warnings = svgtest::messages('W');
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back(), "<BackgroundLayer>: background color ARGB:#FFEDEFF2");
  settle();
  EXPECT_EQ(pixelAfterDraw(50, 50), 0xFFEDEFF2);

  // A document that does not build keeps the old one and its colour.
  EXPECT_FALSE(layer_.setSVG("broken", "<svg id=", 8));
  EXPECT_EQ(layer_.backgroundColor(), 0xFFEDEFF2);
  EXPECT_EQ(layer_.name(), "/bg");
  EXPECT_EQ(svgtest::messages('E').back(), "<BackgroundLayer>: load svg failed!!! do something now!!!");
}

TEST_F(BackgroundLayerTest, ThePatternBoxIsSentByTheMasterOnlyAndFillsTheView) {
  layer_.show("/rc/defs/dots");
  ASSERT_NE(layer_.box(), nullptr);
  EXPECT_EQ(layer_.box()->getId(), SkString("/bg/box"));
  EXPECT_EQ(signal_->calls, std::vector<std::string>{"FULL /bg/box"});
  EXPECT_TRUE(layer_.animate());
  // The box is fitted to the visible page area: a view that zooms by 2 shows the page's
  // (0, 0)-(50, 50), the dots 20 px apart and 4 px wide.
  const SkMatrix zoom = SkMatrix::Scale(2, 2);
  EXPECT_EQ(pixelAfterDraw(1, 1, zoom), SK_ColorBLACK);
  SkPixmap pixels;
  ASSERT_TRUE(surface_->peekPixels(&pixels));
  EXPECT_EQ(pixels.getColor(21, 41), SK_ColorBLACK);
  EXPECT_EQ(pixels.getColor(5, 5), SK_ColorTRANSPARENT) << "the pattern replaces the background colour";
  EXPECT_EQ(pixels.getColor(99, 99), SK_ColorTRANSPARENT) << "the box covers the whole view";
  EXPECT_EQ(pixels.getColor(81, 81), SK_ColorBLACK);

  layer_.hide();
  EXPECT_EQ(signal_->calls, (std::vector<std::string>{"FULL /bg/box", "DELETE /bg/box"}));
  EXPECT_EQ(layer_.box(), nullptr);
  EXPECT_EQ(layer_.findElementById("/bg/box"), nullptr);

  // A participant makes the box without sending; hide without a box sends nothing.
  Singleton<RezizodiviRoom>::instance()->masterId = "boss";
  layer_.hide();
  layer_.show("/rc/defs/dots");
  EXPECT_NE(layer_.box(), nullptr);
  layer_.hide();
  EXPECT_EQ(signal_->calls.size(), 2u);
}

TEST_F(BackgroundLayerTest, EqualFramesReuseTheCachedPictureUntilSomethingChanges) {
  layer_.show("/rc/defs/dots");
  ASSERT_TRUE(settle());
  auto boxX = [&] { return static_cast<const SkSVGRect*>(layer_.box().get())->x().value(); };
  pixelAfterDraw(0, 0);
  EXPECT_EQ(boxX(), -1) << "the local clip bounds, outset by one for anti-aliasing";
  // A panned frame without an animation step copies the cached picture: the box is not
  // refitted, the picture shows the unpanned dots.
  const SkMatrix pan = SkMatrix::Translate(5, 5);
  EXPECT_EQ(pixelAfterDraw(1, 1, pan), SK_ColorBLACK) << "the cached picture";
  EXPECT_EQ(boxX(), -1);
  EXPECT_FALSE(layer_.animate());
  // Once the viewer drops the cache the pan refits the box once.
  layer_.forceRedraw();
  EXPECT_EQ(pixelAfterDraw(4, 4, pan), SK_ColorTRANSPARENT) << "rendered again with the pan";
  EXPECT_EQ(boxX(), -6);
  layer_.forceRedraw();
  pixelAfterDraw(0, 0, pan);
  EXPECT_EQ(boxX(), -6);

  // The grid shown on top: one repaint, then its line at page x 95 (pixel 100 is outside).
  layer_.gridManager()->show();
  EXPECT_TRUE(layer_.animate());
  EXPECT_FALSE(layer_.animate());
  EXPECT_NE(pixelAfterDraw(50, 50, pan), SK_ColorTRANSPARENT) << "a grid line crosses page (45, 45)";
}

TEST_F(BackgroundLayerTest, ExportDrawsNeitherCacheNorGrid) {
  layer_.gridManager()->show();
  auto exported = SkSurface::MakeRasterN32Premul(100, 100);
  layer_.directDraw(exported->getCanvas());
  SkPixmap pixels;
  ASSERT_TRUE(exported->peekPixels(&pixels));
  for (int x : {0, 10, 50, 99}) EXPECT_EQ(pixels.getColor(x, 50), 0xFFEDEFF2) << x;
  EXPECT_NE(pixelAfterDraw(50, 50), 0xFFEDEFF2) << "the viewer's frame has the grid line at 50";
}

TEST_F(BackgroundLayerTest, RemoteOperationsReachTheBackgroundDocument) {
  const std::string box = R"~(<rect id="/bg/box" x="0" y="0" width="100%" height="100%" fill="url(#/rc/defs/dots)"/>)~";
  SkDOM xml;
  ASSERT_TRUE(xml.build(box.data(), box.size()));
  settle();
  ASSERT_TRUE(layer_.remoteUpdateElement(xml, xml.getRootNode(), UpdateMode::Full));
  EXPECT_NE(layer_.box(), nullptr);
  EXPECT_TRUE(layer_.animate()) << "marked out of date";
  layer_.remoteRequestElement("/bg/box");
  EXPECT_EQ(signal_->calls, std::vector<std::string>{"FULL /bg/box"});
  layer_.remoteDeleteElement("/bg/box");
  EXPECT_EQ(layer_.box(), nullptr);
  layer_.remoteRequestElement("/bg/box");
  EXPECT_EQ(signal_->calls.size(), 1u);
  EXPECT_EQ(svgtest::messages('E').back(), "<BackgroundLayer>: remote request element id:/bg/box, but not found");
}

}  // namespace
