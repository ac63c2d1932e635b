/*
 * Checks the filters in two ways. The drawing tests send a red square through a layer that carries
 * a filter and then sample device pixels, so they cover the factories, the canvas and the
 * evaluator together. The reach tests draw nothing: they cast a filter to its node and compare
 * requiredInput with a rectangle worked out by hand. Extreme values are tried both ways, since a
 * huge radius must neither overflow the rectangle arithmetic nor spoil the pixels.
 */
#include "platform/gfx/filter/sk_image_filters.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_surface.h"

namespace {

// A 10 x 10 red square at (10, 10), drawn through a layer carrying the filter.
sk_sp<SkSurface> filtered(sk_sp<SkImageFilter> filter, const SkMatrix& m = SkMatrix()) {
  auto surface = SkSurface::MakeRasterN32Premul(80, 80);
  SkCanvas* c = surface->getCanvas();
  // The matrix has to be in place before saveLayer, because the layer maps the filter's parameters
  // with it; it maps the square too.
  c->concat(m);
  SkPaint layer;
  layer.setImageFilter(std::move(filter));
  c->saveLayer(nullptr, &layer);
  SkPaint red;
  red.setColor(SK_ColorRED);
  c->drawRect(SkRect::MakeXYWH(10, 10, 10, 10), red);
  // Closing the layer is what runs the filter, so this must come before any pixel is read.
  c->restore();
  return surface;
}

// Coordinates name a pixel by its top left corner: a square spanning 10..20 covers pixels 10 to
// 19, and pixel 20 is already outside.
SkColor at(const sk_sp<SkSurface>& s, int x, int y) {
  SkPixmap pm;
  s->peekPixels(&pm);
  return pm.getColor(x, y);
}

TEST(SkImageFiltersTest, OffsetsAreMappedByTheLayerMatrix) {
  // The square moves to x 15..25 and y 13..23, so (24, 22) is its last pixel and (11, 11) has been
  // vacated.
  auto plain = filtered(SkImageFilters::Offset(5, 3, nullptr));
  EXPECT_EQ(at(plain, 16, 14), SK_ColorRED);
  EXPECT_EQ(at(plain, 24, 22), SK_ColorRED);
  EXPECT_EQ(at(plain, 11, 11), SK_ColorTRANSPARENT);
  auto scaled = filtered(SkImageFilters::Offset(5, 0, nullptr), SkMatrix::Scale(2, 2));
  EXPECT_EQ(at(scaled, 21, 21), SK_ColorTRANSPARENT);
  EXPECT_EQ(at(scaled, 31, 21), SK_ColorRED) << "the square at 20..40 moved 10 device pixels";
  // A quarter turn: the offset along the element's x goes down the device.
  SkMatrix turn = SkMatrix::Concat(SkMatrix::Translate(80, 0), SkMatrix::RotateDeg(90));
  // The matrix takes (x, y) to (80 - y, x), so the offset (5, 0) becomes (0, 5) on the device.
  auto turned = filtered(SkImageFilters::Offset(5, 0, nullptr), turn);
  // The square covers device x 60..70, y 10..20, then moves 5 down.
  EXPECT_EQ(at(turned, 65, 12), SK_ColorTRANSPARENT);
  // Row 22 lies below the unmoved square, which ends at 20, and inside the moved one, which ends
  // at 25.
  EXPECT_EQ(at(turned, 65, 22), SK_ColorRED);
}

TEST(SkImageFiltersTest, BlurSpreadsAndKeepsItsTotal) {
  // Three deviations are 9 pixels and the square starts 10 from the nearest edges, so next to no
  // coverage falls off the surface.
  auto blurred = filtered(SkImageFilters::Blur(3, 3, SkTileMode::kDecal, nullptr));
  float total = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) total += SkColorGetA(at(blurred, x, y)) / 255.f;
  // The square holds 10 x 10 opaque pixels, hence 100; the margin of 3 allows for rounding to 8
  // bits in each pixel and for the cut tail of the blur.
  EXPECT_NEAR(total, 100, 3);
  EXPECT_GT(SkColorGetA(at(blurred, 8, 15)), 0u) << "spread beyond the square";
  // The square's middle is x = 15. The centres of pixels 8 and 21 are at 8.5 and 21.5, both 6.5
  // away from it.
  EXPECT_EQ(SkColorGetA(at(blurred, 8, 15)), SkColorGetA(at(blurred, 21, 15))) << "symmetric";
  auto none = filtered(SkImageFilters::Blur(-4, -4, SkTileMode::kDecal, nullptr));
  EXPECT_EQ(at(none, 10, 10), SK_ColorRED) << "a negative deviation counts as 0";
  EXPECT_EQ(at(none, 9, 10), SK_ColorTRANSPARENT);
  auto huge = filtered(SkImageFilters::Blur(1e9f, 1e9f, SkTileMode::kDecal, nullptr));
  EXPECT_LT(SkColorGetA(at(huge, 15, 15)), 8u) << "spread over the whole layer, at a bounded cost";
  auto largest = filtered(SkImageFilters::Blur(3e38f, 3e38f, SkTileMode::kDecal, nullptr));
  EXPECT_LT(SkColorGetA(at(largest, 15, 15)), 8u) << "a deviation no box width can hold";
  // A deviation of zero on one axis still gives a filter, and the returned pointer holds its sole
  // reference.
  EXPECT_EQ(SkImageFilters::Blur(2, 0, SkTileMode::kDecal, nullptr)->getRefCnt(), 1);
}

TEST(SkImageFiltersTest, CropsColourFiltersAndMerges) {
  SkImageFilters::CropRect crop(SkRect::MakeXYWH(0, 0, 15, 15));
  // The crop's right and bottom edges are exclusive: pixel 14 is flooded, pixel 15 is not.
  auto flood = filtered(SkImageFilters::Shader(SkShaders::Color(SK_ColorBLUE), false, crop));
  EXPECT_EQ(at(flood, 1, 1), SK_ColorBLUE);
  EXPECT_EQ(at(flood, 14, 14), SK_ColorBLUE);
  EXPECT_EQ(at(flood, 15, 15), SK_ColorTRANSPARENT);
  SkImageFilters::Filter parts[2] = {SkImageFilters::Shader(SkShaders::Color(SK_ColorBLUE), false, crop), nullptr};
  auto merged = filtered(SkImageFilters::Merge(parts, 2));
  EXPECT_EQ(at(merged, 12, 12), SK_ColorRED) << "the layer on top";
  EXPECT_EQ(at(merged, 5, 5), SK_ColorBLUE);
  // Erosion by 2 shrinks 10..20 to 12..18, and dilation by 2 grows it to 8..22; the pixels tested
  // lie on either side of those edges.
  auto eroded = filtered(SkImageFilters::Erode(2, 2, nullptr));
  EXPECT_EQ(at(eroded, 11, 11), SK_ColorTRANSPARENT);
  EXPECT_EQ(at(eroded, 12, 12), SK_ColorRED);
  auto dilated = filtered(SkImageFilters::Dilate(2, 2, nullptr));
  EXPECT_EQ(at(dilated, 8, 8), SK_ColorRED);
  EXPECT_EQ(at(dilated, 7, 7), SK_ColorTRANSPARENT);
  // Arithmetic with k2 = 1 is the foreground.
  auto arith = filtered(SkImageFilters::Arithmetic(0, 1, 0, 0, true, SkImageFilters::Shader(SkShaders::Color(SK_ColorBLUE), false), nullptr));
  // The null foreground is the layer, so its red square shows, while the blue background has
  // weight 0 and leaves (2, 2) transparent.
  EXPECT_EQ(at(arith, 12, 12), SK_ColorRED);
  EXPECT_EQ(at(arith, 2, 2), SK_ColorTRANSPARENT);
}

TEST(SkImageFiltersTest, RequiredInputFollowsTheReach) {
  auto blur = SkImageFilters::Blur(2, 1, SkTileMode::kDecal, SkImageFilters::Offset(10, 0, nullptr));
  auto* node = static_cast<SkImageFilterNode*>(blur.get());
  // Under the scale of 2 the deviations are 4 and 2 pixels, and three deviations give the reach of
  // 12 and 6. The blur widens the output to (-12, -6, 112, 106) first; its input then shifts that
  // by -20 in x.
  SkIRect need = node->requiredInput(SkIRect::MakeLTRB(0, 0, 100, 100), SkMatrix::Scale(2, 2));
  // Blur reach 12 by 6 pixels, then the offset's 20 pixels back.
  EXPECT_EQ(need, SkIRect::MakeLTRB(-32, -6, 92, 106));
  auto flood = SkImageFilters::Shader(SkShaders::Color(SK_ColorRED), false);
  // A flood reads nothing from the layer, so no input area is asked for.
  EXPECT_TRUE(static_cast<SkImageFilterNode*>(flood.get())->requiredInput(SkIRect::MakeWH(10, 10), SkMatrix()).isEmpty());
}

// Peers' documents may carry radii and scales beyond any int: they reach as far as the cap,
// no further, and never wrap around.
TEST(SkImageFiltersTest, HugeParametersReachNoFurtherThanTheCap) {
  // The side of 100 makes the cap 2 x 100 + 1 = 201. A reach that long already passes the whole
  // output from any pixel in it.
  const SkIRect output = SkIRect::MakeLTRB(0, 0, 100, 100);
  const SkIRect capped = output.makeOutset(201, 201);  // twice the side, plus one
  struct Case {
    const char* name;
    SkImageFilters::Filter filter;
    SkIRect need;
  } cases[] = {
      {"dilate 7e9", SkImageFilters::Dilate(7e9f, 7e9f, nullptr), capped},
      {"erode 1e30 by 2", SkImageFilters::Erode(1e30f, 2, nullptr), output.makeOutset(201, 2)},
      {"negative radius", SkImageFilters::Dilate(-1e30f, -1e30f, nullptr), output},
      {"displacement 5.5e20",
       SkImageFilters::DisplacementMap(SkColorChannel::kR, SkColorChannel::kG, 5.5e20f, nullptr, nullptr), capped},
      {"displacement -3e38",
       SkImageFilters::DisplacementMap(SkColorChannel::kR, SkColorChannel::kG, -3e38f, nullptr, nullptr), capped},
      {"blur 3e38", SkImageFilters::Blur(3e38f, 3e38f, SkTileMode::kDecal, nullptr), capped},
  };
  for (const auto& c : cases) {
    auto* node = static_cast<SkImageFilterNode*>(c.filter.get());
    EXPECT_EQ(node->requiredInput(output, SkMatrix()), c.need) << c.name;
    // With this scale even the erode radius of 2 becomes 2e30, so both axes hit the cap, and
    // several products overflow a float to infinity. The negative radius stays at no reach,
    // whatever the scale.
    EXPECT_EQ(node->requiredInput(output, SkMatrix::Scale(1e30f, 1e30f)), c.need == output ? output : capped)
        << c.name << " under a huge scale";
  }
}

TEST(SkImageFiltersTest, HugeRadiiAndScalesCoverTheWholeLayer) {
  struct Case {
    const char* name;
    SkImageFilters::Filter filter;
    SkColor inside, farAway;
  } cases[] = {
      {"dilate 7e9", SkImageFilters::Dilate(7e9f, 7e9f, nullptr), SK_ColorRED, SK_ColorRED},
      {"erode 7e9", SkImageFilters::Erode(7e9f, 7e9f, nullptr), SK_ColorTRANSPARENT, SK_ColorTRANSPARENT},
      // Every pixel is displaced by half the scale, far beyond the layer.
      {"displacement 5.5e20",
       SkImageFilters::DisplacementMap(SkColorChannel::kR, SkColorChannel::kR, 5.5e20f, nullptr, nullptr),
       SK_ColorTRANSPARENT, SK_ColorTRANSPARENT},
  };
  // Dilation carries red to the far corner, while erosion finds transparent pixels within reach of
  // each pixel and so clears the square.
  for (const auto& c : cases) {
    auto s = filtered(c.filter);
    EXPECT_EQ(at(s, 15, 15), c.inside) << c.name;
    EXPECT_EQ(at(s, 75, 75), c.farAway) << c.name;
  }
}

// A rotation about a point 3e10 away puts the layer's clip beyond what pixel coordinates hold,
// and one about a point at infinity leaves no matrix at all: the layer shows nothing, and the
// canvas goes on drawing (Cairo would otherwise refuse the composite and fail for good).
TEST(SkImageFiltersTest, LayersBeyondPixelCoordinatesShowNothing) {
  // The first centre gives a finite matrix with translations far above the int limit of about
  // 2.1e9; the second brings infinity into the arithmetic.
  for (float centre : {3.2555e10f, INFINITY}) {
    auto surface = SkSurface::MakeRasterN32Premul(64, 64);
    SkCanvas* c = surface->getCanvas();
    c->save();
    c->concat(SkMatrix::RotateDeg(73, {32, centre}));
    SkPaint layer;
    layer.setImageFilter(SkImageFilters::Dilate(2, 2, nullptr));
    c->saveLayer(nullptr, &layer);
    SkPaint red;
    red.setColor(SK_ColorRED);
    c->drawPaint(red);
    // The first restore closes the layer and runs the filter; the second drops the rotation, so
    // the blue square below is drawn unrotated.
    c->restore();
    c->restore();
    for (int y = 0; y < 64; y += 9)
      for (int x = 0; x < 64; x += 9) EXPECT_EQ(at(surface, x, y), SK_ColorTRANSPARENT) << centre << ": " << x << "," << y;
    SkPaint blue;
    blue.setColor(SK_ColorBLUE);
    c->drawRect(SkRect::MakeXYWH(0, 0, 8, 8), blue);
    EXPECT_EQ(at(surface, 4, 4), SK_ColorBLUE) << centre;
  }
}

}  // namespace
