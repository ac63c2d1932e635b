// A 1024x1024 layer blurred with a deviation of 4: through a filtered layer (the evaluator's
// three box passes a direction) against a naive separable Gaussian over the same pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gfx/filter/sk_image_filters.h"
#include "platform/gfx/raster/sk_surface.h"

namespace {

// Draws sixteen overlapping rectangles and times blurring them in two ways. The layer benchmark
// redraws the content into a filtered layer in each iteration; the naive one draws it once and
// reads the pixels through a pixmap, so drawing is timed only in the first. Both use the size and
// deviation below and count pixels as items, which makes their rates comparable.
constexpr int kSide = 1024;
constexpr float kSigma = 4;

void drawContent(SkCanvas* c) {
  SkPaint paint;
  for (int i = 0; i < 16; ++i) {
    // The multiplication never carries between colour bytes or into alpha: the last rectangle, i =
    // 15, gets 0xFFE1964B.
    paint.setColor(0xFF000000 | uint32_t(i * 0x0F0A05));
    c->drawRect(SkRect::MakeXYWH(float(i * 64), float(i * 48), 300, 200), paint);
  }
}

void BM_FilteredLayerBlur(benchmark::State& state) {
  auto surface = SkSurface::MakeRasterN32Premul(kSide, kSide);
  SkPaint layer;
  layer.setImageFilter(SkImageFilters::Blur(kSigma, kSigma, SkTileMode::kDecal, nullptr));
  for (auto _ : state) {
    SkCanvas* c = surface->getCanvas();
    // The surface is reused, so without this clear each blurred layer would be composited over the
    // previous one.
    c->clear(0);
    c->saveLayer(nullptr, &layer);
    drawContent(c);
    // Closing the layer is what runs the blur and composites the result onto the surface.
    c->restore();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_FilteredLayerBlur)->Unit(benchmark::kMillisecond);

// The baseline: the content drawn once, then every iteration converts to floats, convolves
// rows and columns with a kernel of radius 3 sigma and converts back.
void BM_NaiveSeparableBlur(benchmark::State& state) {
  auto surface = SkSurface::MakeRasterN32Premul(kSide, kSide);
  drawContent(surface->getCanvas());
  SkPixmap pm;
  surface->peekPixels(&pm);
  // For a deviation of 4 this is 12, so the kernel has 25 weights.
  const int r = int(std::ceil(3 * kSigma));
  std::vector<float> kernel(size_t(2 * r + 1));
  float sum = 0;
  for (int i = -r; i <= r; ++i) sum += kernel[size_t(i + r)] = std::exp(-float(i * i) / (2 * kSigma * kSigma));
  // Weights must add up to 1, or the blur would brighten or darken the image.
  for (float& k : kernel) k /= sum;
  std::vector<float> a(size_t(kSide) * kSide * 4), b(a.size());
  std::vector<uint8_t> out(a.size());
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(pm.addr8(0, y));
      for (int i = 0; i < kSide * 4; ++i) a[size_t(y) * kSide * 4 + size_t(i)] = row[i];
    }
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int c = 0; c < 4; ++c) {
          float v = 0;
          for (int i = -r; i <= r; ++i) {
            int xx = x + i;
            // Samples outside the image are left out and the weights are not rescaled, so edges
            // fade as if surrounded by transparent black, like the decal mode of the layer.
            if (xx >= 0 && xx < kSide) v += kernel[size_t(i + r)] * a[(size_t(y) * kSide + size_t(xx)) * 4 + size_t(c)];
          }
          b[(size_t(y) * kSide + size_t(x)) * 4 + size_t(c)] = v;
        }
    // The column pass needs the complete row pass, since it reads up to 12 rows below the current
    // one.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int c = 0; c < 4; ++c) {
          float v = 0;
          for (int i = -r; i <= r; ++i) {
            int yy = y + i;
            if (yy >= 0 && yy < kSide) v += kernel[size_t(i + r)] * b[(size_t(yy) * kSide + size_t(x)) * 4 + size_t(c)];
          }
          out[(size_t(y) * kSide + size_t(x)) * 4 + size_t(c)] = uint8_t(std::lround(std::fmin(v, 255.f)));
        }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_NaiveSeparableBlur)->Unit(benchmark::kMillisecond);

}  // namespace
