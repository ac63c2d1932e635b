// Decoding a 1024x1024 RGBA PNG: the codec (header check, decode, premultiplied image) against
// libpng's own read loop into a row buffer.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/gfx/codec/sk_codec.h"
#include "platform/gfx/raster/sk_surface.h"
#include "platform/gfx/shader/sk_gradient_shader.h"

namespace {

// Gradients and shapes with some transparency: neither trivially compressible nor noise.
sk_sp<SkData> samplePng() {
  // The image is drawn and encoded on the first call only. Both benchmarks call this before their
  // timed loops, so they decode the same bytes and the encoding is not measured.
  static sk_sp<SkData> png = [] {
    auto surface = SkSurface::MakeRasterN32Premul(1024, 1024);
    SkCanvas* c = surface->getCanvas();
    const SkPoint pts[2] = {{0, 0}, {1024, 1024}};
    const SkColor colors[3] = {0xFFFF8000, 0x8000FF80, 0xFF0040FF};
    SkPaint paint;
    // Null positions space the three colours evenly, at 0, 0.5 and 1.
    paint.setShader(SkGradientShader::MakeLinear(pts, colors, nullptr, 3, SkTileMode::kMirror));
    c->drawRect(SkRect::MakeWH(1024, 1024), paint);
    SkPaint dots;
    dots.setAntiAlias(true);
    for (int i = 0; i < 200; ++i) {
      // Green carries into red for larger i, but the product stays below the alpha byte: i = 199
      // gives 0xC95A71, so alpha remains 0xC0.
      dots.setColor(0xC0000000 | uint32_t(i * 0x010307));
      c->drawCircle(float((i * 97) % 1024), float((i * 61) % 1024), float(5 + i % 40), dots);
    }
    return surface->makeImageSnapshot()->encodeToData();
  }();
  return png;
}

void BM_CodecDecodePng(benchmark::State& state) {
  sk_sp<SkData> data = samplePng();
  for (auto _ : state) {
    auto codec = SkCodec::MakeFromData(data);
    auto [image, result] = codec->getImage();
    if (result != SkCodec::kSuccess) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.get());
  }
  // Throughput counts compressed input bytes, not decoded pixels, in both benchmarks.
  state.SetBytesProcessed(state.iterations() * int64_t(data->size()));
}
BENCHMARK(BM_CodecDecodePng)->Unit(benchmark::kMillisecond);

// Read cursor over the encoded bytes: the next byte and how many remain. It borrows the memory, so
// the data must outlive it.
struct Reader {
  const uint8_t* p;
  size_t left;
};

void BM_LibpngReadLoop(benchmark::State& state) {
  sk_sp<SkData> data = samplePng();
  std::vector<uint8_t> row;
  for (auto _ : state) {
    // A read struct serves one image, so each iteration makes a new one, and its setup is part of
    // the time.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{data->bytes(), data->size()};
    png_set_read_fn(png, &reader, [](png_structp s, png_bytep out, png_size_t n) {
      auto* r = static_cast<Reader*>(png_get_io_ptr(s));
      // Checked before the copy so it cannot run past the data. png_error does not return; it
      // jumps back to the setjmp below.
      if (n > r->left) png_error(s, "short");
      std::memcpy(out, r->p, n);
      r->p += n, r->left -= n;
    });
    // Zero on the direct call; a libpng error comes back here with a nonzero value and skips to
    // the cleanup. The row vector lives outside, so a jump does not bypass its destructor.
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_read_info(png, info);
      png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_filler(png, 0xff, PNG_FILLER_AFTER);
      // Must follow the transformation settings, because the row size is asked for next and has to
      // include them: 1024 pixels of four bytes give 4096.
      png_read_update_info(png, info);
      row.resize(png_get_rowbytes(png, info));
      // Each row overwrites the last, so no full image is kept.
      for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, row.data(), nullptr);
      benchmark::DoNotOptimize(row.data());
      (void)w;
    }
    png_destroy_read_struct(&png, &info, nullptr);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(data->size()));
}
BENCHMARK(BM_LibpngReadLoop)->Unit(benchmark::kMillisecond);

}  // namespace
