// RfbEncoder::encode on a 1920 × 1080 desktop-like screen, as a key frame and
// with 1 % of its tiles changed, against one libjpeg-turbo JPEG of the same
// screen at quality 90; the plug-in's CRC-32 against zlib's.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "qemedia/core/rfb_codec.h"
#include "qemedia/proto/crc32.h"

namespace {

// Builds one synthetic 1920 x 1080 screen and times two encoders on it, then times two CRC-32
// functions on one 61440-byte buffer. Random data comes from fixed seeds, so the benchmarks being
// compared work on identical input. Each encoding benchmark also reports the size of its last
// output, so speed can be weighed against compression.
constexpr uint16_t kWidth = 1920, kHeight = 1080;

// Flat panels, gradients and text-like noise strips.
std::vector<uint8_t> desktop() {
  // Four bytes per pixel, 8,294,400 in all; the fourth is set to 0.
  std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
  std::mt19937 rng(3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* px = &p[(size_t(y) * kWidth + x) * 4];
      if (y < 40) {
        px[0] = 60, px[1] = 50, px[2] = 40;
      } else if (x < 300) {
        // Runs from 225 at y = 40 down to 96 at y = 1079, so it fits a byte.
        px[0] = px[1] = px[2] = static_cast<uint8_t>(230 - y / 8);
      } else if ((y / 18) % 3 == 0 && x < 1500) {
        // About three pixels in four are light, the rest dark.
        const uint8_t v = rng() % 4 ? 250 : 20;
        px[0] = px[1] = px[2] = v;
      } else {
        px[0] = static_cast<uint8_t>(x / 8), px[1] = static_cast<uint8_t>(y / 5), px[2] = 120;
      }
      px[3] = 0;
    }
  return p;
}

void BM_EncodeKeyFrame(benchmark::State& state) {
  const auto screen = desktop();
  qemedia::RfbEncoder encoder;
  encoder.setScreen(kWidth, kHeight, 24);
  qemedia::VideoFrame out;
  for (auto _ : state) {
    encoder.encode({screen.data(), uint32_t(screen.size())}, true, out);
    benchmark::DoNotOptimize(out.size);
  }
  state.counters["bytes"] = out.size;
}
BENCHMARK(BM_EncodeKeyFrame)->Unit(benchmark::kMillisecond);

void BM_EncodeOnePercentChanged(benchmark::State& state) {
  auto screen = desktop();
  qemedia::RfbEncoder encoder;
  encoder.setScreen(kWidth, kHeight, 24);
  qemedia::VideoFrame out;
  // The full frame is encoded before the timed loop, so that the timed calls can ask for a non-key
  // frame.
  encoder.encode({screen.data(), uint32_t(screen.size())}, true, out);
  // 60 * 33 = 1980 whole tiles, so 19 are touched; the last 24 rows make no whole tile and are
  // left out.
  const int tiles = (kWidth / 32) * (kHeight / 32) / 100;  // 1 % of the 32-pixel tiles
  uint8_t flip = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Wraps after 255, yet still differs from the value the previous pass wrote.
    ++flip;
    for (int t = 0; t < tiles; ++t) {
      // 97 shares no factor with the 60 columns, so the 19 tiles are all different: t = 1 gives
      // column 37, row 31.
      const int x = (t * 97) % (kWidth / 32) * 32, y = (t * 31) % (kHeight / 32) * 32;
      screen[(size_t(y) * kWidth + x) * 4] = flip;
    }
    state.ResumeTiming();
    encoder.encode({screen.data(), uint32_t(screen.size())}, false, out);
    benchmark::DoNotOptimize(out.size);
  }
  state.counters["bytes"] = out.size;
}
BENCHMARK(BM_EncodeOnePercentChanged)->Unit(benchmark::kMillisecond);

void BM_LibjpegQuality90(benchmark::State& state) {
  const auto screen = desktop();
  std::vector<uint8_t> row(size_t(kWidth) * 3);
  unsigned long size = 0;
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // With a null buffer libjpeg allocates one itself, which the caller has to free after each
    // picture.
    unsigned char* mem = nullptr;
    size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    // Must be set before jpeg_set_defaults, which picks the JPEG's own colour space from it.
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    // The defaults halve the colour resolution; factors of 1 keep it full. This has to follow
    // jpeg_set_defaults, which would overwrite it.
    for (int i = 0; i < c.num_components; ++i)
      c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      const uint8_t* src = &screen[size_t(c.next_scanline) * kWidth * 4];
      for (int x = 0; x < kWidth; ++x) {
        // The screen stores blue first, so bytes 2, 1, 0 become the R, G, B that JCS_RGB expects.
        row[x * 3] = src[x * 4 + 2];
        row[x * 3 + 1] = src[x * 4 + 1];
        row[x * 3 + 2] = src[x * 4];
      }
      JSAMPROW r = row.data();
      // Advances next_scanline, which is what ends the loop.
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    free(mem);
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_LibjpegQuality90)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
  std::vector<uint8_t> part(61440);
  std::mt19937 rng(1);
  for (auto& b : part) b = static_cast<uint8_t>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(qemedia::proto::crc32(part.data(), part.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(part.size()));
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32(benchmark::State& state) {
  std::vector<uint8_t> part(61440);
  std::mt19937 rng(1);
  for (auto& b : part) b = static_cast<uint8_t>(rng());
  // The leading :: selects zlib's function, and 0 is its starting value.
  for (auto _ : state) benchmark::DoNotOptimize(::crc32(0, part.data(), uInt(part.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(part.size()));
}
BENCHMARK(BM_ZlibCrc32);

}  // namespace
