/*
 * Tests raster surfaces and the canvas state kept with them. The factories must return null for
 * layouts they can't serve, and snapshots must keep their pixels while the surface is drawn on,
 * even after it is gone. Clip bounds are followed through translation, scale and nested saves on a
 * canvas that draws nothing.
 */
#include "platform/gfx/raster/sk_surface.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_font_mgr.h"

namespace {

TEST(SkSurfaceTest, FactoriesRefuseBadLayouts) {
  EXPECT_FALSE(SkSurface::MakeRasterN32Premul(0, 10));
  EXPECT_FALSE(SkSurface::MakeRasterN32Premul(-1, 10));
  EXPECT_FALSE(SkSurface::MakeRasterN32Premul(40000, 1));
  EXPECT_FALSE(SkSurface::MakeRaster(SkImageInfo::MakeA8(4, 4)));
  uint32_t px[4];
  EXPECT_FALSE(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(2, 2), nullptr, 8));
  // Two 4-byte pixels need 8 bytes a row, so 4 is refused and the same buffer with 8 is accepted.
  EXPECT_FALSE(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(2, 2), px, 4)) << "rows too short";
  EXPECT_TRUE(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(2, 2), px, 8));
  // Four rows of 16 bytes need 64 bytes, and the data holds 10.
  EXPECT_FALSE(SkImage::MakeRasterData(SkImageInfo::MakeN32Premul(4, 4), SkData::MakeUninitialized(10), 16));
  EXPECT_TRUE(SkFontMgr::RefDefault());
  EXPECT_TRUE(skresources::DataURIResourceProviderProxy::Make(nullptr));
}

TEST(SkSurfaceTest, SnapshotsAreCopiesAndSurfacesNest) {
  auto s = SkSurface::MakeRasterN32Premul(4, 4);
  s->getCanvas()->clear(SK_ColorRED);
  auto snap = s->makeImageSnapshot();
  s->getCanvas()->clear(SK_ColorBLUE);
  SkPixmap pm;
  ASSERT_TRUE(snap->peekPixels(&pm));
  EXPECT_EQ(pm.getColor(0, 0), SK_ColorRED);
  uint32_t rgba[16];
  ASSERT_TRUE(s->readPixels(SkImageInfo::Make(4, 4, kRGBA_8888_SkColorType, kPremul_SkAlphaType), rgba, 16, 0, 0));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(rgba)[2], 0xFF) << "blue third in RGBA";
  // Four columns read from x = 1 would end at column 4, while the last one is 3.
  EXPECT_FALSE(s->readPixels(SkImageInfo::MakeN32Premul(4, 4), rgba, 16, 1, 0)) << "beyond the surface";

  SkCanvas* c = s->getCanvas();
  EXPECT_EQ(c->getBaseLayerSize(), SkISize::Make(4, 4));
  auto child = c->makeSurface(SkImageInfo::MakeN32Premul(2, 2));
  ASSERT_TRUE(child);
  child->getCanvas()->clear(SK_ColorGREEN);
  // The 2 x 2 child lands on pixels 1 to 2 both ways, so (0, 0) keeps the blue of the parent.
  child->draw(c, 1, 1);
  SkPixmap now;
  s->peekPixels(&now);
  EXPECT_EQ(now.getColor(1, 1), SK_ColorGREEN);
  EXPECT_EQ(now.getColor(0, 0), SK_ColorBLUE);
}

TEST(SkSurfaceTest, ASnapshotNoOneHoldsIsWrittenOverByTheNext) {
  auto s = SkSurface::MakeRasterN32Premul(4, 4);
  s->getCanvas()->clear(SK_ColorRED);
  const void* block = nullptr;
  {
    // The inner scope matters: it drops the only reference before the next snapshot is made. Just
    // the address is kept, for comparison.
    auto first = s->makeImageSnapshot();
    SkPixmap pm;
    ASSERT_TRUE(first->peekPixels(&pm));
    block = pm.addr();
  }
  s->getCanvas()->clear(SK_ColorBLUE);
  auto second = s->makeImageSnapshot();
  SkPixmap pm;
  ASSERT_TRUE(second->peekPixels(&pm));
  EXPECT_EQ(pm.addr(), block) << "the dropped snapshot's block serves again";
  EXPECT_EQ(pm.getColor(3, 3), SK_ColorBLUE);
  // Held, it keeps its pixels: the next snapshot takes a block of its own.
  s->getCanvas()->clear(SK_ColorGREEN);
  auto third = s->makeImageSnapshot();
  SkPixmap now;
  ASSERT_TRUE(third->peekPixels(&now));
  EXPECT_NE(now.addr(), block);
  EXPECT_EQ(now.getColor(0, 0), SK_ColorGREEN);
  ASSERT_TRUE(second->peekPixels(&pm));
  EXPECT_EQ(pm.getColor(0, 0), SK_ColorBLUE);
  // A snapshot outlives its surface.
  s.reset();
  EXPECT_EQ(third->imageInfo().width(), 4);
  ASSERT_TRUE(third->peekPixels(&now));
  EXPECT_EQ(now.getColor(1, 2), SK_ColorGREEN);
}

TEST(SkSurfaceTest, ClipBoundsAndSaveCounts) {
  SkNoDrawCanvas c(100, 50);
  EXPECT_EQ(c.getSaveCount(), 1);
  EXPECT_EQ(c.getDeviceClipBounds(), SkIRect::MakeWH(100, 50));
  // save() returns the count from before the push, the value to hand to restoreToCount() later.
  int n = c.save();
  EXPECT_EQ(n, 1);
  c.translate(10, 0);
  c.scale(2, 2);
  c.clipRect({0, 0, 20, 10});
  // x runs from 0 * 2 + 10 = 10 to 20 * 2 + 10 = 50, and y from 0 to 20.
  EXPECT_EQ(c.getDeviceClipBounds(), SkIRect::MakeLTRB(10, 0, 50, 20));
  SkRect local = c.getLocalClipBounds();
  // At scale 2 a device pixel is half a unit: (10 - 1 - 10) / 2 = -0.5, and on the right (50 + 1 -
  // 10) / 2 = 20.5.
  EXPECT_FLOAT_EQ(local.fLeft, -0.5f);  // outset by a device pixel
  EXPECT_FLOAT_EQ(local.fRight, 20.5f);
  c.saveLayer(nullptr, nullptr);
  // In device space this starts at (210, 200), clear of the clip above, so the intersection is
  // empty.
  c.clipRect({100, 100, 200, 200});
  EXPECT_TRUE(c.isClipEmpty());
  EXPECT_TRUE(c.getLocalClipBounds().isEmpty());
  c.restoreToCount(1);
  EXPECT_EQ(c.getSaveCount(), 1);
  EXPECT_TRUE(c.getTotalMatrix().isIdentity());
  c.restore();  // the bottom level stays
  EXPECT_EQ(c.getSaveCount(), 1);
}

}  // namespace
