// A 512x512 fill with a three-stop linear gradient: through the canvas and its gradient shader
// against the same Cairo pattern filled directly.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/shader/sk_gradient_shader.h"

namespace {

void BM_CanvasGradientFill(benchmark::State& state) {
  auto surface = SkSurface::MakeRasterN32Premul(512, 512);
  const SkPoint pts[2] = {{0, 0}, {512, 256}};
  const SkColor colors[3] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF};
  const float pos[3] = {0, 0.4f, 1};
  SkPaint paint;
  for (auto _ : state) {
    // The shader is made for each fill, as the element model does for each draw.
    paint.setShader(SkGradientShader::MakeLinear(pts, colors, pos, 3, SkTileMode::kMirror));
    surface->getCanvas()->drawRect(SkRect::MakeWH(512, 512), paint);
  }
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_CanvasGradientFill)->Unit(benchmark::kMicrosecond);

void BM_CairoGradientFill(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 512, 512);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 512, 256);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.4, 0, 1, 0, 128 / 255.);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, 512, 512);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  cairo_surface_flush(surface);
  state.SetItemsProcessed(state.iterations() * 512 * 512);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoGradientFill)->Unit(benchmark::kMicrosecond);

}  // namespace
