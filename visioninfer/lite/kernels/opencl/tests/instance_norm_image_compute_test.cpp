// The instance norm image kernel against per-plane normalisation in double
// loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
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

// Each (n, c) plane is normalised on its own: subtract its mean, divide by sqrt(var + eps), then
// apply the scale and bias of channel c, which the batches share. The variance divides by HW, not
// HW − 1. ReLU comes last, after the bias.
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
      // A second pass, because the variance needs the finished mean.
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

// Repeatable values from −2 to 2: the remainder runs from 0 to 96, and 96 / 24 − 2 = 2. As 31 and
// 97 share no factor, 97 values in a row are distinct. The seed shifts the sequence, so for seed 1
// the first value is 17 / 24 − 2, about −1.29.
std::vector<float> Values(int64_t n, int seed) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    v[static_cast<size_t>(i)] = static_cast<float>((i * 31 + seed * 17) % 97) / 24.0f - 2.0f;
  }
  return v;
}

// Bind fills the tensors, Make builds a kernel whose parameters point at them, and Want computes
// the expected result from the same scale and bias. Since the kernel holds pointers, a later Bind
// changes what an existing kernel works on. Want must follow the Bind whose data it describes.
class InstanceNormImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // The input goes to the device as an image, while scale and bias stay in host memory with one
  // value per channel. The output gets just its shape here.
  void Bind(const std::vector<int64_t>& d, const std::vector<float>& x) {
    UploadImage(&x_, d, x);
    y_.Resize(d);
    scale_.Resize({d[1]});
    bias_.Resize({d[1]});
    // Different seeds keep scale and bias apart, so swapping them would show. Channel 1 has scale
    // (31 + 17) / 24 − 2 = 0, which makes its expected output the bias alone, about 0.71, for any
    // input.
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
    // Want passes the same epsilon to Reference; the two must be changed together.
    p.epsilon = 1e-5f;
    p.activation_type = act;
    auto k = CreateOpenCLKernel("instance_norm", PrecisionType::kFP16,
                                DataLayoutType::kImageDefault, "ImageDefault");
    // A failed creation is handed back as null, so callers can assert on it.
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  // Copies the first d[1] values of scale and bias, so d must have the channel count of the last
  // Bind.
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
  // In the {1, 8, 1, 1} case each plane is a single element equal to its mean, so the result is
  // the bias cut at 0 by ReLU. The variance is 0 there, and epsilon alone keeps the division
  // defined.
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
  // The kernel is made before any data is bound. This works because its parameters hold the
  // addresses of the fixture's tensors, which are filled before each launch.
  auto k = Make("");
  // The second shape changes the batch alone and the third changes batch and channels together.
  // Scale or bias data kept from an earlier shape would not fit the later one.
  for (const std::vector<int64_t>& d :
       std::vector<std::vector<int64_t>>{{1, 3, 4, 5}, {3, 3, 4, 5}, {2, 6, 4, 5}}) {
    // The seeds are 4, 6 and 8, so a result left over from an earlier round would not match.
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
    // The refusal is expected from Launch: creating the kernel and setting its parameters happen
    // outside the check.
    EXPECT_ANY_THROW(k->Launch()) << act;
  }
}

TEST_F(InstanceNormImageTest, PlanesOf64Or128RowsBuildWithSmallerLocalSums) {
  using Kernel = kernels::opencl::ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault>;
  const struct {
    std::vector<int64_t> dims;
    std::string act;
    // The exact option string, including the leading blank and the order, with the row define
    // before RELU. Heights 63 and 65 sit on either side of 64 and must get no row define.
    std::string options;
  } cases[] = {{{1, 5, 64, 100}, "", " -DLOCAL_MEM_64"},
               {{1, 3, 128, 300}, "relu", " -DLOCAL_MEM_128 -DRELU"},
               {{1, 3, 63, 70}, "relu", " -DRELU"},
               {{1, 3, 65, 70}, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const auto x = Values(Count(c.dims), 5);
    Bind(c.dims, x);
    auto k = Make(c.act);
    ASSERT_NE(k, nullptr);
    k->Launch();
    // The options are a member of the image kernel frame and not of KernelBase. The pointer cast
    // gives null if the kernel is of another type, which the assertion then reports.
    const auto* kernel = dynamic_cast<const Kernel*>(k.get());
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->build_options(), c.options);
    // Wider planes than the local sums still normalise every column.
    ExpectNear(DownloadImage(y_), Want(c.dims, x, c.act == "relu"), c.options);
  }
}

// Launches one device function of the instance norm file through the frame.
class PlaneProbe
    : public kernels::opencl::ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  // Empty because the test launches through LaunchFor, where it also sets the work-group size.
  void Run() override {}
  kernels::opencl::ImageKernelCore& core() { return core_; }
  void LaunchFor(const std::vector<size_t>& global, const std::vector<size_t>& local) {
    Launch(global, local);
  }
};

// The file's second function normalises one plane per work-group with a
// halving reduction; the kernel never launches it, other programs may.
TEST_F(InstanceNormImageTest, TheFileAlsoHoldsTheOnePassPlaneNormalisation) {
  // Two batches of four channels make one channel group, so the image is 5 pixels wide and 2 × 3 =
  // 6 high.
  const std::vector<int64_t> d{2, 4, 3, 5};
  const auto x = Values(Count(d), 7);
  Bind(d, x);
  // Scale and bias as (N, C, 1, 1) images: pixel (g, n) holds channels 4g..4g+3.
  std::vector<float> s(8), b(8);
  // Eight values are two batches of four channels. The index i % 4 repeats the channel values for
  // each batch, which is what Reference assumes.
  for (size_t i = 0; i < 8; ++i) {
    s[i] = scale_.data<float>()[i % 4];
    b[i] = bias_.data<float>()[i % 4];
  }
  TensorLite scale_image, bias_image;
  UploadImage(&scale_image, {2, 4, 1, 1}, s);
  UploadImage(&bias_image, {2, 4, 1, 1}, b);
  y_.Resize(d);

  PlaneProbe probe;
  auto ctx = std::make_unique<KernelContext>();
  ctx->As<OpenCLContext>().InitOnce();
  probe.SetContext(std::move(ctx));
  probe.core().kernel_func_name = "instance_norm_varsok";
  probe.core().BuildAndKeep(&probe, "image/instance_norm_kernel.cl");
  probe.core().SetImage(0, x_.buffer()->data());
  // Width 5 and height 6 are W × 1 channel group and N × H for the shape above.
  probe.core().SetImage(1, kernels::opencl::MutableImageOf(&y_, 5, 6));
  probe.core().SetImage(2, scale_image.buffer()->data());
  probe.core().SetImage(3, bias_image.buffer()->data());
  probe.core().SetFloat(4, 1e-5f);
  // The plane's height H = 3, followed by its width W = 5.
  probe.core().SetInt(5, 3);
  probe.core().SetInt(6, 5);
  // Four items per plane (fewer than its 15 elements), one group per (g, n).
  probe.LaunchFor({4, 2}, {4, 1});
  ExpectNear(DownloadImage(y_), Want(d, x, false), "one-pass");
}

}  // namespace
}  // namespace varsok::lite
