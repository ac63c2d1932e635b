// The add kernels on the build machine's OpenCL device against double loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "visioninfer/lite/kernels/opencl/elementwise_image_base.h"
#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::ExpectNear;
using testing::Ramp;
using testing::UploadImage;

class ElementwiseAddImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  template <typename P>
  std::unique_ptr<KernelBase> Make(const std::string& op, P p) {
    // P is either the plain or the fused parameter type; both have these three fields. They point
    // at fixture members, so a kernel made once sees later uploads and resizes.
    p.x = &x_;
    p.y = &y_;
    p.output = &out_;
    auto k = CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "def");
    // ASSERT_NE cannot be used here because it returns void from a function that returns a value.
    EXPECT_NE(k, nullptr) << op;
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, y_, out_;
};

// Out[n, c, h, w] of X (xd) and Y (yd) by the pattern's index rule.
std::vector<double> Reference(const std::vector<float>& x, const std::vector<float>& y,
                              const std::vector<int64_t>& od,
                              const std::function<size_t(int64_t, int64_t, int64_t, int64_t)>& xi,
                              const std::function<size_t(int64_t, int64_t, int64_t, int64_t)>& yi,
                              bool relu) {
  // The loops append in NCHW order, the order of the downloaded output. xi and yi turn an output
  // position into a flat index of X and Y, which is where the broadcast happens, and relu is
  // applied to the sum.
  std::vector<double> out;
  for (int64_t n = 0; n < od[0]; ++n)
    for (int64_t c = 0; c < od[1]; ++c)
      for (int64_t h = 0; h < od[2]; ++h)
        for (int64_t w = 0; w < od[3]; ++w) {
          const double v = static_cast<double>(x[xi(n, c, h, w)]) + y[yi(n, c, h, w)];
          out.push_back(relu ? std::max(v, 0.0) : v);
        }
  return out;
}

// A rank-1 Y runs along the width at axis rank(X) - 1 and along the channels at
// rank(X) - 3; any other axis, -1 included, is refused.
TEST(ElementwiseYPatternTest, ARank1YTakesTheAxisAsGiven) {
  using kernels::opencl::ChooseYPattern;
  using kernels::opencl::YPattern;
  struct Case {
    std::vector<int64_t> xd;
    int axis;
    // Empty means that the choice must throw.
    std::optional<YPattern> pattern;
  };
  // For rank 4 the accepted axes are 3 and 1. For rank 2 they are 1 and 2 - 3 = -1, so there -1 is
  // a real channel axis and not a default. For rank 1 the channel axis would be -2, which leaves 0
  // as the accepted one and -1 refused.
  const Case cases[] = {
      {{2, 6, 3, 5}, 3, YPattern::kWidth},
      {{2, 6, 3, 5}, 1, YPattern::kChannel},
      {{2, 6, 3, 5}, -1, std::nullopt},
      {{2, 6, 3, 5}, 2, std::nullopt},
      {{2, 6, 3, 5}, 0, std::nullopt},
      {{6, 5}, 1, YPattern::kWidth},
      {{6, 5}, -1, YPattern::kChannel},
      {{5}, 0, YPattern::kWidth},
      {{5}, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    const DDimLite x(c.xd);
    // Y has 5 elements even where X has 6 channels: the choice rests on rank and axis and does not
    // compare extents.
    const DDimLite y(std::vector<int64_t>{5});
    // The broadcast flag must make no difference for a rank-1 Y.
    for (bool broadcast : {true, false}) {
      if (c.pattern) {
        EXPECT_EQ(ChooseYPattern(x, y, c.axis, broadcast), *c.pattern)
            << c.xd.size() << " " << c.axis;
      } else {
        EXPECT_ANY_THROW(ChooseYPattern(x, y, c.axis, broadcast)) << c.xd.size() << " " << c.axis;
      }
    }
  }
}

TEST_F(ElementwiseAddImageTest, EveryPatternMatchesTheLoops) {
  const std::vector<int64_t> d{2, 6, 3, 5};
  const auto dense = [&](int64_t n, int64_t c, int64_t h, int64_t w) {
    // For example (1, 2, 1, 3) gives ((1 * 6 + 2) * 3 + 1) * 5 + 3 = 128.
    return static_cast<size_t>(((n * d[1] + c) * d[2] + h) * d[3] + w);
  };
  struct Case {
    std::string what;
    std::vector<int64_t> xd, yd;
    int axis;
    // These map an output position to the element of X and of Y that is added there; a coordinate
    // the lambda ignores is one the tensor is spread along.
    std::function<size_t(int64_t, int64_t, int64_t, int64_t)> xi, yi;
  };
  const std::vector<Case> cases = {
      {"same shape, axis -1", d, d, -1, dense, dense},
      {"same shape, axis 1 is ignored", d, d, 1, dense, dense},
      {"X (N, C, 1, 1) spread over Y",
       {2, 6, 1, 1},
       d,
       -1,
       [&](int64_t n, int64_t c, int64_t, int64_t) { return static_cast<size_t>(n * 6 + c); },
       dense},
      {"Y along the width",
       d,
       {5},
       3,
       dense,
       [](int64_t, int64_t, int64_t, int64_t w) { return static_cast<size_t>(w); }},
      {"Y along the channels",
       d,
       {6},
       1,
       dense,
       [](int64_t, int64_t c, int64_t, int64_t) { return static_cast<size_t>(c); }},
  };
  for (bool fused : {false, true}) {
    for (const Case& c : cases) {
      // In the width and channel cases the sums cross zero, so the relu pass sees both outcomes.
      // Along the width the first sum is -4 + 3 = -1, clamped to 0, and the last is 4.95 + 2.5 =
      // 7.45, kept.
      const auto x = Ramp(Count(c.xd), -4.0f, 0.05f);
      const auto y = Ramp(Count(c.yd), 3.0f, -0.125f);
      UploadImage(&x_, c.xd, x);
      UploadImage(&y_, c.yd, y);
      // A new tensor, so that no output of the previous case can pass for this one's.
      out_ = TensorLite();
      out_.Resize(d);
      std::unique_ptr<KernelBase> k;
      if (fused) {
        operators::FusionElementwiseActivationParam p;
        p.axis = c.axis;
        p.act_type = "relu";
        k = Make("fusion_elementwise_add_activation", p);
      } else {
        operators::ElementwiseParam p;
        p.axis = c.axis;
        k = Make("elementwise_add", p);
      }
      k->Launch();
      ExpectNear(DownloadImage(out_), Reference(x, y, d, c.xi, c.yi, fused),
                 c.what + (fused ? " (relu)" : ""));
    }
  }
}

TEST_F(ElementwiseAddImageTest, APersistableYBecomesAnImageOnce) {
  const std::vector<int64_t> d{1, 5, 2, 3};
  const auto x = Ramp(30, 0.0f, 1.0f);
  UploadImage(&x_, d, x);
  y_.Resize({5});
  // Y is left as host data instead of being uploaded, so the kernel has to make the image itself.
  float* host = y_.mutable_data<float>();
  for (int i = 0; i < 5; ++i) host[i] = 100.0f * static_cast<float>(i);
  // The flag must be set before the first launch, which is when the kernel prepares Y.
  y_.set_persistable(true);
  out_.Resize(d);
  operators::ElementwiseParam p;
  p.axis = 1;
  auto k = Make("elementwise_add", p);
  k->Launch();
  // Changing the host values after preparation changes nothing.
  host[0] = -1.0f;
  // Reading the host again would lower the first six outputs by 1.
  k->Launch();
  std::vector<double> want;
  // Each channel has 2 × 3 = 6 elements, so the integer division i / 6 is the channel: element 13
  // lies in channel 2 and becomes 13 + 200 = 213.
  for (int i = 0; i < 30; ++i) want.push_back(x[static_cast<size_t>(i)] + 100.0 * (i / 6));
  ExpectNear(DownloadImage(out_), want, "channel Y from the host");
}

TEST_F(ElementwiseAddImageTest, FollowsANewShapeOfXOrY) {
  operators::ElementwiseParam p;
  UploadImage(&x_, {1, 4, 2, 2}, Ramp(16, 0, 1));
  // A step of 0 makes Y all ones, so the expected sums are simply 1 to 16.
  UploadImage(&y_, {1, 4, 2, 2}, Ramp(16, 1, 0));
  out_.Resize({1, 4, 2, 2});
  auto k = Make("elementwise_add", p);
  k->Launch();
  ExpectNear(DownloadImage(out_),
             std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
             "first shape");
  // A taller X and Y: the output and the work size grow with them.
  UploadImage(&x_, {1, 4, 3, 2}, Ramp(24, 0, 1));
  UploadImage(&y_, {1, 4, 3, 2}, Ramp(24, 0, 1));
  out_.Resize({1, 4, 3, 2});
  // The kernel is not made again. It has to notice the new extents of its tensors during this
  // launch and rebuild its work size, or the added row would not be computed.
  k->Launch();
  std::vector<double> want;
  for (int i = 0; i < 24; ++i) want.push_back(2.0 * i);
  ExpectNear(DownloadImage(out_), want, "second shape");
}

TEST_F(ElementwiseAddImageTest, RefusesWhatItCannotCompute) {
  struct Case {
    std::string what;
    std::vector<int64_t> xd, yd;
    int axis;
  };
  // In the first case Y's length equals X's height, and it is still refused because there is no
  // height pattern. The two cases with {3} match the width but name neither axis 3 nor axis 1.
  const std::vector<Case> cases = {
      {"Y along the height", {1, 4, 2, 3}, {2}, 2},
      {"a rank-1 Y with axis -1", {1, 4, 2, 3}, {3}, -1},
      {"a rank-1 Y with axis 0", {1, 4, 2, 3}, {3}, 0},
      {"Y of rank 2", {1, 4, 2, 3}, {2, 3}, -1},
  };
  for (const Case& c : cases) {
    UploadImage(&x_, c.xd, Ramp(Count(c.xd), 0, 1));
    UploadImage(&y_, c.yd, Ramp(Count(c.yd), 0, 1));
    out_.Resize(c.xd);
    operators::ElementwiseParam p;
    p.axis = c.axis;
    // Creating the kernel and setting its parameters must succeed; the refusal is expected from
    // the launch, where preparation takes place.
    auto k = Make("elementwise_add", p);
    EXPECT_ANY_THROW(k->Launch()) << c.what;
  }
  operators::FusionElementwiseActivationParam p;
  // X and Y have the same shape below, which is a supported pattern, so the activation is the only
  // thing left to refuse.
  p.act_type = "relu6";
  UploadImage(&x_, {4}, Ramp(4, 0, 1));
  UploadImage(&y_, {4}, Ramp(4, 0, 1));
  out_.Resize({4});
  auto k = Make("fusion_elementwise_add_activation", p);
  EXPECT_ANY_THROW(k->Launch()) << "relu6";
}

// Y's extents are not compared with X's: each function reads Y's image where
// its pattern points, and past Y's edge that is 0.
TEST_F(ElementwiseAddImageTest, AYOfOtherExtentsIsReadWhereThePatternPoints) {
  using testing::ImagePixel;
  // With 5 channels in two blocks and width 3, X's image is 2 * 3 = 6 pixels wide and 2 high. The
  // index rules below follow from that.
  const std::vector<int64_t> xd{1, 5, 2, 3};
  const auto x = Ramp(Count(xd), 0.5f, 0.25f);
  struct Case {
    std::string what;
    std::vector<int64_t> yd;
    int axis;
    // Y's contribution to lane i of output pixel (px, py).
    std::function<double(const std::vector<float>&, int64_t, int64_t, int)> other;
  };
  const std::vector<int64_t> rank4{1, 4, 1, 1};
  const std::vector<Case> cases = {
      {"a rank-4 Y of another shape", rank4, -1,
       [&](const std::vector<float>& y, int64_t px, int64_t py, int i) {
         // Y's image is a single pixel, so only output pixel (0, 0) changes, by -1, -0.5, 0 and
         // 0.5 in its four lanes. The others add 0.
         return ImagePixel(rank4, y, px, py)[i];
       }},
      {"a width Y longer than W",
       {4},
       3,
       [](const std::vector<float>& y, int64_t px, int64_t, int) {
         // px % 3 is the column within a channel block, so pixel 4 reads Y's element 1. All four
         // lanes get lane 0 of that pixel, and Y's fourth element is not used.
         return ImagePixel({4}, y, px % 3, 0)[0];
       }},
      {"a channel Y shorter than C",
       {3},
       1,
       [](const std::vector<float>& y, int64_t px, int64_t, int i) {
         // px / 3 is the channel block, and four times that plus the lane is the channel. Channels
         // 0 to 2 get -1, -0.5 and 0, while channels 3 and 4 lie past Y's end and get 0.
         return ImagePixel({3}, y, px / 3 * 4 + i, 0)[0];
       }},
  };
  for (const Case& c : cases) {
    const auto y = Ramp(Count(c.yd), -1.0f, 0.5f);
    // A fresh Y: an image an earlier shape left larger holds stale pixels.
    y_ = TensorLite();
    UploadImage(&x_, xd, x);
    UploadImage(&y_, c.yd, y);
    out_ = TensorLite();
    out_.Resize(xd);
    operators::ElementwiseParam p;
    p.axis = c.axis;
    auto k = Make("elementwise_add", p);
    // Mismatched extents must be accepted, so a throw is a failure here, unlike in the refusal
    // test.
    ASSERT_NO_THROW(k->Launch()) << c.what;
    // The expected values are built pixel by pixel in image layout and then turned back into
    // tensor order, because reading past Y's edge can only be described in image coordinates.
    const auto want = testing::FromPixels(xd, [&](int64_t px, int64_t py) {
      std::array<double, 4> lanes = ImagePixel(xd, x, px, py);
      for (int i = 0; i < 4; ++i) lanes[i] += c.other(y, px, py, i);
      return lanes;
    });
    ExpectNear(DownloadImage(out_), want, c.what);
  }
}

}  // namespace
}  // namespace varsok::lite
