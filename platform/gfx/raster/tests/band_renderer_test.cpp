/*
 * Checks that gfx::BandRenderer, which splits an area into horizontal bands drawn on several
 * threads, gives the picture that one canvas would. The main test draws scene() both ways under
 * each matrix from views() and compares the bytes with differences(). The others record the bands
 * handed to the callback, throw from one of them, offer surfaces that are refused, and mix band
 * drawing with the surface's own canvas and snapshots. Callbacks run concurrently, so what they
 * share is locked or atomic, or else only read.
 */
#include "platform/gfx/raster/band_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "platform/gfx/text/sk_text_blob.h"

namespace {

constexpr int kWidth = 300, kHeight = 200;

SkPaint paintOf(SkColor color, SkPaint::Style style = SkPaint::kFill_Style, float width = 0) {
  SkPaint p;
  p.setAntiAlias(true);
  p.setColor(color);
  p.setStyle(style);
  p.setStrokeWidth(width);
  return p;
}

// A gradient image of 16 by 16.
sk_sp<SkImage> gradient() {
  // Red grows with x and green with y in steps of 16, so a misplaced or shifted sample changes the
  // colour: (15, 15) is 0xFFF0F040. Alpha is full, so the premultiplied and plain values are the
  // same. A row is 16 * 4 = 64 bytes.
  std::vector<uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      px[size_t(y * 16 + x)] = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40;
  return SkImage::MakeRasterCopy(SkPixmap(SkImageInfo::MakeN32Premul(16, 16), px.data(), 64));
}

// A board's mix: thousands of short opaque strokes of one pen (held back and stroked as one
// path), translucent and thick strokes, fills, a curve, an anti-aliased clip, a layer, text and
// a scaled image, all under `view`.
void scene(SkCanvas* c, const SkMatrix& view, const sk_sp<SkImage>& image) {
  // The clear comes before the view and covers the whole clip. The view is not undone at the end,
  // so a canvas that drew a scene keeps that matrix.
  c->clear(SK_ColorTRANSPARENT);
  c->concat(view);
  const SkPaint pen = [] {
    SkPaint p = paintOf(0xFF1F6FEB, SkPaint::kStroke_Style, 2);
    p.setStrokeCap(SkPaint::kRound_Cap);
    p.setStrokeJoin(SkPaint::kRound_Join);
    return p;
  }();
  // Fifty columns by fifty rows fill the page: x starts run from 4 to 293.1 and y from 3 to 194.1.
  // Each stroke spans 5 and its round caps add 1 at both ends, so neighbours 5.9 apart overlap;
  // with one opaque colour that does not show, whether they are stroked singly or together.
  for (int i = 0; i < 2500; ++i) {
    const float x = 4 + float(i % 50) * 5.9f, y = 3 + float(i / 50) * 3.9f;
    SkPath stroke;
    stroke.moveTo(x, y);
    stroke.cubicTo(x + 1, y + 1.2f, x + 2, y + 1.2f, x + 5, y);
    c->drawPath(stroke, pen);
  }
  c->drawCircle(150, 100, 40, paintOf(0x8034A853));
  c->drawRect({20, 120, 110, 170}, paintOf(0xFFFBBC04));
  c->drawRect({20, 120, 110, 170}, paintOf(0xFF1A73E8, SkPaint::kStroke_Style, 3));
  c->drawLine(0, 199, 299, 1, paintOf(0xA0D93025, SkPaint::kStroke_Style, 7));
  // Width 0 is a hairline, one device pixel wide under any view.
  c->drawLine(10, 10, 290, 190, paintOf(0xFF000000, SkPaint::kStroke_Style, 0));
  c->save();
  c->clipPath(SkPath::Circle(230, 60, 35), true);
  c->drawPaint(paintOf(0xFFEA4335));
  c->restore();
  c->saveLayerAlphaf(nullptr, 0.5f);
  c->drawOval({180, 110, 290, 190}, paintOf(0xFF9334E6));
  c->restore();
  const SkFont font(SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()), 17);
  c->drawString("Bands of one board", 30, 95, font, paintOf(0xFF202124));
  c->drawImageRect(image, SkRect::MakeXYWH(120, 140, 70, 50),
                   SkSamplingOptions(SkFilterMode::kLinear));
}

// Views of the same page: none, a zoom about a point, a zoom out, pans by fractions of a pixel,
// and a rotation.
std::vector<SkMatrix> views() {
  // Since the translation is applied after the scale, it is in device pixels; the point near
  // (131.7, 71) stays where it is.
  SkMatrix zoom = SkMatrix::Scale(2.37f, 2.37f);
  zoom.postTranslate(-180.4f, -97.25f);
  // The 300 by 200 page shrinks to 183 by 122 pixels, which leaves empty margins around it.
  SkMatrix out = SkMatrix::Scale(0.61f, 0.61f);
  out.postTranslate(40.5f, 33.3f);
  SkMatrix turn = SkMatrix::RotateDeg(17, {150, 100});
  return {SkMatrix::I(),
          zoom,
          out,
          SkMatrix::Translate(13.37f, -7.5f),
          SkMatrix::Translate(-41.8f, 22.06f),
          turn};
}

// Where two surfaces' pixels differ by more than `tolerance` in a channel.
std::vector<std::pair<int, int>> differences(SkSurface* a, SkSurface* b, int tolerance) {
  // Both surfaces must have the same size, as the loops follow the first one alone. Raw
  // premultiplied bytes are compared, and a pixel is listed once however many of its channels
  // differ.
  SkPixmap pa, pb;
  a->peekPixels(&pa);
  b->peekPixels(&pb);
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < pa.height(); ++y)
    for (int x = 0; x < pa.width(); ++x)
      for (int k = 0; k < 4; ++k)
        if (std::abs(int(pa.addr8(x, y)[k]) - int(pb.addr8(x, y)[k])) > tolerance) {
          out.push_back({x, y});
          break;
        }
  return out;
}

TEST(BandRendererTest, BandsDrawTheSamePictureAsOneCanvas) {
  const sk_sp<SkImage> image = gradient();
  gfx::BandRenderer bands(4);
  for (const SkMatrix& view : views()) {
    // Each view gets new surfaces, because scene() leaves its matrix on the canvas.
    auto whole = SkSurface::MakeRasterN32Premul(kWidth, kHeight);
    auto banded = SkSurface::MakeRasterN32Premul(kWidth, kHeight);
    scene(whole->getCanvas(), view, image);
    ASSERT_TRUE(bands.draw(banded.get(), SkIRect::MakeWH(kWidth, kHeight),
                           [&](SkCanvas* c, const SkIRect&) { scene(c, view, image); }));
    SkPixmap pm;
    banded->peekPixels(&pm);
    // Two empty pictures would also match, so this makes sure that something was drawn.
    EXPECT_NE(pm.getColor(150, 100), SK_ColorTRANSPARENT) << "drawn";
    // Pixel for pixel, but for one level in a few pixels of the image under rotation, which
    // Cairo samples from where each band's rows start.
    const auto beyondOne = differences(whole.get(), banded.get(), 1);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(beyondOne.empty())
        << beyondOne.size() << " pixels differ by more than a level under (" << view.getScaleX()
        << ", " << view.getSkewX() << ", " << view.getTranslateX() << ", " << view.getTranslateY()
        << "), the first at " << beyondOne.front().first << "," << beyondOne.front().second;
    // At most 59 of the 60000 pixels may differ at all, since 300 * 200 / 1000 is 60.
    EXPECT_LT(differences(whole.get(), banded.get(), 0).size(), size_t(kWidth * kHeight / 1000));
  }
}

TEST(BandRendererTest, BandsCoverTheAreaOnceFromSeveralThreads) {
  auto surface = SkSurface::MakeRasterN32Premul(kWidth, kHeight);
  std::mutex lock;
  std::vector<SkIRect> seen;
  std::set<std::thread::id> threads;
  gfx::BandRenderer bands(3);
  EXPECT_EQ(bands.threads(), 3);
  // Cut to the 300 by 200 surface this leaves columns 0 to 250 and rows 7 to 200, the limits
  // checked below.
  const SkIRect area = SkIRect::MakeLTRB(-20, 7, 250, 900);  // beyond the surface below
  ASSERT_TRUE(bands.draw(surface.get(), area, [&](SkCanvas* c, const SkIRect& band) {
    EXPECT_EQ(c->getDeviceClipBounds(), band) << "the band is the canvas's clip";
    // Long enough that every thread gets bands.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The lock is taken after the sleep; sleeping under it would make the bands wait for one
    // another.
    std::lock_guard guard(lock);
    seen.push_back(band);
    threads.insert(std::this_thread::get_id());
  }));
  // Bands finish in any order, so they are sorted by their top before neighbours are compared.
  std::sort(seen.begin(), seen.end(),
            [](const SkIRect& a, const SkIRect& b) { return a.fTop < b.fTop; });
  // More bands than threads are expected. This also stops the test before front() and back() if
  // none was recorded.
  ASSERT_GT(seen.size(), 3u);
  EXPECT_EQ(seen.front().fTop, 7);
  EXPECT_EQ(seen.back().fBottom, kHeight);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].fLeft, 0);
    EXPECT_EQ(seen[i].fRight, 250);
    EXPECT_GT(seen[i].height(), 0);
    if (i > 0) EXPECT_EQ(seen[i].fTop, seen[i - 1].fBottom) << "bands meet, without overlap or gap";
  }
  EXPECT_GE(threads.size(), 2u) << "bands are drawn on several threads";
  // An area outside the surface draws nothing, and succeeds.
  int calls = 0;
  EXPECT_TRUE(bands.draw(surface.get(), SkIRect::MakeLTRB(0, 300, 10, 400),
                         [&](SkCanvas*, const SkIRect&) { ++calls; }));
  EXPECT_EQ(calls, 0);
}

TEST(BandRendererTest, AFailingBandIsThrownOnceAllBandsAreDone) {
  auto surface = SkSurface::MakeRasterN32Premul(kWidth, kHeight);
  gfx::BandRenderer bands(4);
  std::atomic<int> drawn{0};
  EXPECT_THROW(bands.draw(surface.get(), SkIRect::MakeWH(kWidth, kHeight),
                          [&](SkCanvas* c, const SkIRect& band) {
                            // Only the topmost band starts at row 0, so exactly one band fails and
                            // the rest paint red.
                            if (band.fTop == 0) throw std::runtime_error("band failed");
                            c->drawPaint(paintOf(SK_ColorRED));
                            ++drawn;
                          }),
               std::runtime_error);
  SkPixmap pm;
  surface->peekPixels(&pm);
  // The bottom row belongs to the last band, which shows that the failure at the top did not stop
  // the bands below it.
  EXPECT_EQ(pm.getColor(0, kHeight - 1), SK_ColorRED) << "the other bands were drawn";
  EXPECT_GT(drawn.load(), 0);
  // The renderer is usable afterwards.
  EXPECT_TRUE(bands.draw(surface.get(), SkIRect::MakeWH(kWidth, kHeight),
                         [](SkCanvas* c, const SkIRect&) { c->drawPaint(paintOf(SK_ColorBLUE)); }));
  surface->peekPixels(&pm);
  EXPECT_EQ(pm.getColor(0, 0), SK_ColorBLUE);
}

TEST(BandRendererTest, SurfacesCairoDoesNotDrawInPlaceAreLeftToTheirCanvas) {
  // An RGBA surface draws into a BGRA buffer and shows a converted copy. The renderer answers
  // false without calling back, unlike an area outside the surface, which counts as success.
  auto rgba =
      SkSurface::MakeRaster(SkImageInfo::Make(8, 8, kRGBA_8888_SkColorType, kPremul_SkAlphaType));
  ASSERT_TRUE(rgba);
  gfx::BandRenderer bands(2);
  int calls = 0;
  EXPECT_FALSE(
      bands.draw(rgba.get(), SkIRect::MakeWH(8, 8), [&](SkCanvas*, const SkIRect&) { ++calls; }));
  EXPECT_FALSE(
      bands.draw(nullptr, SkIRect::MakeWH(8, 8), [&](SkCanvas*, const SkIRect&) { ++calls; }));
  EXPECT_EQ(calls, 0);
}

TEST(BandRendererTest, BandsFollowWhatTheSurfacesCanvasDrewAndItSeesTheirs) {
  // The canvas holds strokes back until its pixels are read: they are put in place before
  // the bands draw, and a snapshot afterwards shows the bands' drawing.
  auto surface = SkSurface::MakeRasterN32Premul(40, 40);
  surface->getCanvas()->drawLine(0, 5, 40, 5, paintOf(SK_ColorGREEN, SkPaint::kStroke_Style, 4));
  // This reference has to live to the end of the test. While it is held the surface may not reuse
  // the block, so the second snapshot gets pixels of its own.
  auto before = surface->makeImageSnapshot();
  gfx::BandRenderer bands(2);
  ASSERT_TRUE(bands.draw(surface.get(), SkIRect::MakeLTRB(0, 20, 40, 40),
                         [](SkCanvas* c, const SkIRect&) { c->drawPaint(paintOf(SK_ColorRED)); }));
  auto after = surface->makeImageSnapshot();
  SkPixmap pm;
  ASSERT_TRUE(after->peekPixels(&pm));
  // The green line is 4 thick around y 5 and covers rows 3 to 7, the bands paint rows 20 to 40,
  // and row 15 lies between them.
  EXPECT_EQ(pm.getColor(20, 5), SK_ColorGREEN);
  EXPECT_EQ(pm.getColor(20, 30), SK_ColorRED);
  EXPECT_EQ(pm.getColor(20, 15), SK_ColorTRANSPARENT) << "outside the area";
  ASSERT_TRUE(before->peekPixels(&pm));
  EXPECT_EQ(pm.getColor(20, 30), SK_ColorTRANSPARENT) << "an earlier snapshot keeps its pixels";
}

}  // namespace
