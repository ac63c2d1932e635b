/*
 * Checks snapping, visibility, the box that follows the drawn area, and the painted lattice. A new
 * grid is hidden, and show() turns on both snapping and drawing, so the tests call it before
 * expecting either. Drawing goes to small raster surfaces, where a count of model changes or the
 * pixels themselves tell what happened.
 */
#include "rezizodivi/view/grid_manager.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/svg/sk_svg_shape.h"

namespace {

// Counts the document's changes, which every update of "gridBox" makes.
class CountingGrid : public GridManager {
 public:
  void onModelChanged() override { ++changes; }
  int changes = 0;
};

TEST(GridManagerTest, SnapsToTenUnitsOnlyWhileShownWithHalvesAwayFromZero) {
  GridManager grid;
  SkPoint p{13.7f, -4.2f};
  grid.maySnapGrid(p);
  EXPECT_EQ(p, (SkPoint{13.7f, -4.2f}));
  grid.show();
  grid.maySnapGrid(p);
  EXPECT_EQ(p, (SkPoint{10, 0}));
  // 25 becoming 30 rules out rounding halves to even, which would give 20; -15 becoming -20 rules
  // out rounding halves upwards.
  const std::pair<float, float> cases[] = {{15, 20}, {-15, -20}, {25, 30}, {14.99f, 10}, {-4.99f, 0}, {0, 0}};
  for (const auto& [in, out] : cases) {
    SkPoint q{in, in};
    grid.maySnapGrid(q);
    EXPECT_EQ(q, (SkPoint{out, out})) << in;
  }
}

TEST(GridManagerTest, ShowAndHideSwitchTheLayerAndAskForOneRepaint) {
  GridManager grid;
  // A reference to the live attribute, so the checks below see each switch without fetching it
  // again.
  const auto& display = grid.gridLayer()->presentationAttributes().fDisplay;
  EXPECT_TRUE(display.isValue() && *display == SkSVGDisplay::kNone);
  EXPECT_FALSE(grid.visible());
  grid.show();
  EXPECT_TRUE(*display == SkSVGDisplay::kInline);
  grid.hide();
  EXPECT_TRUE(*display == SkSVGDisplay::kNone);
  EXPECT_FALSE(grid.painted());
  // The changes made by show and hide merge into a single request, which taking it clears.
  EXPECT_TRUE(grid.takeRepaint());
  EXPECT_FALSE(grid.takeRepaint());
}

TEST(GridManagerTest, TheBoxFollowsTheAreaOncePerChangeAndNotWhileHidden) {
  CountingGrid grid;
  auto surface = SkSurface::MakeRasterN32Premul(50, 50);
  grid.draw(surface->getCanvas(), SkRect::MakeLTRB(1, 2, 30, 40));
  EXPECT_EQ(grid.changes, 0);
  grid.show();
  grid.draw(surface->getCanvas(), SkRect::MakeLTRB(1, 2, 30, 40));
  grid.draw(surface->getCanvas(), SkRect::MakeLTRB(1, 2, 30, 40));
  EXPECT_EQ(grid.changes, 1);
  auto* box = static_cast<SkSVGRect*>(grid.gridBox().get());
  EXPECT_EQ(box->x().value(), 1);
  EXPECT_EQ(box->y().value(), 2);
  // The box stores sizes, not edges: 30 - 1 = 29 and 40 - 2 = 38. Moving only the bottom edge to
  // 41 gives 39 and one more change.
  EXPECT_EQ(box->width().value(), 29);
  EXPECT_EQ(box->height().value(), 38);
  grid.draw(surface->getCanvas(), SkRect::MakeLTRB(1, 2, 30, 41));
  EXPECT_EQ(grid.changes, 2);
  EXPECT_EQ(box->height().value(), 39);
}

TEST(GridManagerTest, TheLatticeHasMinorLinesEveryTenPixelsAndMajorOnesEveryTile) {
  GridManager grid;
  sk_sp<SkImage> tile = grid.generateLattice();
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->width(), 100);

  // Drawn: a major line at every multiple of 100, minor ones between, nothing elsewhere.
  grid.show();
  auto surface = SkSurface::MakeRasterN32Premul(250, 120);
  // Opaque white makes the blends easy to work out: black at 0.2 leaves 255 x 0.8 = 204, and at
  // 0.5 leaves 127.5, hence the tolerance for rounding.
  surface->getCanvas()->clear(0xFFFFFFFF);
  grid.draw(surface->getCanvas(), SkRect::MakeLTRB(0, 0, 250, 120));
  SkPixmap pixels;
  ASSERT_TRUE(surface->peekPixels(&pixels));
  auto grey = [&](int x, int y) { return int(SkColorGetR(pixels.getColor(x, y))); };
  EXPECT_EQ(grey(5, 55), 255);
  EXPECT_NEAR(grey(10, 55), 204, 2);   // minor: black at 0.2
  EXPECT_NEAR(grey(0, 55), 128, 2);    // major: black at 0.5
  EXPECT_NEAR(grey(100, 55), 128, 2);  // the next tile's major line
  EXPECT_NEAR(grey(150, 55), 204, 2);
  EXPECT_NEAR(grey(55, 100), 128, 2);
  EXPECT_EQ(grey(155, 105), 255);
}

}  // namespace
