#pragma once
// Inputs and comparisons shared by the OpenCL kernel tests.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::testing {

// The float pixels of an image tensor's first width × height pixels, four
// lanes each, once the queue has finished.
inline std::vector<float> RawPixels(const TensorLite& t, size_t width, size_t height) {
  CLRuntime::Global()->command_queue().finish();
  std::vector<float> pixels(width * height * 4);
  TargetWrapperCL::ImgcpySync(pixels.data(), t.buffer()->data(), width, height, 0, 0,
                              IoDirection::DeviceToHost);
  return pixels;
}

// from, from + step, ... (n values).
inline std::vector<float> Ramp(int64_t n, float from, float step) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = from + step * static_cast<float>(i);
  return v;
}

inline int64_t Count(const std::vector<int64_t>& dims) {
  int64_t n = 1;
  for (int64_t d : dims) n *= d;
  return n;
}

// Pixel (x, y) of a tensor's default-layout image as the common sampler reads
// it: 0 past the image's edge and in the lanes past the last channel.
inline std::array<double, 4> ImagePixel(const std::vector<int64_t>& dims,
                                        const std::vector<float>& v, int64_t x, int64_t y) {
  std::vector<int64_t> d(4 - dims.size(), 1);
  d.insert(d.end(), dims.begin(), dims.end());
  const int64_t n_ = d[0], c_ = d[1], h_ = d[2], w_ = d[3];
  std::array<double, 4> lanes{0, 0, 0, 0};
  if (x < 0 || y < 0 || x >= w_ * ((c_ + 3) / 4) || y >= n_ * h_) return lanes;
  for (int i = 0; i < 4; ++i) {
    const int64_t c = x / w_ * 4 + i;
    if (c < c_) lanes[i] = v[static_cast<size_t>(((y / h_ * c_ + c) * h_ + y % h_) * w_ + x % w_)];
  }
  return lanes;
}

// The NCHW values of an output of `dims` whose pixel (x, y) is `pixel(x, y)`.
inline std::vector<double> FromPixels(
    const std::vector<int64_t>& dims,
    const std::function<std::array<double, 4>(int64_t, int64_t)>& pixel) {
  std::vector<int64_t> d(4 - dims.size(), 1);
  d.insert(d.end(), dims.begin(), dims.end());
  std::vector<double> out;
  for (int64_t n = 0; n < d[0]; ++n)
    for (int64_t c = 0; c < d[1]; ++c)
      for (int64_t h = 0; h < d[2]; ++h)
        for (int64_t w = 0; w < d[3]; ++w)
          out.push_back(pixel(c / 4 * d[3] + w, n * d[2] + h)[c % 4]);
  return out;
}

// Within 1e-4·(1 + |want|), the tolerance of relaxed device math.
inline void ExpectNear(const std::vector<float>& got, const std::vector<double>& want,
                       const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << what << " at " << i;
  }
}

}  // namespace varsok::lite::testing
