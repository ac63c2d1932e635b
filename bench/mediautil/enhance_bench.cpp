// The frame enhancer on a 1920x1080 frame per format, against one
// cv::filter2D call on the same matrix and a naive loop of the same mask.

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "mediautil/enhancer/enhance.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The fixed seed gives the same bytes on every run, so timings of different runs and formats rest
// on equal input.
std::vector<uint8_t> noise(size_t n) {
  std::mt19937 gen(1);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

void BM_EnhanceBgr(benchmark::State& state) {
  void* p = ocu_velacord_enhance_init("");
  // `out` starts as a copy of `in` only to get a buffer of the same size.
  auto in = noise(static_cast<size_t>(kWidth) * kHeight * 3), out = in;
  EnhanceFrame fi{}, fo{};
  // The height comes before the width in this initializer. The output frame gets just a data
  // pointer and keeps its zeroed size.
  fi.head.bgr = {in.data(), kHeight, kWidth};
  fo.head.bgr.data = out.data();
  for (auto _ : state) benchmark::DoNotOptimize(ocu_velacord_enhance_process_frame_ptr(p, &fi, 1, 0, &fo));
  ocu_velacord_enhance_close(p);
}
BENCHMARK(BM_EnhanceBgr)->Unit(benchmark::kMillisecond);

// Shared body of the two planar benchmarks: format 1 fills the `i420` member, any other value the
// `luma` member, and the same number is passed to the enhancer, so the two must agree.
void frameYuv(benchmark::State& state, int format) {
  void* p = ocu_velacord_enhance_init("");
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  // Each chroma plane has half the width and half the height, a quarter of the bytes: 2073600 for
  // luma, 518400 for u and for v.
  auto y = noise(luma), u = noise(luma / 4), v = noise(luma / 4), oy = y, ou = u, ov = v;
  EnhanceFrame fi{}, fo{};
  EnhancePlanes in{y.data(), u.data(), v.data(), kHeight, kWidth},
      out{oy.data(), ou.data(), ov.data(), 0, 0};
  if (format == 1) {
    fi.head.i420 = in;
    fo.head.i420 = out;
  } else {
    fi.luma = in;
    fo.luma = out;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(ocu_velacord_enhance_process_frame_ptr(p, &fi, 1, format, &fo));
  ocu_velacord_enhance_close(p);
}
void BM_EnhanceI420(benchmark::State& state) { frameYuv(state, 1); }
void BM_EnhanceLuma(benchmark::State& state) { frameYuv(state, 2); }
BENCHMARK(BM_EnhanceI420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnhanceLuma)->Unit(benchmark::kMillisecond);

// The weights add up to one, 21/13 - 8/13, so flat areas keep their value: a patch of 100 gives
// 161.5 - 61.5 = 100, while differences from the neighbours are amplified.
cv::Mat kernel() {
  cv::Mat k(3, 3, CV_32F, cv::Scalar(-1.0f / 13.0f));
  k.at<float>(1, 1) = 21.0f / 13.0f;
  return k;
}

void BM_Filter2DBgr(benchmark::State& state) {
  auto in = noise(static_cast<size_t>(kWidth) * kHeight * 3);
  // The matrix wraps the memory of `in` without copying it, so the vector must outlive it.
  const cv::Mat src(kHeight, kWidth, CV_8UC3, in.data()), k = kernel();
  cv::Mat dst;
  for (auto _ : state) {
    // Depth -1 keeps 8-bit output and the point (-1, -1) centres the mask. `dst` is allocated on
    // the first call and reused after that.
    cv::filter2D(src, dst, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(dst.data);
  }
}
BENCHMARK(BM_Filter2DBgr)->Unit(benchmark::kMillisecond);

void BM_NaiveLuma(benchmark::State& state) {
  auto in = noise(static_cast<size_t>(kWidth) * kHeight), out = in;
  // Mirrors an index outside the frame without repeating the edge pixel, as BORDER_REFLECT_101
  // does: row -1 reads row 1, and row 1080 reads 2 * 1080 - 2 - 1080 = 1078.
  const auto at = [&](int r, int c) {
    r = r < 0 ? -r : r >= kHeight ? 2 * kHeight - 2 - r : r;
    c = c < 0 ? -c : c >= kWidth ? 2 * kWidth - 2 - c : c;
    return static_cast<float>(in[static_cast<size_t>(r) * kWidth + c]);
  };
  for (auto _ : state) {
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c) {
        float s = 21.0f / 13.0f * at(r, c);
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if (dr || dc) s -= at(r + dr, c + dc) / 13.0f;
        // Rounds and clamps, since the sum can leave the byte range: 255 among zeros gives about
        // 412 and is stored as 255, 0 among 255s gives about -157 and is stored as 0. Writing to a
        // separate buffer keeps the neighbours still to be read unchanged.
        out[static_cast<size_t>(r) * kWidth + c] = cv::saturate_cast<uint8_t>(s);
      }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NaiveLuma)->Unit(benchmark::kMillisecond);

}  // namespace
