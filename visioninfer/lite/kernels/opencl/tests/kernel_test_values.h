#pragma once
// Inputs and comparisons shared by the OpenCL kernel tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// Within 1e-4·(1 + |want|), the tolerance of relaxed device math.
inline void ExpectNear(const std::vector<float>& got, const std::vector<double>& want,
                       const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << what << " at " << i;
  }
}

}  // namespace varsok::lite::testing
