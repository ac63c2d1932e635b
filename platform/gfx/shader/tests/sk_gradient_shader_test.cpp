/*
 * Checks gradient shaders by drawing them onto a small raster surface and reading pixels back, and
 * by inspecting the shader object where the factory simplifies, corrects or refuses its input. The
 * gradients run from red to blue, so a pixel's colour tells how far along the gradient it lies.
 * The helpers form one path: fill draws, at samples a pixel and near compares it within a
 * tolerance.
 */
#include "platform/gfx/shader/sk_gradient_shader.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_surface.h"

namespace {

// A 100 x 10 surface filled with the shader.
sk_sp<SkSurface> fill(sk_sp<SkShader> shader, float alpha = 1) {
  auto surface = SkSurface::MakeRasterN32Premul(100, 10);
  SkPaint p;
  p.setShader(std::move(shader));
  p.setAlphaf(alpha);
  surface->getCanvas()->drawRect(SkRect::MakeWH(100, 10), p);
  return surface;
}

// Row 5 is the middle of the ten rows. The pixmap is read while the caller's reference keeps the
// surface alive.
SkColor at(const sk_sp<SkSurface>& s, int x) {
  SkPixmap pm;
  s->peekPixels(&pm);
  return pm.getColor(x, 5);
}

// Compares the four 8-bit channels one by one, so a difference in one cannot hide in another:
// 0xFF0000FF and 0xFF0200FD are near at the default tolerance of 2, but not at 1.
bool near(SkColor a, SkColor b, int tol = 2) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
  return true;
}

const SkColor4f kRedBlue[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};

TEST(SkGradientShaderTest, LinearFillsMatchCairosOwnPattern) {
  SkPoint pts[2] = {{0, 0}, {100, 0}};
  auto s = fill(SkGradientShader::MakeLinear(pts, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  // The same gradient straight through Cairo.
  cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 10);
  cairo_t* cr = cairo_create(ref);
  cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 100, 0);
  cairo_pattern_add_color_stop_rgba(pat, 0, 1, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(pat, 1, 0, 0, 1, 1);
  cairo_set_source(cr, pat);
  cairo_paint(cr);
  cairo_surface_flush(ref);
  // The index 5 * 100 + x below counts whole pixels, which holds because an ARGB32 row of 100
  // pixels takes 400 bytes, without padding. Both end colours are opaque, so Cairo's premultiplied
  // values can be compared directly with unpremultiplied ones.
  const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref));
  for (int x : {0, 25, 50, 99}) EXPECT_TRUE(near(at(s, x), px[5 * 100 + x], 0)) << x;
  cairo_pattern_destroy(pat);
  cairo_destroy(cr);
  cairo_surface_destroy(ref);
}

TEST(SkGradientShaderTest, TileModesAndPinnedPositions) {
  SkPoint half[2] = {{0, 0}, {50, 0}};
  auto clamp = fill(SkGradientShader::MakeLinear(half, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  auto repeat = fill(SkGradientShader::MakeLinear(half, kRedBlue, nullptr, 2, SkTileMode::kRepeat));
  auto mirror = fill(SkGradientShader::MakeLinear(half, kRedBlue, nullptr, 2, SkTileMode::kMirror));
  EXPECT_TRUE(near(at(clamp, 80), 0xFF0000FF));
  EXPECT_TRUE(near(at(repeat, 60), at(repeat, 10)));
  // Reflection happens at 50: the centre of pixel 60 is 60.5, which folds back to 39.5, the centre
  // of pixel 39. Repeating has a period of 50 instead, so there 60 matches 10.
  EXPECT_TRUE(near(at(mirror, 60), at(mirror, 39)));
  // Positions 0.8 then 0.2: pinned to 0.8, 0.8, a hard step at 80.
  SkPoint pts[2] = {{0, 0}, {100, 0}};
  float pos[2] = {0.8f, 0.2f};
  auto step = fill(SkGradientShader::MakeLinear(pts, kRedBlue, pos, 2, SkTileMode::kClamp));
  auto pinned = SkGradientShader::MakeLinear(pts, kRedBlue, pos, 2, SkTileMode::kClamp);
  auto* node = static_cast<SkGradientShaderNode*>(pinned.get());
  EXPECT_EQ(node->params().positions, (std::vector<float>{0.8f, 0.8f}));
  EXPECT_TRUE(near(at(step, 70), 0xFFFF0000));
  EXPECT_TRUE(near(at(step, 90), 0xFF0000FF));
  // The paint's alpha goes into the stops.
  EXPECT_EQ(SkColorGetA(at(fill(SkGradientShader::MakeLinear(pts, kRedBlue, nullptr, 2, SkTileMode::kClamp), 0.5f), 10)),
            128u);
}

// Covers the inputs that give no real gradient: null points and a negative radius yield null,
// while coincident points and a zero radius yield a plain colour shader.
TEST(SkGradientShaderTest, DegenerateAndRadialForms) {
  EXPECT_FALSE(SkGradientShader::MakeLinear(nullptr, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  SkPoint same[2] = {{5, 5}, {5, 5}};
  auto degenerate = SkGradientShader::MakeLinear(same, kRedBlue, nullptr, 2, SkTileMode::kClamp);
  auto* one = dynamic_cast<SkColorShader*>(degenerate.get());
  // Must be an ASSERT, since the next check dereferences the result of the cast.
  ASSERT_TRUE(one);
  EXPECT_EQ(one->color(), kRedBlue[1]);
  EXPECT_TRUE(dynamic_cast<SkColorShader*>(SkGradientShader::MakeRadial({5, 5}, 0, kRedBlue, nullptr, 2, SkTileMode::kClamp).get()));
  EXPECT_FALSE(SkGradientShader::MakeRadial({5, 5}, -1, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  auto radial = fill(SkGradientShader::MakeRadial({0, 5}, 100, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  // With one shared centre and a start radius of 0, the two-point form describes the same circles
  // as the radial one.
  auto conical = fill(SkGradientShader::MakeTwoPointConical({0, 5}, 0, {0, 5}, 100, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  for (int x : {0, 40, 99}) EXPECT_TRUE(near(at(radial, x), at(conical, x))) << x;
  // A focus off the centre: the colour at the focus is the first stop's.
  auto focal = fill(SkGradientShader::MakeTwoPointConical({20, 5}, 0, {50, 5}, 50, kRedBlue, nullptr, 2, SkTileMode::kClamp));
  // Wider tolerance, because pixel centres miss the ends. To the right of the focus the gradient
  // spans 80 units, from 20 to 100, so the centre at 20.5 is already 0.5 / 80 along, about 1.6
  // levels of 255.
  EXPECT_TRUE(near(at(focal, 20), 0xFFFF0000, 8));
  EXPECT_TRUE(near(at(focal, 99), 0xFF0000FF, 8));
}

}  // namespace
