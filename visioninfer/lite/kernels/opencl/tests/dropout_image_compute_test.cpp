// The dropout image kernel at inference against its formula and the x86
// dropout.
#include <gtest/gtest.h>

#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/kernels/opencl/tests/x86_reference.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::ExpectNear;
using testing::Ramp;
using testing::UploadImage;

class DropoutImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
};

TEST_F(DropoutImageTest, ScalesLikeTheX86KernelForEachImplementationAndRank) {
  // Any text other than upscale_in_train is expected to scale like downgrade_in_infer, which the
  // third case checks.
  const struct {
    std::vector<int64_t> dims;
    std::string implementation;
  } cases[] = {{{2, 5, 3, 4}, "downgrade_in_infer"},
               {{2, 5, 3, 4}, "upscale_in_train"},
               {{5, 3, 4}, "some other text"},
               {{3, 7}, "downgrade_in_infer"},
               {{6}, "downgrade_in_infer"}};
  for (const auto& c : cases) {
    const std::string what = c.implementation + " rank " + std::to_string(c.dims.size());
    // The ramp starts at -3 and rises by 0.1, so the rank-4 and rank-3 cases cover both signs.
    const auto x = Ramp(Count(c.dims), -3.0f, 0.1f);
    // Fresh tensors for each case keep an image of an earlier, larger shape from being reused.
    TensorLite x_img, out_img, x_host, out_host;
    UploadImage(&x_img, c.dims, x);
    out_img.Resize(c.dims);
    operators::DropoutParam p;
    p.dropout_prob = 0.3f;
    p.is_test = true;
    p.dropout_implementation = c.implementation;
    p.x = &x_img;
    p.output = &out_img;
    auto k = CreateOpenCLKernel("dropout", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                "image2d");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();

    const std::vector<float> got = DownloadImage(out_img);
    if (c.implementation == "upscale_in_train") {
      // Here inference passes the input through, so the values must match exactly rather than
      // within a tolerance.
      EXPECT_EQ(got, x) << what;
    } else {
      std::vector<double> scaled;
      // The factor is 1 - dropout_prob = 0.7, so the first input -3.0 becomes -2.1.
      for (float v : x) scaled.push_back(0.7 * v);
      ExpectNear(got, scaled, what);
    }
    // The x86 kernel serves matrices and up.
    if (c.dims.size() < 2) continue;
    x_host.Resize(c.dims);
    std::copy(x.begin(), x.end(), x_host.mutable_data<float>());
    out_host.Resize(c.dims);
    // The same parameters now point at host tensors, which is fine because the OpenCL result has
    // already been downloaded into got.
    p.x = &x_host;
    p.output = &out_host;
    testing::RunX86Kernel("dropout", p);
    const float* ref = out_host.data<float>();
    ExpectNear(got, std::vector<double>(ref, ref + Count(c.dims)), what + " against x86");
  }
}

}  // namespace
}  // namespace varsok::lite
