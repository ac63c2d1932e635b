/*
 * Draws small pictures through SkSurface canvases and checks single pixels: byte order, edges,
 * layers, blending, clips, colour filters, text and strokes. Most tests read through at() and
 * expectPx(), which go through peekPixels and so see strokes the canvas was holding back. Several
 * tests first give the canvas input that could put Cairo into a lasting error state, then draw a
 * plain red rectangle to show that the context still works.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gfx/raster/sk_shader.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/text/sk_font_mgr.h"
#include "platform/gfx/text/sk_text_blob.h"

namespace {

// Channels are premultiplied, so half-transparent blue 0x800000FF is written {128, 0, 0, 128}, not
// {128, 0, 0, 255}.
struct Px {
  int a, r, g, b;
};

Px at(SkSurface* s, int x, int y) {
  SkPixmap pm;
  s->peekPixels(&pm);
  const uint8_t* p = pm.addr8(x, y);  // premultiplied BGRA
  return {p[3], p[2], p[1], p[0]};
}

// The tolerance applies to each channel by itself; 0 asks for exact bytes.
void expectPx(SkSurface* s, int x, int y, Px e, int tol, const char* what) {
  Px p = at(s, x, y);
  EXPECT_LE(std::abs(p.a - e.a), tol) << what << " a at " << x << "," << y;
  EXPECT_LE(std::abs(p.r - e.r), tol) << what << " r at " << x << "," << y;
  EXPECT_LE(std::abs(p.g - e.g), tol) << what << " g at " << x << "," << y;
  EXPECT_LE(std::abs(p.b - e.b), tol) << what << " b at " << x << "," << y;
}

// Without anti-aliasing a pixel is either covered or not, which keeps expected values exact at
// shape edges.
SkPaint colored(SkColor c, bool aa = true) {
  SkPaint p;
  p.setColor(c);
  p.setAntiAlias(aa);
  return p;
}

TEST(CairoCanvasTest, ByteOrderOfBothLayouts) {
  auto bgra = SkSurface::MakeRasterN32Premul(4, 4);
  bgra->getCanvas()->clear(0xFFFF8000);
  SkPixmap pm;
  bgra->peekPixels(&pm);
  // 0xFFFF8000 has a different value in red, green and blue, so any swap of channels shows up.
  const uint8_t* p = pm.addr8(1, 1);
  EXPECT_EQ(p[0], 0x00);
  EXPECT_EQ(p[1], 0x80);
  EXPECT_EQ(p[2], 0xFF);
  EXPECT_EQ(p[3], 0xFF);
  EXPECT_EQ(pm.getColor(1, 1), 0xFFFF8000u);

  uint32_t pixels[16] = {};
  auto rgba = SkSurface::MakeRasterDirect(SkImageInfo::Make(4, 4, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                          pixels, 16);
  ASSERT_TRUE(rgba);
  rgba->getCanvas()->drawRect({0, 0, 2, 4}, colored(0xFFFF8000, false));
  // The caller's array is read directly, with no peekPixels call in between: lent RGBA pixels must
  // be current as soon as the draw returns.
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  EXPECT_EQ(bytes[0], 0xFF);  // R first
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0xFF);
  // Byte 11 is the alpha of pixel (2, 0), the first column to the right of the rectangle.
  EXPECT_EQ(bytes[2 * 4 + 3], 0x00) << "outside the rectangle";
}

TEST(CairoCanvasTest, AntiAliasedEdgesAndHairlines) {
  auto s = SkSurface::MakeRasterN32Premul(32, 32);
  SkCanvas* c = s->getCanvas();
  c->drawRect({0, 0, 10.5f, 16}, colored(SK_ColorBLACK));
  c->drawRect({0, 16, 10.5f, 32}, colored(SK_ColorBLACK, false));
  expectPx(s.get(), 9, 8, {255, 0, 0, 0}, 0, "inside");
  // The edge at 10.5 covers half of column 10, and half of 255 is about 128.
  expectPx(s.get(), 10, 8, {128, 0, 0, 0}, 3, "half-covered AA column");
  expectPx(s.get(), 11, 8, {0, 0, 0, 0}, 0, "outside");
  // Row 24 lies in the lower rectangle, drawn without anti-aliasing. Which way the half-covered
  // column falls is left open; only a value in between is wrong.
  Px hard = at(s.get(), 10, 24);
  EXPECT_TRUE(hard.a == 0 || hard.a == 255) << "no partial coverage without AA: " << hard.a;

  auto h = SkSurface::MakeRasterN32Premul(32, 32);
  SkCanvas* hc = h->getCanvas();
  hc->scale(3, 3);
  SkPaint hair = colored(SK_ColorBLUE);
  hair.setStyle(SkPaint::kStroke_Style);
  // Width 0 ignores the scale of 3. A line one unit wide would cover three rows here and ink rows
  // 6 and 8 as well.
  hair.setStrokeWidth(0);
  hc->drawLine(0, 2.5f, 10, 2.5f, hair);  // device y 7.5: one pixel row whatever the scale
  expectPx(h.get(), 15, 7, {255, 0, 0, 255}, 2, "hairline row");
  expectPx(h.get(), 15, 6, {0, 0, 0, 0}, 2, "above");
  expectPx(h.get(), 15, 8, {0, 0, 0, 0}, 2, "below");
}

TEST(CairoCanvasTest, SourceInLayerStaysInsideItsBounds) {
  auto s = SkSurface::MakeRasterN32Premul(32, 32);
  SkCanvas* c = s->getCanvas();
  c->clear(SK_ColorBLUE);
  SkPaint srcIn;
  srcIn.setBlendMode(SkBlendMode::kSrcIn);
  SkRect bounds{8, 0, 24, 32};
  // The paint takes effect at restore(), when the layer is combined with the blue below. Source-in
  // keeps layer pixels where the destination is opaque and clears where the layer is empty, so red
  // stays at x 10 and x 16 becomes transparent. Columns outside 8 to 24 must not take part.
  c->saveLayer(&bounds, &srcIn);
  c->drawRect({8, 0, 12, 32}, colored(SK_ColorRED));
  c->restore();
  expectPx(s.get(), 4, 4, {255, 0, 0, 255}, 0, "left of the layer");
  expectPx(s.get(), 10, 4, {255, 255, 0, 0}, 0, "layer content where the destination was");
  expectPx(s.get(), 16, 4, {0, 0, 0, 0}, 0, "transparent layer pixels clear inside the bounds");
  expectPx(s.get(), 28, 4, {255, 0, 0, 255}, 0, "right of the layer: untouched");
  EXPECT_EQ(c->getSaveCount(), 1);
}

TEST(CairoCanvasTest, UnboundedBlendModesOnlyTouchTheShape) {
  auto s = SkSurface::MakeRasterN32Premul(16, 16);
  SkCanvas* c = s->getCanvas();
  c->clear(SK_ColorRED);
  SkPaint src = colored(0x800000FF, false);
  src.setBlendMode(SkBlendMode::kSrc);
  c->drawRect({4, 4, 8, 8}, src);
  expectPx(s.get(), 5, 5, {128, 0, 0, 128}, 1, "replaced, not blended");
  // This has to be read before the next rectangle is drawn, since that one covers (12, 12) too.
  expectPx(s.get(), 12, 12, {255, 255, 0, 0}, 0, "outside the shape");
  SkPaint over = colored(0x800000FF, false);
  c->drawRect({10, 10, 14, 14}, over);
  // Alpha 128 lets 127 of 255 red through and adds 128 blue; the opaque destination stays opaque.
  expectPx(s.get(), 11, 11, {255, 127, 0, 128}, 2, "source over blends");
}

TEST(CairoCanvasTest, ClipsMatricesAndImages) {
  auto s = SkSurface::MakeRasterN32Premul(32, 32);
  SkCanvas* c = s->getCanvas();
  c->save();
  c->clipPath(SkPath::Circle(16, 16, 10), true);
  c->drawPaint(colored(SK_ColorGREEN));
  c->restore();
  expectPx(s.get(), 16, 16, {255, 0, 255, 0}, 0, "inside the clip");
  expectPx(s.get(), 1, 1, {0, 0, 0, 0}, 0, "outside the clip");
  // The corner at (23, 23) is about 9.9 from the centre and the one at (24, 24) about 11.3, with
  // the radius of 10 between them.
  Px edge = at(s.get(), 23, 23);  // the circle's edge crosses this pixel at 45 degrees
  EXPECT_GT(edge.a, 0);
  EXPECT_LT(edge.a, 255);

  uint32_t quad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // BGRA words: red, green / blue, white
  auto img = SkImage::MakeRasterCopy(SkPixmap(SkImageInfo::MakeN32Premul(2, 2), quad, 8));
  ASSERT_TRUE(img);
  auto t = SkSurface::MakeRasterN32Premul(16, 16);
  t->getCanvas()->translate(4, 4);
  // The 2 by 2 image is stretched over pixels 4 to 12, so each source pixel fills a 4 by 4 square.
  // The default sampling does not blend neighbours, hence the exact colours.
  t->getCanvas()->drawImageRect(img, SkRect::MakeWH(8, 8), SkSamplingOptions());
  expectPx(t.get(), 5, 5, {255, 255, 0, 0}, 0, "top left quadrant");
  expectPx(t.get(), 10, 5, {255, 0, 255, 0}, 0, "top right");
  expectPx(t.get(), 5, 10, {255, 0, 0, 255}, 0, "bottom left");
  expectPx(t.get(), 2, 2, {0, 0, 0, 0}, 0, "outside the destination");
  t->getCanvas()->resetMatrix();
  t->getCanvas()->drawImage(img, 0, 0);
  // Unscaled at the origin the image covers pixels 0 to 2, clear of the first drawing, and its
  // white corner lands on (1, 1).
  expectPx(t.get(), 1, 1, {255, 255, 255, 255}, 0, "drawImage at the origin");
}

TEST(CairoCanvasTest, LumaLayerTurnsBrightnessIntoAlpha) {
  auto s = SkSurface::MakeRasterN32Premul(8, 8);
  SkCanvas* c = s->getCanvas();
  SkPaint luma;
  luma.setColorFilter(SkLumaColorFilter::Make());
  // The filter runs on the finished layer at restore(), not on each rectangle. White has luminance
  // 1 and turns into opaque black; blue has 0.0722, and 0.0722 * 255 is about 18.
  c->saveLayer(nullptr, &luma);
  c->drawRect({0, 0, 4, 8}, colored(SK_ColorWHITE, false));
  c->drawRect({4, 0, 8, 8}, colored(SK_ColorBLUE, false));
  c->restore();
  expectPx(s.get(), 1, 1, {255, 0, 0, 0}, 1, "white: opaque");
  expectPx(s.get(), 6, 1, {18, 0, 0, 0}, 1, "blue: 7% luminance");
}

TEST(CairoCanvasTest, SingularMatrixDrawsNothingAndRecovers) {
  auto s = SkSurface::MakeRasterN32Premul(8, 8);
  SkCanvas* c = s->getCanvas();
  c->save();
  // A scale of 0 has no inverse. Cairo rejects such a matrix and its context then stays in error,
  // so the draw after restore() shows that it never got there.
  c->scale(0, 1);
  c->drawPaint(colored(SK_ColorRED));
  c->restore();
  expectPx(s.get(), 1, 1, {0, 0, 0, 0}, 0, "nothing through a collapsed matrix");
  c->drawRect({0, 0, 2, 2}, colored(SK_ColorRED, false));
  expectPx(s.get(), 1, 1, {255, 255, 0, 0}, 0, "drawing goes on afterwards");
}

// Text positions come from documents: a glyph at infinity, or so far out that Cairo's fixed-point
// coordinates would overflow, must draw nothing and leave the context working.
TEST(CairoCanvasTest, GlyphsPlacedAtInfinityDrawNothingAndDrawingGoesOn) {
  SkFont font(SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()), 40);
  SkGlyphID h = font.unicharToGlyph('H');
  // The cases cover infinity, NaN, and finite values far beyond Cairo's 24.8 fixed-point range,
  // which ends near 8.4 million. The last one is in view horizontally and is out only vertically.
  for (const SkPoint far : {SkPoint{INFINITY, 40}, SkPoint{NAN, 40}, SkPoint{1e30f, 40}, SkPoint{10, -1e12f}}) {
    auto s = SkSurface::MakeRasterN32Premul(120, 60);
    SkCanvas* c = s->getCanvas();
    SkTextBlobBuilder builder;
    const auto& run = builder.allocRunPos(font, 2);
    run.glyphs[0] = run.glyphs[1] = h;
    run.points()[0] = far;
    // The second glyph of the same run is in view, so dropping the whole run because of its
    // neighbour would fail the test.
    run.points()[1] = {70, 45};
    // Turned glyphs go through a matrix of their own, which Cairo would refuse for good.
    const auto& turned = builder.allocRunRSXform(font, 1);
    turned.glyphs[0] = h;
    // 0.5 and 0.5 are the scaled cosine and sine: a 45 degree turn at about 0.71 of the size.
    turned.xforms()[0] = SkRSXform::Make(0.5f, 0.5f, far.fX, far.fY);
    auto blob = builder.make();
    c->drawTextBlob(blob, 0, 0, colored(SK_ColorBLACK));
    // Outlines (strokes, shaders, effects) take the path route.
    SkPaint stroke = colored(SK_ColorBLACK);
    stroke.setStyle(SkPaint::kStroke_Style);
    c->drawTextBlob(blob, 0, 0, stroke);
    SkPixmap pm;
    s->peekPixels(&pm);
    // The visible glyph starts at x 70, so ink left of 65 could only come from the misplaced ones.
    int left = 0, right = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x) (x < 65 ? left : right) += pm.addr8(x, y)[3] > 0;
    EXPECT_EQ(left, 0) << far.fX << "," << far.fY;
    EXPECT_GT(right, 50) << "the glyph in view is drawn beside one at " << far.fX << "," << far.fY;
    c->drawRect({0, 0, 4, 4}, colored(SK_ColorRED, false));
    expectPx(s.get(), 1, 1, {255, 255, 0, 0}, 0, "drawing goes on afterwards");
  }
}

// Text sizes come from documents too. Glyphs far bigger than any mask Cairo should render (and
// beyond what FreeType sets) are filled as outlines; the context and the typeface keep working.
TEST(CairoCanvasTest, HugeGlyphsAreFilledAsOutlinesAndTextGoesOn) {
  sk_sp<SkTypeface> face = SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle());
  const SkGlyphID block = SkFont(face, 10).unicharToGlyph(0x2588);  // a full block fills its cell
  // Glyph 0 stands for a missing character, and the checks below need the real block.
  ASSERT_NE(block, 0);
  struct Case {
    const char* name;
    // These three multiply to the size on the device. The zoomed case gives 40 * 10000 = 400000
    // pixels although its font size is an ordinary 40, so a limit on the font size alone would
    // miss it.
    float size, canvasScale, xformScale;
  } cases[] = {
      {"size 2000", 2000, 1, 1},     {"size 70000", 70000, 1, 1},         {"size 1e6", 1e6f, 1, 1},
      {"zoomed 1e4", 40, 1e4f, 1},   {"scaled by its own transform", 40, 1, 2500},
  };
  for (const auto& c : cases) {
    auto s = SkSurface::MakeRasterN32Premul(64, 64);
    SkCanvas* canvas = s->getCanvas();
    canvas->scale(c.canvasScale, c.canvasScale);
    // The origin is divided by the canvas scale because the matrix multiplies it again. In the
    // zoomed case it is (-4, 12) in user space and (-40000, 120000) on the device, which puts the
    // 64 pixel surface deep inside the block.
    float em = c.size * c.canvasScale * c.xformScale;  // device pixels
    // The block's cell reaches from the origin right and from below the baseline up: put the
    // surface inside it.
    SkPoint origin{-0.1f * em / c.canvasScale, 0.3f * em / c.canvasScale};
    SkFont font(face, c.size);
    SkTextBlobBuilder builder;
    // A plain positioned run has no scale of its own, so only the last case needs a transform run.
    if (c.xformScale == 1) {
      const auto& run = builder.allocRunPos(font, 1);
      run.glyphs[0] = block;
      run.points()[0] = origin;
    } else {
      const auto& run = builder.allocRunRSXform(font, 1);
      run.glyphs[0] = block;
      run.xforms()[0] = SkRSXform::Make(c.xformScale, 0, origin.fX, origin.fY);
    }
    canvas->drawTextBlob(builder.make(), 0, 0, colored(SK_ColorBLACK));
    // Far from any edge of the block, the middle pixel must be fully covered.
    expectPx(s.get(), 32, 32, {255, 0, 0, 0}, 0, c.name);
    canvas->resetMatrix();
    canvas->drawRect({0, 0, 4, 4}, colored(SK_ColorRED, false));
    expectPx(s.get(), 1, 1, {255, 255, 0, 0}, 0, "drawing goes on afterwards");
  }
  // The face is still good for ordinary text.
  auto s = SkSurface::MakeRasterN32Premul(64, 64);
  // The typeface is shared with the huge cases above, so a size left over from them would show in
  // this text.
  SkFont font(face, 40);
  s->getCanvas()->drawTextBlob(SkTextBlob::MakeFromString("H", font), 10, 50, colored(SK_ColorBLACK));
  SkPixmap pm;
  s->peekPixels(&pm);
  int inked = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) inked += pm.addr8(x, y)[3] > 0;
  EXPECT_GT(inked, 100);
}

SkPaint stroked(SkColor c, float width) {
  SkPaint p = colored(c);
  p.setStyle(SkPaint::kStroke_Style);
  p.setStrokeWidth(width);
  return p;
}

SkPath line(float x0, float y0, float x1, float y1) {
  SkPath p;
  p.moveTo(x0, y0);
  p.lineTo(x1, y1);
  return p;
}

// Opaque strokes may be drawn together later; each must still come out under its own clip and
// matrix, in order with the other draws, and be in the pixels whenever they are read.
TEST(CairoCanvasTest, StrokesKeepTheirClipMatrixAndOrder) {
  // The strokes are 4 thick: the first covers rows 2 to 6 and is cut at x 16, the second rows 10
  // to 14, and the third, moved by 8, rows 18 to 22.
  auto s = SkSurface::MakeRasterN32Premul(32, 32);
  SkCanvas* c = s->getCanvas();
  c->save();
  c->clipRect(SkRect::MakeWH(16, 32));
  c->drawPath(line(2, 4, 30, 4), stroked(SK_ColorRED, 4));
  c->restore();
  c->drawPath(line(2, 12, 30, 12), stroked(SK_ColorRED, 4));
  c->save();
  c->translate(0, 8);
  c->drawPath(line(2, 12, 30, 12), stroked(SK_ColorRED, 4));  // lands on y 20
  c->restore();
  // A fill over the second line, then a stroke over the fill.
  c->drawRect(SkRect::MakeXYWH(20, 8, 8, 8), colored(SK_ColorBLUE));
  c->drawPath(line(24, 2, 24, 30), stroked(SK_ColorGREEN, 2));
  expectPx(s.get(), 8, 4, {255, 255, 0, 0}, 0, "inside its clip");
  expectPx(s.get(), 20, 4, {0, 0, 0, 0}, 0, "outside its clip");
  expectPx(s.get(), 8, 12, {255, 255, 0, 0}, 0, "the unclipped stroke");
  expectPx(s.get(), 8, 20, {255, 255, 0, 0}, 0, "under its own matrix");
  // Row 28 is where the line at y 12 would land if the shift by 8 were applied twice.
  expectPx(s.get(), 8, 28, {0, 0, 0, 0}, 0, "not under the later one");
  expectPx(s.get(), 21, 12, {255, 0, 0, 255}, 0, "the fill over the stroke");
  expectPx(s.get(), 24, 12, {255, 0, 255, 0}, 0, "the stroke over the fill");
  // Red lies below green at this pixel too, so it also shows that strokes of different colours
  // keep their order.
  expectPx(s.get(), 24, 20, {255, 0, 255, 0}, 0, "the last stroke over the earlier one");
  // A snapshot holds every stroke drawn before it.
  c->drawPath(line(2, 30, 12, 30), stroked(SK_ColorRED, 2));
  // The snapshot has to bring in the stroke just drawn, as no other read comes between them.
  auto image = s->makeImageSnapshot();
  ASSERT_TRUE(image);
  SkPixmap pm;
  ASSERT_TRUE(image->peekPixels(&pm));
  EXPECT_EQ(pm.addr8(6, 30)[3], 255);
}

TEST(CairoCanvasTest, CrossingTranslucentStrokesDarkenEachOther) {
  auto s = SkSurface::MakeRasterN32Premul(16, 16);
  SkCanvas* c = s->getCanvas();
  c->drawPath(line(0, 8, 16, 8), stroked(0x80FF0000, 4));
  c->drawPath(line(8, 0, 8, 16), stroked(0x80FF0000, 4));
  // One stroke leaves alpha 128. The second lets 127 of 255 of it through and adds 128, about 192
  // in all. Stroked together as one path, the crossing would be painted once and stay at 128.
  EXPECT_GT(at(s.get(), 8, 8).a, at(s.get(), 2, 8).a + 40);
}

// Strokes whose outline lies outside the clip are skipped; one whose width or miter reaches
// into it is drawn.
TEST(CairoCanvasTest, OnlyStrokesReachingTheClipAreSkipped) {
  struct Case {
    const char* what;
    SkPath path;
    float width;
    SkPaint::Join join;
    bool inked;
  } cases[] = {
      {"far away", line(100, 100, 200, 100), 4, SkPaint::kRound_Join, false},
      {"its width reaches in", line(2, -3, 14, -3), 8, SkPaint::kRound_Join, true},
      {"beside, narrow", line(2, -3, 14, -3), 2, SkPaint::kRound_Join, false},
      {"a miter reaches in", SkPath(), 2, SkPaint::kMiter_Join, true},
  };
  // A sharp V whose point lies above the canvas; its miter tip reaches down into it.
  cases[3].path.moveTo(4, -12);
  // The point is at y -1.5 and half the width is 1, so a bound that ignores joins ends at -0.5 and
  // would skip the stroke. The legs make a half angle of about 21 degrees, which puts the miter
  // tip 2.8 below the point, near y 1.3.
  cases[3].path.lineTo(8, -1.5f);
  cases[3].path.lineTo(12, -12);
  for (const Case& k : cases) {
    auto s = SkSurface::MakeRasterN32Premul(16, 16);
    SkPaint p = stroked(SK_ColorRED, k.width);
    p.setStrokeJoin(k.join);
    // The miter here is about 2.8 times the stroke width, so the limit of 10 keeps it; past the
    // limit the join would be cut off flat.
    p.setStrokeMiter(10);
    s->getCanvas()->drawPath(k.path, p);
    int inked = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) inked += at(s.get(), x, y).a > 0;
    // Only whether there is any ink counts, since the miter tip covers just a few pixels.
    EXPECT_EQ(inked > 0, k.inked) << k.what;
  }
}

}  // namespace
