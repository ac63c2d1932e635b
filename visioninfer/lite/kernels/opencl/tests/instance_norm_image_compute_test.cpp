// The instance norm image kernel against per-plane normalisation in double
// loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::ExpectNear;
using testing::UploadImage;

std::vector<double> Reference(const std::vector<int64_t>& d, const std::vector<float>& x,
                              const std::vector<float>& scale, const std::vector<float>& bias,
                              float eps, bool relu) {
  const int64_t N = d[0], C = d[1], HW = d[2] * d[3];
  std::vector<double> out(x.size());
  for (int64_t n = 0; n < N; ++n)
    for (int64_t c = 0; c < C; ++c) {
      const size_t base = static_cast<size_t>((n * C + c) * HW);
      double mean = 0, var = 0;
      for (int64_t i = 0; i < HW; ++i) mean += x[base + i];
      mean /= static_cast<double>(HW);
      for (int64_t i = 0; i < HW; ++i) var += (x[base + i] - mean) * (x[base + i] - mean);
      var /= static_cast<double>(HW);
      for (int64_t i = 0; i < HW; ++i) {
        double v = (x[base + i] - mean) / std::sqrt(var + eps) * scale[static_cast<size_t>(c)] +
                   bias[static_cast<size_t>(c)];
        out[base + i] = relu ? std::max(v, 0.0) : v;
      }
    }
  return out;
}

std::vector<float> Values(int64_t n, int seed) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    v[static_cast<size_t>(i)] = static_cast<float>((i * 31 + seed * 17) % 97) / 24.0f - 2.0f;
  }
  return v;
}

class InstanceNormImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  void Bind(const std::vector<int64_t>& d, const std::vector<float>& x) {
    UploadImage(&x_, d, x);
    y_.Resize(d);
    scale_.Resize({d[1]});
    bias_.Resize({d[1]});
    const auto s = Values(d[1], 1), b = Values(d[1], 2);
    std::copy(s.begin(), s.end(), scale_.mutable_data<float>());
    std::copy(b.begin(), b.end(), bias_.mutable_data<float>());
  }

  std::unique_ptr<KernelBase> Make(const std::string& act) {
    operators::InstanceNormParam p;
    p.x = &x_;
    p.y = &y_;
    p.scale = &scale_;
    p.bias = &bias_;
    p.epsilon = 1e-5f;
    p.activation_type = act;
    auto k = CreateOpenCLKernel("instance_norm", PrecisionType::kFP16,
                                DataLayoutType::kImageDefault, "ImageDefault");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  std::vector<double> Want(const std::vector<int64_t>& d, const std::vector<float>& x, bool relu) {
    const float* s = scale_.data<float>();
    const float* b = bias_.data<float>();
    return Reference(d, x, std::vector<float>(s, s + d[1]), std::vector<float>(b, b + d[1]),
                     1e-5f, relu);
  }

  TensorLite x_, y_, scale_, bias_;
};

TEST_F(InstanceNormImageTest, WidthsAndHeightsOfEveryWorkGroupSize) {
  // Widths 20 (an item per column) and 300 (256 items, more than the 64 or
  // 128 rows of the plane), five channels, batches of 1 and 3, with and
  // without ReLU.
  const struct {
    std::vector<int64_t> dims;
    std::string act;
  } cases[] = {{{1, 5, 64, 300}, ""},
               {{3, 5, 128, 20}, "relu"},
               {{2, 3, 7, 9}, ""},
               {{1, 8, 1, 1}, "relu"}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.dims[0]) + "×" + std::to_string(c.dims[2]) + "×" +
                             std::to_string(c.dims[3]) + " " + c.act;
    const auto x = Values(Count(c.dims), 3);
    Bind(c.dims, x);
    auto k = Make(c.act);
    ASSERT_NE(k, nullptr);
    k->Launch();
    ExpectNear(DownloadImage(y_), Want(c.dims, x, c.act == "relu"), what);
  }
}

TEST_F(InstanceNormImageTest, ANewBatchOrChannelCountRebuildsTheScaleAndBias) {
  auto k = Make("");
  for (const std::vector<int64_t>& d :
       std::vector<std::vector<int64_t>>{{1, 3, 4, 5}, {3, 3, 4, 5}, {2, 6, 4, 5}}) {
    const auto x = Values(Count(d), static_cast<int>(d[0] + d[1]));
    Bind(d, x);
    k->Launch();
    ExpectNear(DownloadImage(y_), Want(d, x, false), "batch " + std::to_string(d[0]));
  }
}

TEST_F(InstanceNormImageTest, RefusesActivationsItCannotFuse) {
  Bind({1, 2, 2, 2}, Values(8, 1));
  for (const char* act : {"relu6", "leaky_relu"}) {
    auto k = Make(act);
    EXPECT_ANY_THROW(k->Launch()) << act;
  }
}

}  // namespace
}  // namespace varsok::lite
