// The activation kernel on the build machine's OpenCL device against double
// loops over the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::UploadImage;

// Drives the activation kernels through one fixture: RunOp uploads the input as an image, creates
// the kernel for an op and alias, launches it and downloads the output, and ExpectNear holds that
// against values computed from the same input. The tensors and the last kernel stay in the fixture
// after RunOp returns, which lets a test launch the same kernel again on new shapes. Refused
// settings show up as exceptions that pass out of RunOp.
std::vector<float> Ramp(int64_t n, float from, float step) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = from + step * static_cast<float>(i);
  return v;
}

// The margin is absolute near zero and relative further out: a wanted 0 allows 0.0001, a wanted 10
// allows 0.0011. A size mismatch ends this helper before the loop could index past `want`, but the
// calling test goes on.
void ExpectNear(const std::vector<float>& got, const std::vector<double>& want,
                const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << what << " at " << i;
  }
}

class ActivationImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Runs `op_type` over x of `dims` (values `in`) and returns Out.
  std::vector<float> RunOp(const std::string& op_type, const std::string& alias,
                           operators::ActivationParam p, const std::vector<int64_t>& dims,
                           const std::vector<float>& in) {
    UploadImage(&x_, dims, in);
    out_.Resize(dims);
    // `p` is a copy, so pointing it at the fixture's tensors leaves the caller's param as it was.
    p.x = &x_;
    p.output = &out_;
    kernel_ = CreateOpenCLKernel(op_type, PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                 alias);
    // EXPECT, not ASSERT, because ASSERT needs a function returning void. The empty vector
    // returned for a null kernel then fails ExpectNear's size check.
    EXPECT_NE(kernel_, nullptr) << op_type;
    if (kernel_ == nullptr) return {};
    kernel_->SetParam(p);
    kernel_->Launch();
    return DownloadImage(out_);
  }

  TensorLite x_, out_, alpha_;
  // Declared after the tensors and so destroyed before them: the kernel's param holds pointers to
  // x_ and out_.
  std::unique_ptr<KernelBase> kernel_;
};

TEST_F(ActivationImageTest, EachTypeMatchesItsFormula) {
  struct Case {
    std::string op, alias;
    std::function<void(operators::ActivationParam&)> set;
    std::function<double(double)> f;
  };
  const std::vector<Case> cases = {
      {"relu", "ImageDefault", [](auto& p) { p.act_type = ActivationType::kRelu; },
       [](double v) { return std::max(v, 0.0); }},
      {"relu6", "ImageDefault",
       [](auto& p) {
         p.act_type = ActivationType::kRelu6;
         // The relu6 case after this one sets no threshold and expects 6, so it pins the param's
         // default.
         p.relu6_threshold = 3.0f;
       },
       [](double v) { return std::min(std::max(v, 0.0), 3.0); }},
      {"relu6", "ImageDefault", [](auto& p) { p.act_type = ActivationType::kRelu6; },
       [](double v) { return std::min(std::max(v, 0.0), 6.0); }},
      {"leaky_relu", "ImageDefault",
       [](auto& p) {
         p.act_type = ActivationType::kLeakyRelu;
         p.leaky_relu_alpha = 0.1f;
       },
       [](double v) { return v >= 0 ? v : 0.1 * v; }},
      {"sigmoid", "ImageDefault", [](auto& p) { p.act_type = ActivationType::kSigmoid; },
       [](double v) { return 1 / (1 + std::exp(-v)); }},
      {"tanh", "ImageDefault", [](auto& p) { p.act_type = ActivationType::kTanh; },
       [](double v) { return std::tanh(v); }},
      {"exp", "ImageDefault", [](auto& p) { p.act_type = ActivationType::kExp; },
       [](double v) { return std::exp(v); }},
      {"swish", "ImageDefault",
       [](auto& p) {
         p.act_type = ActivationType::kSwish;
         p.swish_beta = 1.5f;
       },
       [](double v) { return v / (1 + std::exp(-1.5 * v)); }},
      {"hard_swish", "def", [](auto& p) { p.act_type = ActivationType::kHardSwish; },
       [](double v) { return v * std::min(6.0, std::max(0.0, v + 3)) / 6; }},
      {"hard_sigmoid", "ImageDefault", [](auto& p) { p.act_type = ActivationType::kHardSigmoid; },
       [](double v) { return std::clamp(v * 0.2 + 0.5, 0.0, 1.0); }},
  };
  // Six channels: the second pixel column block has two padding lanes.
  const std::vector<int64_t> dims{2, 6, 2, 3};
  // 72 values, as many as `dims` holds, from -6 to about 5.83. That passes both bends of
  // hard_swish (-3 and 3) and of hard_sigmoid (-2.5 and 2.5).
  const std::vector<float> in = Ramp(72, -6.0f, 1.0f / 6);
  for (const Case& c : cases) {
    // A new param for each case, or the threshold of 3 from the first relu6 case would still be
    // set in the second.
    operators::ActivationParam p;
    c.set(p);
    std::vector<double> want;
    for (float v : in) want.push_back(c.f(v));
    ExpectNear(RunOp(c.op, c.alias, p, dims, in), want, c.op);
  }
}

TEST_F(ActivationImageTest, TheSpecialValuesOfTheHardFunctions) {
  operators::ActivationParam p;
  p.act_type = ActivationType::kHardSwish;
  // By the formula v * clamp(v + 3, 0, 6) / 6: 3 * 6 / 6 = 3, -4 is clamped to 0, and 10 * 6 / 6 =
  // 10.
  ExpectNear(RunOp("hard_swish", "def", p, {3}, {3, -4, 10}), {3, 0, 10}, "hard_swish");
  p.act_type = ActivationType::kHardSigmoid;
  // 0.2 v + 0.5 gives 0.5, 1.1 and -0.1, the last two clamped to 1 and 0.
  ExpectNear(RunOp("hard_sigmoid", "ImageDefault", p, {3}, {0, 3, -3}), {0.5, 1, 0},
             "hard_sigmoid");
}

TEST_F(ActivationImageTest, PReluInItsThreeModes) {
  const std::vector<int64_t> dims{2, 6, 2, 2};
  // Image 0 gets -3 to -0.125, all scaled by a slope; image 1 gets 0 to 2.875 and passes through
  // unchanged.
  const std::vector<float> in = Ramp(48, -3.0f, 0.125f);
  // Row-major index over N, C, H, W: (1, 2, 1, 0) is ((1 * 6 + 2) * 2 + 1) * 2 + 0 = 34, which
  // holds 1.25.
  auto input = [&](int64_t n, int64_t c, int64_t h, int64_t w) {
    return static_cast<double>(in[static_cast<size_t>(((n * 6 + c) * 2 + h) * 2 + w)]);
  };
  operators::ActivationParam p;
  p.act_type = ActivationType::kPRelu;
  // The slopes are written as plain host data, not uploaded as an image like x. The three modes
  // below reuse this tensor with another shape.
  p.prelu_alpha = &alpha_;

  // "all": one slope.
  p.prelu_mode = "all";
  alpha_.Resize({1});
  alpha_.mutable_data<float>()[0] = 0.25f;
  std::vector<double> want;
  for (float v : in) want.push_back(v >= 0 ? v : 0.25 * v);
  ExpectNear(RunOp("prelu", "def", p, dims, in), want, "all");

  // "channel": slope c for channel c, channel 5 in the second pixel's lanes.
  p.prelu_mode = "channel";
  alpha_.Resize({6});
  // Fetched after Resize, so that the pointer covers all six slopes.
  float* a = alpha_.mutable_data<float>();
  for (int c = 0; c < 6; ++c) a[c] = 0.1f * static_cast<float>(c + 1);
  want.clear();
  for (int64_t n = 0; n < 2; ++n)
    for (int64_t c = 0; c < 6; ++c)
      for (int64_t h = 0; h < 2; ++h)
        for (int64_t w = 0; w < 2; ++w) {
          // For instance n 0, c 1, h 0, w 0 is value 4, -2.5, and with slope 0.2 becomes -0.5.
          const double v = input(n, c, h, w);
          want.push_back(v >= 0 ? v : v * 0.1 * static_cast<double>(c + 1));
        }
  ExpectNear(RunOp("prelu", "def", p, dims, in), want, "channel");

  // "element": slopes of one image, every image of the batch the same.
  p.prelu_mode = "element";
  alpha_.Resize({1, 6, 2, 2});
  a = alpha_.mutable_data<float>();
  for (int i = 0; i < 24; ++i) a[i] = 0.01f * static_cast<float>(i + 1);
  want.clear();
  for (int64_t n = 0; n < 2; ++n)
    for (int64_t i = 0; i < 24; ++i) {
      // The slope index `i` runs over C, H, W and leaves out n. The last one of image 0 is -0.125
      // * 0.24 = -0.03.
      const double v = in[static_cast<size_t>(n * 24 + i)];
      want.push_back(v >= 0 ? v : v * 0.01 * static_cast<double>(i + 1));
    }
  ExpectNear(RunOp("prelu", "def", p, dims, in), want, "element");
}

TEST_F(ActivationImageTest, RefusesWhatItDoesNotServe) {
  operators::ActivationParam p;
  p.act_type = ActivationType::kAbs;
  // The exception may come from any step inside RunOp, not just from the launch.
  EXPECT_THROW(RunOp("relu", "ImageDefault", p, {4}, {1, 2, 3, 4}), std::exception);
  p.act_type = ActivationType::kPRelu;
  alpha_.Resize({1});
  alpha_.mutable_data<float>()[0] = 0.5f;
  p.prelu_alpha = &alpha_;
  // The slope tensor is valid here, which leaves the unknown mode as the thing to refuse.
  p.prelu_mode = "diagonal";
  EXPECT_THROW(RunOp("prelu", "def", p, {1, 1, 1, 4}, {1, 2, 3, 4}), std::exception);
  p.prelu_mode = "channel";
  p.prelu_alpha = nullptr;
  EXPECT_THROW(RunOp("prelu", "def", p, {1, 1, 1, 4}, {1, 2, 3, 4}), std::exception);
  // "all" reads the first slope: none is refused.
  p.prelu_mode = "all";
  p.prelu_alpha = &alpha_;
  alpha_.Resize({0});
  EXPECT_THROW(RunOp("prelu", "def", p, {1, 1, 1, 4}, {1, 2, 3, 4}), std::exception);
}

// Per-channel slopes are read from their image, 0 past its edge: with none
// at all every negative value becomes 0.
TEST_F(ActivationImageTest, PReluWithoutSlopesZeroesTheNegatives) {
  operators::ActivationParam p;
  p.act_type = ActivationType::kPRelu;
  p.prelu_mode = "channel";
  alpha_.Resize({0});
  alpha_.mutable_data<float>();
  p.prelu_alpha = &alpha_;
  const auto in = Ramp(12, -2.0f, 0.5f);
  std::vector<double> want;
  // The input runs from -2 to 3.5: its first four values become 0, the other eight stay.
  for (float v : in) want.push_back(v >= 0 ? v : 0.0);
  ExpectNear(RunOp("prelu", "def", p, {1, 3, 2, 2}, in), want, "no slopes");
}

TEST_F(ActivationImageTest, FollowsShapeChangesAndKeepsALargerOutputImage) {
  operators::ActivationParam p;
  p.act_type = ActivationType::kRelu;
  const std::vector<float> big = Ramp(2 * 5 * 3 * 4, -60.0f, 1.0f);
  // Run for its side effects: it leaves kernel_ set up on x_ and out_, and out_ with storage for
  // 120 values.
  RunOp("relu", "ImageDefault", p, {2, 5, 3, 4}, big);
  // Same kernel, a smaller then a larger input.
  for (const std::vector<int64_t>& dims :
       {std::vector<int64_t>{1, 3, 2, 2}, std::vector<int64_t>{3, 9, 2, 5}}) {
    int64_t n = 1;
    for (int64_t d : dims) n *= d;
    const std::vector<float> in = Ramp(n, -10.0f, 0.5f);
    x_ = TensorLite();  // a fresh image: host data fills exactly its size
    UploadImage(&x_, dims, in);
    // x_ was assigned anew but keeps its address, so the kernel's pointer still holds. out_ is
    // merely resized, so it may still own the larger image when the 12-value shape runs; the 270
    // values after that need more room.
    out_.Resize(dims);
    // No SetParam in between: the kernel has to notice the new shapes from the tensors themselves.
    kernel_->Launch();
    std::vector<double> want;
    for (float v : in) want.push_back(std::max(0.0f, v));
    std::vector<float> got = DownloadImage(out_);
    ExpectNear(got, want, "relu " + std::to_string(n));
  }
}

}  // namespace
}  // namespace varsok::lite
