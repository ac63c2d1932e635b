// The scale kernel against its formula.
#include <gtest/gtest.h>

#include <algorithm>

#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::ExpectNear;
using testing::Ramp;
using testing::UploadImage;

// The kernel gets the addresses of x_ and out_, so both live in the fixture and must outlive each
// kernel that Make returns.
class ScaleImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Taking p by value leaves the caller's record without tensor pointers. Since those pointers are
  // what the kernel works from, a test may refill x_ and resize out_ between launches.
  std::unique_ptr<KernelBase> Make(operators::ScaleParam p) {
    p.x = &x_;
    p.output = &out_;
    auto k =
        CreateOpenCLKernel("scale", PrecisionType::kFP16, DataLayoutType::kImageDefault, "def");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, out_;
};

TEST_F(ScaleImageTest, BiasBeforeOrAfterAndRelu6) {
  struct Case {
    float scale, bias;
    bool after;
    std::string act;
    float alpha;
  };
  // The cap is alpha and not a fixed 6: with alpha 0 the fourth case expects zero everywhere.
  const std::vector<Case> cases = {{2, 1, true, "", 6},
                                   {2, 1, false, "", 6},
                                   {1.5f, -0.5f, true, "relu6", 6},
                                   {1, 0, true, "relu6", 0},
                                   {-3, 2, false, "relu6", 2.5f}};
  // (1, 5, 2, 3): a 6 × 2 image with three padding lanes per row.
  const std::vector<int64_t> d{1, 5, 2, 3};
  // Values run from -4 to 7.6, so the relu6 cases meet both ends of the clamp: 1.5 * 7.6 - 0.5 =
  // 10.9 is cut to 6, and 1.5 * -4 - 0.5 = -6.5 becomes 0.
  const auto x = Ramp(30, -4.0f, 0.4f);
  for (const Case& c : cases) {
    UploadImage(&x_, d, x);
    out_.Resize(d);
    operators::ScaleParam p;
    p.scale = c.scale;
    p.bias = c.bias;
    p.bias_after_scale = c.after;
    p.activation_type = c.act;
    p.alpha = c.alpha;
    auto k = Make(p);
    ASSERT_NE(k, nullptr);
    k->Launch();
    std::vector<double> want;
    for (float v : x) {
      // For v = -4, scale 2 and bias 1, bias after gives -7 and bias before gives -6.
      double r = c.after ? double{c.scale} * v + c.bias : double{c.scale} * (v + double{c.bias});
      if (!c.act.empty()) r = std::min<double>(c.alpha, std::max(0.0, r));
      want.push_back(r);
    }
    ExpectNear(DownloadImage(out_), want, c.act + " scale " + std::to_string(c.scale));
  }
}

// Neither the bias order nor an activation is set, so the expected values also pin the defaults of
// ScaleParam: 2 * 3 + 1 = 7, and -1 stays -1 without a clamp at 0.
TEST_F(ScaleImageTest, TheWorkedExamplesAndAShapeChange) {
  operators::ScaleParam p;
  p.scale = 2;
  p.bias = 1;
  UploadImage(&x_, {3}, {3, 0, -1});
  out_.Resize({3});
  auto k = Make(p);
  k->Launch();
  ExpectNear(DownloadImage(out_), {7, 1, -1}, "bias after");
  UploadImage(&x_, {2, 3}, {3, 0, -1, 1, 2, 4});
  out_.Resize({2, 3});
  k->Launch();
  ExpectNear(DownloadImage(out_), {7, 1, -1, 3, 5, 9}, "new shape");
}

TEST_F(ScaleImageTest, RefusesOtherActivations) {
  for (const char* act : {"relu", "leaky_relu"}) {
    UploadImage(&x_, {2}, {1, 2});
    out_.Resize({2});
    operators::ScaleParam p;
    p.activation_type = act;
    auto k = Make(p);
    // Only Launch may throw here; creating the kernel and setting its parameters lie outside the
    // expectation.
    EXPECT_ANY_THROW(k->Launch()) << act;
  }
}

}  // namespace
}  // namespace varsok::lite
