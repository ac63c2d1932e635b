/*
 * Checks the noise shaders mainly by evaluating colorAt at chosen points, which gives exact floats
 * without a surface. Two tests also draw, to tie those values to device pixels and to the canvas
 * matrix. The expected values rest on the two mappings of zero noise: fractal noise centres it on
 * 0.5, while turbulence leaves it at 0.
 */
#include "platform/gfx/shader/sk_perlin_noise_shader.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/sk_surface.h"

namespace {

// The cast is unchecked, so the shader must be a noise shader and not null. The pointer owns
// nothing: where a temporary is passed, it is valid until the end of that full expression, long
// enough for colorAt to return its colour.
SkPerlinNoiseShader* noise(const sk_sp<SkShader>& s) { return static_cast<SkPerlinNoiseShader*>(s.get()); }

TEST(SkPerlinNoiseShaderTest, LatticePointsAreZeroNoise) {
  // With a base frequency of 1, doubling per octave keeps (2, 3) on whole numbers: (4, 6), then
  // (8, 12).
  auto fractal = SkPerlinNoiseShader::MakeFractalNoise(1, 1, 3, 7);
  auto turbulence = SkPerlinNoiseShader::MakeTurbulence(1, 1, 3, 7);
  // At integer points every octave samples the lattice, where the noise is 0.
  SkColor4f f = noise(fractal)->colorAt({2, 3});
  SkColor4f t = noise(turbulence)->colorAt({2, 3});
  EXPECT_FLOAT_EQ(f.fR, 0.5f);
  EXPECT_FLOAT_EQ(f.fA, 0.5f);
  EXPECT_FLOAT_EQ(t.fG, 0.f);
  // Elsewhere the channels differ and depend on the seed.
  SkColor4f a = noise(fractal)->colorAt({2.3f, 3.6f});
  SkColor4f b = noise(SkPerlinNoiseShader::MakeFractalNoise(1, 1, 3, 8))->colorAt({2.3f, 3.6f});
  EXPECT_NE(a.fR, a.fG);
  EXPECT_NE(a.fR, b.fR);
}

TEST(SkPerlinNoiseShaderTest, OctavesAreCappedWhereTheyStopMattering) {
  EXPECT_EQ(noise(SkPerlinNoiseShader::MakeTurbulence(0.05f, 0.05f, 1000, 1))->numOctaves(),
            SkPerlinNoiseShader::kMaxOctaves);
  SkColor4f capped = noise(SkPerlinNoiseShader::MakeTurbulence(0.05f, 0.05f, 1000, 1))->colorAt({13.7f, 4.2f});
  SkColor4f ten = noise(SkPerlinNoiseShader::MakeTurbulence(0.05f, 0.05f, 10, 1))->colorAt({13.7f, 4.2f});
  EXPECT_EQ(capped.fR, ten.fR);
  SkColor4f nine = noise(SkPerlinNoiseShader::MakeTurbulence(0.05f, 0.05f, 9, 1))->colorAt({13.7f, 4.2f});
  // Each octave weighs half the one before, so the tenth has a weight of 1/512 and noise within 1
  // adds at most 255 / 512, about 0.498 of a level.
  EXPECT_LT(std::fabs(nine.fR - ten.fR) * 255, 0.5f) << "the tenth octave is already below half a step";
  // A negative frequency or octave count is refused with null, unlike zero octaves below.
  EXPECT_FALSE(SkPerlinNoiseShader::MakeTurbulence(-1, 1, 1, 0));
  EXPECT_FALSE(SkPerlinNoiseShader::MakeTurbulence(1, 1, -1, 0));
  // Zero octaves: fractal noise is flat grey, turbulence transparent.
  EXPECT_FLOAT_EQ(noise(SkPerlinNoiseShader::MakeFractalNoise(1, 1, 0, 0))->colorAt({0.3f, 0.3f}).fA, 0.5f);
}

TEST(SkPerlinNoiseShaderTest, DrawsThePointsUnderTheMatrix) {
  auto shader = SkPerlinNoiseShader::MakeFractalNoise(0.1f, 0.1f, 2, 3);
  auto surface = SkSurface::MakeRasterN32Premul(20, 20);
  SkPaint p;
  p.setShader(shader);
  surface->getCanvas()->scale(2, 2);
  surface->getCanvas()->drawPaint(p);
  SkPixmap pm;
  surface->peekPixels(&pm);
  // Device pixel (5, 7)'s centre is user point (2.75, 3.75).
  SkColor4f expect = noise(shader)->colorAt({2.75f, 3.75f});
  SkColor got = pm.getColor(5, 7);
  EXPECT_NEAR(SkColorGetA(got) / 255.f, expect.fA, 1.5f / 255);
  // Colour gets twice the tolerance of alpha because it is stored premultiplied: dividing by an
  // alpha near 0.5 doubles its rounding error.
  EXPECT_NEAR(SkColorGetR(got) / 255.f, expect.fR, 3.f / 255);
}

// Documents may give frequencies that put the lattice beyond any int: there the noise is what
// the lattice gives at whole numbers, zero.
TEST(SkPerlinNoiseShaderTest, LatticeBeyondTheIntRangeIsZeroNoise) {
  // The last two cases pass the float limit of about 3.4e38 once 3e38 is doubled. At the origin an
  // infinite frequency times 0 is NaN, which must also end as zero noise.
  struct Case {
    const char* name;
    float frequency;
    SkPoint at;
  } cases[] = {
      {"1e30", 1e30f, {2.5f, 3.5f}},
      {"1e30 left of the origin", 1e30f, {-2.5f, -3.5f}},
      {"octaves overflowing to infinity", 3e38f, {2.5f, 3.5f}},
      {"infinity times zero", 3e38f, {0, 0}},
  };
  for (const auto& c : cases) {
    SkColor4f t = noise(SkPerlinNoiseShader::MakeTurbulence(c.frequency, c.frequency, 4, 1))->colorAt(c.at);
    SkColor4f f = noise(SkPerlinNoiseShader::MakeFractalNoise(c.frequency, c.frequency, 4, 1))->colorAt(c.at);
    EXPECT_EQ(t.fR, 0.f) << c.name;
    EXPECT_EQ(t.fA, 0.f) << c.name;
    EXPECT_EQ(f.fG, 0.5f) << c.name;
  }
  // Drawn, too.
  auto surface = SkSurface::MakeRasterN32Premul(8, 8);
  SkPaint paint;
  paint.setShader(SkPerlinNoiseShader::MakeFractalNoise(1e30f, 1e30f, 2, 1));
  surface->getCanvas()->drawPaint(paint);
  SkPixmap pm;
  surface->peekPixels(&pm);
  // Zero noise gives an alpha of 0.5, and 127.5 rounds up to 128.
  EXPECT_EQ(SkColorGetA(pm.getColor(3, 3)), 128u);
}

}  // namespace
