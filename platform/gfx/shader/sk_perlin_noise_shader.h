#pragma once
// Fractal noise and turbulence as the Filter Effects standard defines them (its reference
// algorithm: lattice, gradients, smoothed interpolation, octaves), evaluated for each pixel a
// draw touches.
#include "platform/gfx/raster/sk_shader.h"

class SkPerlinNoiseShader final : public SkShaderBase {
 public:
  enum class Type { kFractalNoise, kTurbulence };
  // Octaves beyond this no longer change an 8-bit pixel (each adds half the one before);
  // more are counted as this many.
  static constexpr int kMaxOctaves = 10;

  // Null for negative or non-finite frequencies or a negative octave count.
  static sk_sp<SkShader> MakeFractalNoise(SkScalar baseFrequencyX, SkScalar baseFrequencyY, int numOctaves,
                                          SkScalar seed, const SkISize* tileSize = nullptr);
  static sk_sp<SkShader> MakeTurbulence(SkScalar baseFrequencyX, SkScalar baseFrequencyY, int numOctaves,
                                        SkScalar seed, const SkISize* tileSize = nullptr);

  SkPerlinNoiseShader(Type type, SkScalar fx, SkScalar fy, int octaves, SkScalar seed);
  Type type() const { return type_; }
  SkScalar baseFrequencyX() const { return fx_; }
  SkScalar baseFrequencyY() const { return fy_; }
  int numOctaves() const { return octaves_; }
  SkScalar seed() const { return seed_; }
  // The unpremultiplied colour at a point of the shader's space (channels 0 to 1).
  SkColor4f colorAt(SkPoint p) const;
  cairo_pattern_t* makeCairoPattern(const gfx::ShaderContext& ctx) const override;

 private:
  static constexpr int kSize = 0x100;
  float turbulence(int channel, float x, float y) const;
  float noise2(int channel, float vx, float vy) const;

  Type type_;
  SkScalar fx_, fy_;
  int octaves_;
  SkScalar seed_;
  int lattice_[2 * kSize + 2];
  float gradient_[4][2 * kSize + 2][2];
};
