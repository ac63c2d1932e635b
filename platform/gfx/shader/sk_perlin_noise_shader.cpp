/*
 * Computes gradient noise on the CPU and hands it to Cairo as an image. The constructor derives a
 * shuffled lattice and unit gradients for four channels from the seed; after that the tables are
 * only read. For a draw, each pixel in the bounds is mapped back to shader space, its octaves are
 * summed channel by channel, and the colour is stored premultiplied.
 */
#include "platform/gfx/shader/sk_perlin_noise_shader.h"

#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBM = 0xff;
constexpr int kPerlinN = 0x1000;
constexpr long kRandM = 2147483647;  // 2**31 - 1
constexpr long kRandA = 16807;       // 7**5; primitive root of m
constexpr long kRandQ = 127773;      // m / a
constexpr long kRandR = 2836;        // m % a

// Brings the seed into 1 to kRandM - 1: 0 becomes 1 and -5 becomes 6. A state of 0 would make
// random() return kRandM from then on.
long setupSeed(long seed) {
  if (seed <= 0) seed = -(seed % (kRandM - 1)) + 1;
  if (seed > kRandM - 1) seed = kRandM - 1;
  return seed;
}

// Computes kRandA * seed modulo kRandM with intermediate values that fit in 32 bits. Seed 1 gives
// 16807; seed 127773 gives -2836, which is lifted to 2147480811.
long random(long seed) {
  long result = kRandA * (seed % kRandQ) - kRandR * (seed / kRandQ);
  if (result <= 0) result += kRandM;
  return result;
}

// The lattice cell of t and where t lies in it. Beyond the int range a float has no fraction and
// its low eight bits are zero, so that is cell 0 at offset 0 (and so is NaN).
void latticeOf(float t, int* cell, float* offset) {
  // The negated comparison sends NaN this way too, and keeps the int conversion below within
  // range.
  if (!(std::fabs(t) < 2147483648.f)) {
    *cell = 0, *offset = 0;
    return;
  }
  int i = int(t);
  *cell = i & kBM, *offset = t - float(i);
}

float sCurve(float t) { return t * t * (3.f - 2.f * t); }
float lerp(float t, float a, float b) { return a + t * (b - a); }

}  // namespace

SkPerlinNoiseShader::SkPerlinNoiseShader(Type type, SkScalar fx, SkScalar fy, int octaves, SkScalar seed)
    : type_(type), fx_(fx), fy_(fy), octaves_(std::min(octaves, kMaxOctaves)), seed_(seed) {
  // The standard's initialisation, from the rounded seed.
  long s = setupSeed(long(std::lround(seed)));
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < kSize; ++i) {
      lattice_[i] = i;
      for (int j = 0; j < 2; ++j) {
        s = random(s);
        // The remainder 0 to 511 maps to -1 up to just under 1. The order of these draws fixes the
        // pattern for a seed, so changing the loops changes the noise.
        gradient_[k][i][j] = float((s % (kSize + kSize)) - kSize) / kSize;
      }
      float len = std::sqrt(gradient_[k][i][0] * gradient_[k][i][0] + gradient_[k][i][1] * gradient_[k][i][1]);
      // A zero vector has no direction and stays zero, avoiding a division by 0.
      if (len > 0) {
        gradient_[k][i][0] /= len;
        gradient_[k][i][1] /= len;
      }
    }
  }
  // The shuffle goes on from the state the gradients left behind. It only swaps, so each value
  // from 0 to 255 still occurs once.
  for (int i = kSize - 1; i > 0; --i) {
    int k = lattice_[i];
    s = random(s);
    int j = int(s % kSize);
    lattice_[i] = lattice_[j];
    lattice_[j] = k;
  }
  // Repeating the start lets noise2() index with a lattice value plus a cell, at most 255 + 255 =
  // 510, without wrapping. The last two rounds read entries that the first two wrote.
  for (int i = 0; i < kSize + 2; ++i) {
    lattice_[kSize + i] = lattice_[i];
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 2; ++j) gradient_[k][kSize + i][j] = gradient_[k][i][j];
  }
}

float SkPerlinNoiseShader::noise2(int channel, float vx, float vy) const {
  int bx0, by0;
  float rx0, ry0;
  // kPerlinN is a multiple of 256, so it leaves the cell alone but makes small negative
  // coordinates positive, where truncation rounds down: -0.25 becomes 4095.75, cell 255 at offset
  // 0.75.
  latticeOf(vx + kPerlinN, &bx0, &rx0);
  latticeOf(vy + kPerlinN, &by0, &ry0);
  int bx1 = (bx0 + 1) & kBM, by1 = (by0 + 1) & kBM;
  float rx1 = rx0 - 1.f, ry1 = ry0 - 1.f;
  int i = lattice_[bx0], j = lattice_[bx1];
  int b00 = lattice_[i + by0], b10 = lattice_[j + by0], b01 = lattice_[i + by1], b11 = lattice_[j + by1];
  // The curve is flat at 0 and 1, so neighbouring cells join smoothly. On a lattice point both
  // weights and offsets are 0, and so is the noise.
  float sx = sCurve(rx0), sy = sCurve(ry0);
  const float(*g)[2] = gradient_[channel];
  float u = rx0 * g[b00][0] + ry0 * g[b00][1];
  float v = rx1 * g[b10][0] + ry0 * g[b10][1];
  float a = lerp(sx, u, v);
  u = rx0 * g[b01][0] + ry1 * g[b01][1];
  v = rx1 * g[b11][0] + ry1 * g[b11][1];
  float b = lerp(sx, u, v);
  return lerp(sy, a, b);
}

float SkPerlinNoiseShader::turbulence(int channel, float x, float y) const {
  float sum = 0, fx = fx_, fy = fy_, ratio = 1;
  for (int octave = 0; octave < octaves_; ++octave) {
    float n = noise2(channel, x * fx, y * fy);
    // Octaves weigh 1, 1/2, 1/4 and so on while the frequency doubles. Turbulence folds negative
    // noise upwards; fractal noise keeps the sign.
    sum += (type_ == Type::kFractalNoise ? n : std::fabs(n)) / ratio;
    fx *= 2, fy *= 2, ratio *= 2;
  }
  return sum;
}

SkColor4f SkPerlinNoiseShader::colorAt(SkPoint p) const {
  float c[4];
  for (int k = 0; k < 4; ++k) {
    float t = turbulence(k, p.fX, p.fY);
    // Signed noise is moved from around 0 to around 0.5. With zero octaves fractal noise is
    // therefore 0.5 in all channels, and turbulence is transparent black.
    float v = type_ == Type::kFractalNoise ? (t + 1) / 2 : t;
    c[k] = std::fmin(std::fmax(v, 0.f), 1.f);
  }
  return {c[0], c[1], c[2], c[3]};
}

namespace {

sk_sp<SkShader> makeNoise(SkPerlinNoiseShader::Type type, SkScalar fx, SkScalar fy, int octaves, SkScalar seed) {
  // Written as !(fx >= 0) so that NaN fails as well as negative values.
  if (!(fx >= 0) || !(fy >= 0) || !std::isfinite(fx) || !std::isfinite(fy) || octaves < 0 || !std::isfinite(seed))
    return nullptr;
  return sk_make_sp<SkPerlinNoiseShader>(type, fx, fy, octaves, seed);
}

}  // namespace

sk_sp<SkShader> SkPerlinNoiseShader::MakeFractalNoise(SkScalar fx, SkScalar fy, int octaves, SkScalar seed, const SkISize*) {
  return makeNoise(Type::kFractalNoise, fx, fy, octaves, seed);
}

sk_sp<SkShader> SkPerlinNoiseShader::MakeTurbulence(SkScalar fx, SkScalar fy, int octaves, SkScalar seed, const SkISize*) {
  return makeNoise(Type::kTurbulence, fx, fy, octaves, seed);
}

cairo_pattern_t* SkPerlinNoiseShader::makeCairoPattern(const gfx::ShaderContext& ctx) const {
  SkMatrix inverse;
  if (ctx.pixelBounds.isEmpty() || !ctx.ctm.invert(&inverse)) return nullptr;
  const SkIRect& b = ctx.pixelBounds;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width(), b.height());
  // Cairo reports failure through the status of a surface object, which still has to be destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  size_t stride = size_t(cairo_image_surface_get_stride(surface));
  for (int y = 0; y < b.height(); ++y) {
    uint8_t* row = data + size_t(y) * stride;
    for (int x = 0; x < b.width(); ++x) {
      // Samples at the pixel's centre, in device coordinates taken back through the matrix.
      SkPoint p = inverse.mapXY(float(b.fLeft + x) + 0.5f, float(b.fTop + y) + 0.5f);
      SkColor4f c = colorAt(p);
      float a = c.fA * std::fmin(std::fmax(ctx.alpha, 0.f), 1.f);
      // Cairo wants premultiplied colour: full red at alpha 0.5 stores 128 for both red and alpha.
      // The byte order is that of a little-endian ARGB word.
      row[x * 4 + 0] = uint8_t(std::lround(c.fB * a * 255));
      row[x * 4 + 1] = uint8_t(std::lround(c.fG * a * 255));
      row[x * 4 + 2] = uint8_t(std::lround(c.fR * a * 255));
      row[x * 4 + 3] = uint8_t(std::lround(a * 255));
    }
  }
  cairo_surface_mark_dirty(surface);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  // The pattern holds its own reference, so the surface lives as long as the pattern.
  cairo_surface_destroy(surface);
  // Goes to device space, then to the image's corner: with fLeft = 30, device x 30.5 reads image x
  // 0.5. Nearest filtering then returns the computed pixel unblended.
  SkMatrix toPixels = SkMatrix::Concat(SkMatrix::Translate(-float(b.fLeft), -float(b.fTop)), ctx.ctm);
  cairo_matrix_t m;
  cairo_matrix_init(&m, toPixels.getScaleX(), toPixels.getSkewY(), toPixels.getSkewX(), toPixels.getScaleY(),
                    toPixels.getTranslateX(), toPixels.getTranslateY());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}
