// The pool image kernel on the build machine's OpenCL device against double
// loops: max and average, exclusive or not, global, clipped windows and
// unequal height and width paddings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::UploadImage;

// Each case is run through the OpenCL pool kernel and through a direct loop over the same input,
// and the two results are compared. A case carries its own output height and width, which size the
// output tensor and bound the reference loops, so they must agree with the window, strides and
// paddings. The fixture's Run generates the input, leaves it in a member for the reference to read
// afterwards, and lets exceptions from the kernel reach the caller, which the refusal tests rely
// on.
struct PoolCase {
  std::string what;
  std::vector<int64_t> in;
  std::string type;
  bool exclusive, global;
  std::vector<int32_t> ksize, strides, pads;  // pads: top, bottom, left, right
  std::vector<int64_t> out_hw;
};

std::vector<double> Reference(const PoolCase& c, const std::vector<float>& x) {
  const int64_t N = c.in[0], C = c.in[1], H = c.in[2], W = c.in[3];
  const int64_t OH = c.out_hw[0], OW = c.out_hw[1];
  const int kh = c.global ? static_cast<int>(H) : c.ksize[0];
  const int kw = c.global ? static_cast<int>(W) : c.ksize[1];
  // Only the top and left paddings shift the windows; bottom and right show up solely through
  // out_hw. A global case drops both paddings and takes the whole plane as its window, whatever
  // ksize says.
  const int pt = c.global ? 0 : c.pads[0], pl = c.global ? 0 : c.pads[2];
  std::vector<double> out;
  for (int64_t n = 0; n < N; ++n) {
    for (int64_t ch = 0; ch < C; ++ch) {
      for (int64_t oy = 0; oy < OH; ++oy) {
        for (int64_t ox = 0; ox < OW; ++ox) {
          // The maximum starts at the lowest double so that a window of negative values keeps its
          // own maximum, and skipped border cells never count as 0.
          double best = -DBL_MAX, sum = 0;
          int cells = 0;
          for (int64_t y = oy * c.strides[0] - pt; y < oy * c.strides[0] - pt + kh; ++y) {
            for (int64_t xx = ox * c.strides[1] - pl; xx < ox * c.strides[1] - pl + kw; ++xx) {
              // With extent 6, window 3 and stride 2, the third window spans rows 4 to 6; row 6 is
              // left out of both the sum and the count.
              if (y < 0 || y >= H || xx < 0 || xx >= W) continue;
              const double v = x[static_cast<size_t>(((n * C + ch) * H + y) * W + xx)];
              best = std::max(best, v);
              sum += v;
              ++cells;
            }
          }
          if (c.type == "max") {
            out.push_back(best);
          } else {
            // In that 6×6 case the bottom right window holds 4 real cells: the sum is divided by 4
            // when exclusive and by 9 otherwise. For a global window the two divisors are equal.
            out.push_back(sum / (c.exclusive || c.global ? cells : kh * kw));
          }
        }
      }
    }
  }
  return out;
}

class PoolImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // The input depends only on the element index, so two runs with the same shape see identical
  // values, between -2 and 2.1.
  std::vector<float> Run(const PoolCase& c) {
    values_.resize(static_cast<size_t>(c.in[0] * c.in[1] * c.in[2] * c.in[3]));
    for (size_t i = 0; i < values_.size(); ++i) {
      values_[i] = static_cast<float>((i * 29 + 7) % 83) / 20.0f - 2.0f;
    }
    UploadImage(&x_, c.in, values_);
    // The kernel is launched directly from a parameter record, so the output shape is set by hand
    // from the case.
    out_.Resize(std::vector<int64_t>{c.in[0], c.in[1], c.out_hw[0], c.out_hw[1]});
    operators::PoolParam p;
    p.x = &x_;
    p.output = &out_;
    p.pooling_type = c.type;
    p.exclusive = c.exclusive;
    p.global_pooling = c.global;
    p.ksize = c.ksize;
    p.strides = c.strides;
    p.paddings = std::make_shared<std::vector<int32_t>>(c.pads);
    kernel_ = CreateOpenCLKernel("pool2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                 "image2d");
    EXPECT_NE(kernel_, nullptr);
    kernel_->SetParam(p);
    kernel_->Launch();
    return DownloadImage(out_);
  }

  // The parameter record given to the kernel points at these tensors. Members are destroyed in
  // reverse order, so the kernel goes before the tensors.
  TensorLite x_, out_;
  std::vector<float> values_;
  std::unique_ptr<KernelBase> kernel_;
};

TEST_F(PoolImageTest, MatchesTheDefinition) {
  // The global average case also carries a 1×1 ksize and paddings of 1, which must have no effect
  // on the 7×7 mean.
  const std::vector<PoolCase> cases = {
      {"avg 3x3 padded, not exclusive", {1, 3, 5, 6}, "avg", false, false, {3, 3}, {1, 1},
       {1, 1, 1, 1}, {5, 6}},
      {"avg 3x3 padded, exclusive", {1, 3, 5, 6}, "avg", true, false, {3, 3}, {1, 1},
       {1, 1, 1, 1}, {5, 6}},
      {"max 2x2 stride 2, batch 2", {2, 6, 6, 8}, "max", false, false, {2, 2}, {2, 2},
       {0, 0, 0, 0}, {3, 4}},
      {"max exclusive is plain max", {1, 5, 7, 7}, "max", true, false, {3, 3}, {2, 2},
       {1, 1, 1, 1}, {4, 4}},
      {"a ceil-mode window past the bottom edge", {1, 4, 6, 6}, "avg", false, false, {3, 3},
       {2, 2}, {0, 0, 0, 0}, {3, 3}},
      {"exclusive ceil-mode window", {2, 4, 6, 5}, "avg", true, false, {3, 3}, {2, 2},
       {0, 0, 0, 0}, {3, 2}},
      {"paddings 2 and 1", {1, 7, 5, 5}, "max", false, false, {3, 3}, {1, 1}, {2, 2, 1, 1},
       {7, 5}},
      {"avg paddings 2 and 1", {2, 2, 5, 6}, "avg", true, false, {3, 2}, {1, 2}, {2, 2, 1, 1},
       {7, 4}},
      {"global avg of 7x7", {2, 6, 7, 7}, "avg", false, true, {1, 1}, {1, 1}, {1, 1, 1, 1},
       {1, 1}},
      {"global max", {3, 9, 4, 5}, "max", false, true, {2, 2}, {1, 1}, {0, 0, 0, 0}, {1, 1}},
  };
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> got = Run(c);
    // Must follow Run, which refills values_ for the shape of this case.
    const std::vector<double> want = Reference(c, values_);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << i;
    }
  }
}

TEST_F(PoolImageTest, ACornerAveragesOverTheWholeWindowUnlessExclusive) {
  PoolCase c{"", {1, 1, 3, 3}, "avg", false, false, {3, 3}, {1, 1}, {1, 1, 1, 1}, {3, 3}};
  const std::vector<float> plain = Run(c);
  // With padding 1 the first window covers only rows 0 and 1 and columns 0 and 1, which are
  // elements 0, 1, 3 and 4 of the 3×3 plane. They add up to -3.3, giving about -0.367 over nine
  // cells and -0.825 over four.
  const double corner = values_[0] + values_[1] + values_[3] + values_[4];
  EXPECT_NEAR(plain[0], corner / 9, 1e-5);
  c.exclusive = true;
  const std::vector<float> exclusive = Run(c);
  EXPECT_NEAR(exclusive[0], corner / 4, 1e-5);
}

// The second padding list has equal top and bottom but left 0 and right 1, so an unequal pair in
// the width must be refused as well.
TEST_F(PoolImageTest, RefusesUnequalTopAndBottomPaddings) {
  for (const std::vector<int32_t>& pads :
       {std::vector<int32_t>{0, 1, 0, 0}, std::vector<int32_t>{1, 1, 0, 1}}) {
    PoolCase c{"", {1, 4, 6, 6}, "max", false, false, {2, 2}, {2, 2}, pads, {3, 3}};
    EXPECT_ANY_THROW(Run(c));
  }
  // Global pooling ignores the paddings.
  PoolCase c{"", {1, 4, 6, 6}, "avg", false, true, {2, 2}, {2, 2}, {0, 1, 0, 0}, {1, 1}};
  EXPECT_NO_THROW(Run(c));
  // Only the type changes from the call that just passed, so the exception comes from the unknown
  // pooling type.
  c.type = "lp";
  EXPECT_ANY_THROW(Run(c));
}

}  // namespace
}  // namespace varsok::lite
