// The subtract kernels, plain and with the rectifier, against double loops.
#include <gtest/gtest.h>

#include <algorithm>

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

// Each pattern goes through CompareWithLoops, which uploads both factors, has Run create the
// kernel and attach the parameters, launches it and checks the downloaded image against a loop on
// the host. The kernel gets pointers to the fixture's three tensors, so these must outlive it and
// can be refilled between runs.
class ElementwiseSubImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // X (2, 6, 3, 5) − Y of `yd` on `axis`; `index` maps (c, w) to Y's element.
  void CompareWithLoops(bool fused, const std::vector<int64_t>& yd, int axis,
                        const std::function<size_t(int64_t, size_t, int64_t)>& index) {
    const std::vector<int64_t> d{2, 6, 3, 5};
    const auto x = Ramp(Count(d), -2.0f, 0.03f);
    const auto y = Ramp(Count(yd), 1.0f, 0.07f);
    UploadImage(&x_, d, x);
    UploadImage(&y_, yd, y);
    // One test calls this several times on the same members; a new tensor keeps the previous
    // call's image out of this result.
    out_ = TensorLite();
    out_.Resize(d);
    std::unique_ptr<KernelBase> k;
    if (fused) {
      operators::FusionElementwiseActivationParam p;
      p.act_type = "relu";
      k = Run("fusion_elementwise_sub_activation", p, axis);
    } else {
      k = Run("elementwise_sub", operators::ElementwiseParam{}, axis);
    }
    // A failed ASSERT leaves only this helper, so the test goes on with its next pattern.
    ASSERT_NE(k, nullptr);
    k->Launch();
    std::vector<double> want;
    for (size_t i = 0; i < x.size(); ++i) {
      // A plane holds 3 x 5 = 15 elements, and the modulo drops the batch: i = 97 gives 97 / 15 =
      // 6, so channel 0 of the second batch, and w = 97 % 5 = 2.
      const auto c = static_cast<int64_t>(i / 15 % 6);
      const auto w = static_cast<int64_t>(i % 5);
      const double v = static_cast<double>(x[i]) - y[index(c, i, w)];
      want.push_back(fused ? std::max(v, 0.0) : v);
    }
    ExpectNear(DownloadImage(out_), want,
               (fused ? "fused, Y rank " : "Y rank ") + std::to_string(yd.size()) + " axis " +
                   std::to_string(axis));
  }

  // Both parameter records have x, y, output and axis, so one template fills either; what only one
  // of them has, such as act_type, must be set before the call.
  template <typename P>
  std::unique_ptr<KernelBase> Run(const std::string& op, P p, int axis) {
    p.x = &x_;
    p.y = &y_;
    p.output = &out_;
    p.axis = axis;
    auto k = CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "def");
    // A missing kernel is passed on as null, so that the caller's ASSERT can report it.
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, y_, out_;
};

TEST_F(ElementwiseSubImageTest, PlainAndFusedMatchTheLoopsOnEveryPattern) {
  for (bool fused : {false, true}) {
    CompareWithLoops(fused, {2, 6, 3, 5}, -1, [](int64_t, size_t i, int64_t) { return i; });
    CompareWithLoops(fused, {5}, 3,
                     [](int64_t, size_t, int64_t w) { return static_cast<size_t>(w); });
    CompareWithLoops(fused, {6}, 1,
                     [](int64_t c, size_t, int64_t) { return static_cast<size_t>(c); });
  }
}

TEST_F(ElementwiseSubImageTest, RefusesOtherRanksAndActivations) {
  UploadImage(&x_, {1, 4, 2, 3}, Ramp(24, 0, 1));
  UploadImage(&y_, {2, 3}, Ramp(6, 0, 1));
  out_.Resize({1, 4, 2, 3});
  EXPECT_ANY_THROW(Run("elementwise_sub", operators::ElementwiseParam{}, -1)->Launch());
  // A rank-1 Y with axis -1 is no width Y.
  y_ = TensorLite();
  // The extent equals X's width of 3, so the refusal rests on the axis alone.
  UploadImage(&y_, {3}, Ramp(3, 0, 1));
  EXPECT_ANY_THROW(Run("elementwise_sub", operators::ElementwiseParam{}, -1)->Launch());
  // A rank-4 Y of another shape is subtracted pixel by pixel, 0 past its
  // edge (a fresh Y: the image of the larger one before would be kept).
  y_ = TensorLite();
  UploadImage(&y_, {1, 4, 1, 1}, {10, 20, 30, 40});
  ASSERT_NO_THROW(Run("elementwise_sub", operators::ElementwiseParam{}, -1)->Launch());
  std::vector<float> want = Ramp(24, 0, 1);
  // Only pixel (0, 0) of each 2 x 3 plane has a Y value, and c * 6 is its index: for c = 2,
  // want[12] becomes 12 - 30 = -18. The comparison can be exact because whole numbers this small
  // have no rounding error even in half precision.
  for (int c = 0; c < 4; ++c) want[static_cast<size_t>(c * 6)] -= 10.0f * static_cast<float>(c + 1);
  EXPECT_EQ(DownloadImage(out_), want);
  operators::FusionElementwiseActivationParam p;
  p.act_type = "relu6";
  // Y gets X's shape again, which leaves the activation text as the only ground for refusal.
  UploadImage(&y_, {1, 4, 2, 3}, Ramp(24, 0, 1));
  EXPECT_ANY_THROW(Run("fusion_elementwise_sub_activation", p, -1)->Launch());
}

}  // namespace
}  // namespace varsok::lite
