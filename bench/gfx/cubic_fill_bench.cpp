// 1000 cubic fills on a 512x512 surface: through the canvas (path building, paint
// translation, bounded-operator checks) against the same fills made with Cairo directly.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "platform/gfx/raster/sk_surface.h"

namespace {

// Times filling a fixed set of random closed cubics through the canvas and through Cairo. The
// generator has a constant seed, so both benchmarks get identical shapes, built before timing
// starts. The eight floats are x, y pairs in drawing order: start, first control point, second
// control point, end. Neither surface is cleared between iterations, so the translucent fills keep
// blending over earlier ones.
struct Cubic {
  float p[8];
};

std::vector<Cubic> cubics() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(0, 512);
  std::vector<Cubic> out(1000);
  for (auto& c : out)
    for (float& v : c.p) v = d(rng);
  return out;
}

void BM_CanvasCubicFills(benchmark::State& state) {
  auto shapes = cubics();
  auto surface = SkSurface::MakeRasterN32Premul(512, 512);
  SkPaint paint;
  paint.setAntiAlias(true);
  // Alpha comes first: 0x80 is about half opaque, over red 0x33, green 0x66 and blue 0x99. The
  // Cairo benchmark passes the same four bytes divided by 255.
  paint.setColor(0x80336699);
  for (auto _ : state) {
    SkCanvas* c = surface->getCanvas();
    for (const Cubic& s : shapes) {
      SkPath path;
      path.moveTo(s.p[0], s.p[1]).cubicTo(s.p[2], s.p[3], s.p[4], s.p[5], s.p[6], s.p[7]).close();
      c->drawPath(path, paint);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CanvasCubicFills)->Unit(benchmark::kMillisecond);

void BM_CairoCubicFills(benchmark::State& state) {
  auto shapes = cubics();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 512, 512);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    for (const Cubic& s : shapes) {
      // Source and antialias mode are set again for each shape inside a save and restore pair, so
      // their cost belongs to each fill.
      cairo_save(cr);
      cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x80 / 255.0);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      cairo_new_path(cr);
      cairo_move_to(cr, s.p[0], s.p[1]);
      cairo_curve_to(cr, s.p[2], s.p[3], s.p[4], s.p[5], s.p[6], s.p[7]);
      cairo_close_path(cr);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoCubicFills)->Unit(benchmark::kMillisecond);

}  // namespace
