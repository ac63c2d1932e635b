// The shared resource page shipped beside the library: it parses, holds every definition the
// view names, each cursor shape draws at its hot spot, and each background fills its tile.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"

namespace {

// If the file can't be opened, nothing is inserted and the result is an empty string, which
// SetUp's first assertion turns into a failure.
std::string resourceText() {
  std::ifstream in(std::string(VELACORD_RESOURCE_DIR) + "/resource.xml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ResourcePageTest : public ::testing::Test {
 protected:
  // The layers under test share this one parsed model, so a fatal failure here skips the test body
  // instead of letting it draw from an empty page. The room is reached through a singleton that
  // outlives the fixture, so TearDown swaps it out and the user id doesn't leak into later tests.
  void SetUp() override {
    const std::string text = resourceText();
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(resources_->makeDOM(text.data(), text.size(), nullptr, nullptr));
    Singleton<RezizodiviRoom>::instance()->userId = "u1";
  }
  void TearDown() override { Singleton<RezizodiviRoom>::replace(nullptr); }
  std::shared_ptr<SVGModel> resources_ = std::make_shared<SVGModel>();
  std::shared_ptr<Signal> signal_ = std::make_shared<Signal>();
};

// Bare names, which become ids once "/rc/defs/" is put in front. The order also gives each shape
// its column in the drawing test, and the count sets the surface width: 14 names at 40 units make
// 560.
const char* const kCursors[] = {"select", "select-highlight", "eraser", "eraser-highlight", "text", "pen", "brush",
                                "shape", "laser", "panning", "resize-EW", "resize-NS", "resize-NESW", "resize-NWSE"};
const char* const kBackgrounds[] = {"dots", "lines", "squares", "dark"};

TEST_F(ResourcePageTest, EveryNamedDefinitionIsThere) {
  EXPECT_EQ(resources_->name(), "/rc");
  EXPECT_NE(resources_->findElementById("/rc/defs/arrowStyle"), nullptr);
  for (const char* shape : kCursors)
    EXPECT_NE(resources_->findElementById((std::string("/rc/defs/") + shape).c_str()), nullptr) << shape;
  for (const char* pattern : kBackgrounds)
    EXPECT_NE(resources_->findElementById((std::string("/rc/defs/") + pattern).c_str()), nullptr) << pattern;
}

TEST_F(ResourcePageTest, EachCursorDrawsAtItsHotSpot) {
  static const char kCursorPage[] = R"(<svg id="/cursor" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";
  // One row of cursors, 40 units apart, for looking at.
  auto sheet = SkSurface::MakeRasterN32Premul(40 * int(std::size(kCursors)), 40);
  sheet->getCanvas()->clear(0xFFEDEFF2);
  int column = 0;
  for (const char* shape : kCursors) {
    CursorLayer cursors(sk_app::Window::kRaster_BackendType, signal_, resources_);
    // The array's size includes the closing NUL, which isn't part of the XML, hence the minus 1.
    ASSERT_TRUE(cursors.setSVG("/cursor", kCursorPage, sizeof kCursorPage - 1));
    cursors.show(shape);
    // The pointer goes to the middle of the shape's own cell: column 2 gives x = 100, inside the
    // cell from 80 to 120.
    cursors.onMouseMotion(40 * column + 20, 20);
    cursors.animate();
    // A separate surface that is never cleared to a colour, so an alpha above 0 marks a pixel the
    // cursor drew. The sheet can't serve for counting because its background is opaque.
    auto surface = SkSurface::MakeRasterN32Premul(40 * int(std::size(kCursors)), 40);
    cursors.draw(surface->getCanvas(), SkMatrix::I(), 1.0f);
    SkPixmap pixels;
    ASSERT_TRUE(surface->peekPixels(&pixels));
    int drawn = 0, nearHotSpot = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < pixels.width(); ++x)
        if (SkColorGetA(pixels.getColor(x, y)) > 0) {
          ++drawn;
          // The scan covers the full width, so a pixel that strays into a neighbouring cell raises
          // drawn but not nearHotSpot, and the equality below fails. For column 0, x may run from
          // 0 to 40.
          if (std::abs(x - (40 * column + 20)) <= 20 && std::abs(y - 20) <= 20) ++nearHotSpot;
        }
    EXPECT_GT(drawn, 20) << shape;
    EXPECT_EQ(nearHotSpot, drawn) << shape << " stays within 20 units of its hot spot";
    cursors.draw(sheet->getCanvas(), SkMatrix::I(), 1.0f);
    ++column;
  }
  // The picture is written only when the variable names a directory; the assertions above don't
  // depend on it.
  if (const char* dir = std::getenv("VELACORD_PICTURES")) {
    auto png = sheet->makeImageSnapshot()->encodeToData(SkEncodedImageFormat::kPNG, 100);
    std::ofstream(std::string(dir) + "/resource_cursors.png", std::ios::binary)
        .write(static_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
}

TEST_F(ResourcePageTest, EachBackgroundCoversTheViewOpaquely) {
  static const char kBackground[] = R"(<svg id="/bg" background-color="#EDEFF2"/>)";
  for (const char* pattern : kBackgrounds) {
    BackgroundLayer background(sk_app::Window::kRaster_BackendType, signal_, resources_);
    ASSERT_TRUE(background.setSVG("/bg", kBackground, sizeof kBackground - 1));
    // This layer is given the full id, while the cursor layer above takes the bare name.
    background.show((std::string("/rc/defs/") + pattern).c_str());
    background.animate();
    auto surface = SkSurface::MakeRasterN32Premul(96, 64);
    background.draw(surface->getCanvas(), SkMatrix::I(), SkRect::MakeWH(96, 64));
    SkPixmap pixels;
    ASSERT_TRUE(surface->peekPixels(&pixels));
    // A step of 7 samples 14 columns by 10 rows. The assertion is fatal, so a pattern with a gap
    // reports its first see-through point and not up to 140 of them.
    for (int y = 0; y < 64; y += 7)
      for (int x = 0; x < 96; x += 7) ASSERT_EQ(SkColorGetA(pixels.getColor(x, y)), 0xFFu) << pattern << " " << x << "," << y;
  }
}

}  // namespace
