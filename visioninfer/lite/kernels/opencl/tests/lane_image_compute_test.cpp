// Trigonometric functions, clip and batch normalisation on images, against
// the host or x86 kernels of the same ops where they exist, else std::.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::ExpectNear;
using testing::Ramp;
using testing::RawPixels;
using testing::UploadImage;

class LaneImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no test touches a tensor image
    // without a device. The check also initialises the runtime that uploads and launches rely on.
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }
  // GoogleTest builds a new fixture object for each test, so both tensors start empty there. Loops
  // inside a test reuse them.
  TensorLite x_, out_;
};

// Null when no kernel is registered under this alias. kFP16 is only the registration key here:
// UploadImage insists on 32-bit float pixels.
std::unique_ptr<KernelBase> Make(const std::string& op, const std::string& alias) {
  return CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, alias);
}

// The native functions of relaxed device math are looser than 1e-4.
void ExpectClose(const std::vector<float>& got, const std::vector<double>& want, double tol,
                 const std::string& what) {
  // A size mismatch returns from this helper only, before got is indexed out of range; the calling
  // test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // EXPECT_NEAR fails for a NaN on either side, so an expected NaN needs its own branch.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << " at " << i;
    } else {
      // The tolerance has an absolute and a relative part: with tol 1e-3, a wanted 0 allows 0.001
      // and a wanted 3 allows 0.004.
      EXPECT_NEAR(got[i], want[i], tol * (1 + std::fabs(want[i]))) << what << " at " << i;
    }
  }
}

// The 60 inputs run from -3.0 to 2.9, nearly a full period. Five channels take two blocks of four
// lanes, which leaves three padding lanes to look at.
TEST_F(LaneImageTest, SinAndCosMatchTheHostKernels) {
  const std::vector<int64_t> d{2, 5, 3, 2};
  const auto x = Ramp(Count(d), -3.0f, 0.1f);
  for (const char* op : {"sin", "cos"}) {
    UploadImage(&x_, d, x);
    out_.Resize(d);
    operators::TrigonometricParam p;
    p.X = &x_;
    p.Out = &out_;
    auto k = Make(op, "image2d");
    ASSERT_NE(k, nullptr) << op;
    // Both passes expect this one string, so the cos kernel has to report it too.
    EXPECT_EQ(k->doc(), "Sin using cl::Image2D, kFP16");
    k->SetParam(p);
    k->Launch();

    TensorLite hx, hout;
    hx.Resize(d);
    std::copy(x.begin(), x.end(), hx.mutable_data<float>());
    hout.Resize(d);
    operators::TrigonometricParam hp;
    hp.X = &hx;
    hp.Out = &hout;
    auto host = KernelFactory::Global().Create(op, TargetType::kHost, PrecisionType::kFloat,
                                               DataLayoutType::kNCHW);
    // Create returns a list, and front() on an empty one is undefined, so this has to stop the
    // test first.
    ASSERT_FALSE(host.empty()) << op;
    host.front()->SetContext(std::make_unique<KernelContext>());
    host.front()->SetParam(hp);
    host.front()->Launch();
    const float* want = hout.data<float>();
    ExpectClose(DownloadImage(out_), std::vector<double>(want, want + hout.numel()), 1e-3, op);
    // Zero padding lanes of the last block (C 5) become f(0).
    const auto pixels = RawPixels(out_, 2 * 2, 2 * 3);
    // The image is 4 pixels wide: 2 columns for each of 2 blocks. Pixel 2 of row 0 is therefore
    // column 0 of the second block, and its lane 1 would be channel 5, one past the last. The
    // index is 2 * 4 + 1 = 9.
    EXPECT_NEAR(pixels[(0 * 4 + 2) * 4 + 1], std::string(op) == "cos" ? 1.0 : 0.0, 1e-3);
  }
}

// The parameter record is filled by hand, and the expected values come from the double functions
// of the standard library instead of a second kernel.
TEST_F(LaneImageTest, TheOperatorlessFunctionsRunFromAFilledRecord) {
  struct Case {
    const char* op;
    // The pointer type selects the double overload of each std:: function.
    double (*f)(double);
    float from, step;
  };
  // asin and acos reach past [−1, 1] at both ends: NaN there.
  const std::vector<Case> cases = {{"tan", std::tan, -1.2f, 0.1f},
                                   {"atan", std::atan, -6.0f, 0.5f},
                                   {"asin", std::asin, -1.15f, 0.1f},
                                   {"acos", std::acos, -1.15f, 0.1f}};
  // 24 values per case. tan runs from -1.2 to 1.1, clear of its poles near ±1.57; asin and acos
  // run from -1.15 to 1.15, so the first two and last two inputs give NaN.
  const std::vector<int64_t> d{1, 3, 2, 4};
  for (const Case& c : cases) {
    const auto x = Ramp(Count(d), c.from, c.step);
    UploadImage(&x_, d, x);
    out_.Resize(d);
    operators::TrigonometricParam p;
    p.X = &x_;
    p.Out = &out_;
    auto k = Make(c.op, "image2d");
    ASSERT_NE(k, nullptr) << c.op;
    k->SetParam(p);
    k->Launch();
    std::vector<double> want;
    // The float the device receives is widened as it is, so rounding in Ramp does not count as a
    // kernel error.
    for (float v : x) want.push_back(c.f(v));
    ExpectClose(DownloadImage(out_), want, 1e-3, c.op);
    const auto pixels = RawPixels(out_, 4, 2);
    // The kernel also runs on the stored 0 in lane 3 of the first pixel: acos leaves about 1.571
    // there, the other three leave 0.
    EXPECT_NEAR(pixels[3], c.f(0), 1e-3) << c.op;  // the padding lane of C 3
  }
}

TEST_F(LaneImageTest, ClipFollowsItsBoundsAsReadAtPreparation) {
  const std::vector<int64_t> d{1, 6, 2, 3};
  // 36 values from -2.0 to about 1.85, so both bounds of -1 and 1 cut some of them.
  const auto x = Ramp(Count(d), -2.0f, 0.11f);
  struct Case {
    std::string what;
    float min, max;
    bool min_tensor;
  };
  // In the last case both bounds are 0.5, so each output has to be 0.5 whatever the input.
  for (const Case& c : std::vector<Case>{{"attributes", -1, 1, false},
                                         {"a Min tensor of 0", -1, 1, true},
                                         {"an empty range at 0.5", 0.5f, 0.5f, false}}) {
    UploadImage(&x_, d, x);
    out_.Resize(d);
    TensorLite min_t;
    min_t.Resize({1});
    min_t.mutable_data<float>()[0] = 0;
    operators::ClipParam p;
    p.X = &x_;
    p.Out = &out_;
    p.min = c.min;
    p.max = c.max;
    // The tensor has to win over the attribute, which stays at -1: an input of -0.9 must come out
    // as 0, not -0.9.
    if (c.min_tensor) p.Min = &min_t;
    auto k = Make("clip", "def");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    k->Launch();
    const float lo = c.min_tensor ? 0.0f : c.min;
    std::vector<double> want;
    for (float v : x) want.push_back(std::min(std::max(v, lo), c.max));
    ExpectNear(DownloadImage(out_), want, c.what);
    if (c.min_tensor) {
      // A later change of the bound tensor is not seen.
      min_t.mutable_data<float>()[0] = -5;
      // The same kernel runs again without a new SetParam. An input of -2 must still give 0;
      // reading the changed bound would let it through as -2.
      k->Launch();
      ExpectNear(DownloadImage(out_), want, c.what + ", second run");
    }
  }
}

// The work range is X's image: an Out image smaller than it would take
// writes past its own pixels.
TEST_F(LaneImageTest, ClipRefusesAnOutImageSmallerThanX) {
  UploadImage(&x_, {1, 4, 2, 2}, Ramp(16, -1.0f, 0.125f));
  operators::ClipParam p;
  p.X = &x_;
  p.Out = &out_;
  p.min = -0.5f;
  p.max = 0.5f;
  // Four channels fill one block, so X's image is 2 × 2 pixels. The first shape is one row short,
  // the second one column short, so each dimension is checked by itself.
  for (const std::vector<int64_t>& out : {std::vector<int64_t>{1, 4, 1, 2}, {1, 4, 2, 1}}) {
    // A new tensor drops whatever image the previous pass may have left in out_.
    out_ = TensorLite();
    out_.Resize(out);
    auto k = Make("clip", "def");
    ASSERT_NE(k, nullptr);
    k->SetParam(p);
    // Only Launch is inside the macro, so the refusal has to come from there: an exception from
    // SetParam would fail the test.
    EXPECT_ANY_THROW(k->Launch()) << out[2] << "x" << out[3];
  }
  // An Out image as large as X's is written.
  out_ = TensorLite();
  out_.Resize({1, 4, 2, 2});
  auto k = Make("clip", "def");
  k->SetParam(p);
  k->Launch();
  std::vector<double> want;
  for (float v : Ramp(16, -1.0f, 0.125f)) want.push_back(std::min(std::max(v, -0.5f), 0.5f));
  ExpectNear(DownloadImage(out_), want, "same size");
}

// Both op names are held to the same x86 batch_norm kernel, so sync_batch_norm must give the same
// numbers on images.
TEST_F(LaneImageTest, BatchNormMatchesTheX86Kernel) {
  struct Case {
    std::vector<int64_t> d;
    float epsilon;
  };
  for (const char* op : {"batch_norm", "sync_batch_norm"}) {
    // The shapes cover a partly filled second block (C 5), two full blocks (C 8) and a single
    // partial block (C 3). The last one's epsilon of 0.5 is large enough that ignoring it would
    // show.
    for (const Case& c :
         std::vector<Case>{{{2, 5, 3, 4}, 1e-5f}, {{1, 8, 2, 2}, 0.01f}, {{1, 3, 1, 7}, 0.5f}}) {
      const int64_t ch = c.d[1];
      const auto x = Ramp(Count(c.d), -4, 0.05f);
      TensorLite scale, bias, mean, variance;
      for (TensorLite* t : {&scale, &bias, &mean, &variance}) t->Resize({ch});
      // Each channel gets its own statistics, so a kernel that mixes up lanes or blocks gives
      // wrong values. Channel 4, for example, has scale 1.5, bias 0.2, mean 0.4 and variance 2.9.
      for (int64_t i = 0; i < ch; ++i) {
        scale.mutable_data<float>()[i] = 0.5f + 0.25f * static_cast<float>(i);
        bias.mutable_data<float>()[i] = -1.0f + 0.3f * static_cast<float>(i);
        mean.mutable_data<float>()[i] = 0.2f * static_cast<float>(i) - 0.4f;
        variance.mutable_data<float>()[i] = 0.1f + 0.7f * static_cast<float>(i);
      }
      UploadImage(&x_, c.d, x);
      out_.Resize(c.d);
      operators::BatchNormParam p;
      p.x = &x_;
      p.y = &out_;
      p.scale = &scale;
      p.bias = &bias;
      p.mean = &mean;
      p.variance = &variance;
      p.epsilon = c.epsilon;
      auto k = Make(op, "def");
      ASSERT_NE(k, nullptr) << op;
      k->SetParam(p);
      k->Launch();

      TensorLite hx, hy;
      hx.Resize(c.d);
      std::copy(x.begin(), x.end(), hx.mutable_data<float>());
      hy.Resize(c.d);
      // The record is pointed at the host tensors only after the OpenCL kernel has launched.
      // Statistics and epsilon stay the same for both kernels.
      p.x = &hx;
      p.y = &hy;
      auto x86 = KernelFactory::Global().Create("batch_norm", TargetType::kX86,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
      ASSERT_FALSE(x86.empty());
      x86.front()->SetContext(std::make_unique<KernelContext>());
      x86.front()->SetParam(p);
      x86.front()->Launch();
      const float* want = hy.data<float>();
      ExpectNear(DownloadImage(out_), std::vector<double>(want, want + hy.numel()),
                 std::string(op) + " C " + std::to_string(ch));
      if (ch == 5) {
        // The folded statistics hold 0 past the last channel: padding stays 0.
        const auto pixels = RawPixels(out_, 2 * 4, 2 * 3);
        // Pixels 4 to 7 of row 0 are the second block, where lane 0 is channel 4 and lane 1 has no
        // channel.
        for (size_t px = 4; px < 8; ++px) EXPECT_EQ(pixels[px * 4 + 1], 0.0f) << px;
      }
    }
  }
}

TEST_F(LaneImageTest, BatchNormRefusesStatisticsShorterThanTheChannels) {
  TensorLite scale, bias, mean, variance;
  for (TensorLite* t : {&scale, &bias, &mean, &variance}) {
    t->Resize({3});
    std::fill_n(t->mutable_data<float>(), 3, 1.0f);
  }
  // Variance alone is short, with two entries against three in the others. Length alone is not
  // refused: the next test has all four agree on 3 entries with an X of 5 channels, and that must
  // run.
  variance.Resize({2});
  UploadImage(&x_, {1, 3, 2, 2}, Ramp(12, 0, 1));
  out_.Resize({1, 3, 2, 2});
  operators::BatchNormParam p;
  p.x = &x_;
  p.y = &out_;
  p.scale = &scale;
  p.bias = &bias;
  p.mean = &mean;
  p.variance = &variance;
  auto k = Make("batch_norm", "def");
  k->SetParam(p);
  EXPECT_ANY_THROW(k->Launch());
}

TEST_F(LaneImageTest, BatchNormChannelsPastScaleComeOutZero) {
  // Scale holds 3 channels, X has 5: the last two read the zero border of
  // the folded images, so x * 0 + 0.
  TensorLite scale, bias, mean, variance;
  for (TensorLite* t : {&scale, &bias, &mean, &variance}) t->Resize({3});
  for (int i = 0; i < 3; ++i) {
    scale.mutable_data<float>()[i] = 2.0f;
    bias.mutable_data<float>()[i] = 1.0f;
    mean.mutable_data<float>()[i] = 0.0f;
    variance.mutable_data<float>()[i] = 1.0f;
  }
  const auto x = Ramp(20, 0, 1);
  UploadImage(&x_, {1, 5, 2, 2}, x);
  out_.Resize({1, 5, 2, 2});
  operators::BatchNormParam p;
  p.x = &x_;
  p.y = &out_;
  p.scale = &scale;
  p.bias = &bias;
  p.mean = &mean;
  p.variance = &variance;
  // With variance 1 and mean 0, an epsilon of 0 leaves exactly x * 2 + 1 for the channels that
  // have statistics.
  p.epsilon = 0.0f;
  auto k = Make("batch_norm", "def");
  k->SetParam(p);
  k->Launch();
  std::vector<double> want(20, 0.0);
  // Three channels of 2 × 2 pixels are the first 12 values, so x[11] = 11 gives 23, while values
  // 12 to 19 stay 0.
  for (int i = 0; i < 12; ++i) want[i] = 2.0 * x[i] + 1.0;
  ExpectNear(DownloadImage(out_), want, "channels past Scale");
}

}  // namespace
}  // namespace varsok::lite
