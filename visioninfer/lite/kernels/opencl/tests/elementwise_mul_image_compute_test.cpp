// The multiply kernel against double loops: equal shapes and one factor per
// channel in each of the four shapes it accepts.
#include <gtest/gtest.h>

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

class ElementwiseMulImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Fresh tensors: an image that an earlier shape left larger would hold
  // stale pixels past Y's edge.
  std::unique_ptr<KernelBase> Make(const std::vector<int64_t>& xd, const std::vector<int64_t>& yd) {
    x_ = TensorLite();
    y_ = TensorLite();
    UploadImage(&x_, xd, Ramp(Count(xd), -1.0f, 0.02f));
    UploadImage(&y_, yd, Ramp(Count(yd), 0.5f, 0.25f));
    out_ = TensorLite();
    out_.Resize(xd);
    operators::ElementwiseParam p;
    p.x = &x_;
    p.y = &y_;
    p.output = &out_;
    auto k = CreateOpenCLKernel("elementwise_mul", PrecisionType::kFP16,
                                DataLayoutType::kImageDefault, "def");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, y_, out_;
};

TEST_F(ElementwiseMulImageTest, EqualShapesAndPerChannelFactors) {
  const std::vector<int64_t> d{2, 7, 2, 3};
  const auto x = Ramp(Count(d), -1.0f, 0.02f);
  const std::vector<std::vector<int64_t>> per_channel = {{7}, {1, 7}, {7, 1, 1}, {1, 7, 1, 1}};
  for (const auto& yd : per_channel) {
    auto k = Make(d, yd);
    ASSERT_NE(k, nullptr);
    k->Launch();
    const auto y = Ramp(7, 0.5f, 0.25f);
    std::vector<double> want;
    for (size_t i = 0; i < x.size(); ++i) want.push_back(double{x[i]} * y[i / 6 % 7]);
    ExpectNear(DownloadImage(out_), want, "Y rank " + std::to_string(yd.size()));
  }
  auto k = Make(d, d);
  k->Launch();
  const auto y = Ramp(Count(d), 0.5f, 0.25f);
  std::vector<double> want;
  for (size_t i = 0; i < x.size(); ++i) want.push_back(double{x[i]} * y[i]);
  ExpectNear(DownloadImage(out_), want, "equal shapes");
}

// Y's extents are not compared with X's channels: the function of Y's rank
// reads Y's image where it points, 0 past its edge. Only a rank above 4,
// which names no function, is refused.
TEST_F(ElementwiseMulImageTest, FactorsOfOtherExtentsAreReadWhereTheFunctionPoints) {
  using testing::ImagePixel;
  const std::vector<int64_t> xd{2, 7, 2, 3};
  for (const std::vector<int64_t>& yd :
       {std::vector<int64_t>{6}, std::vector<int64_t>{2, 7}, std::vector<int64_t>{1, 7, 2, 1},
        std::vector<int64_t>{7, 1}, std::vector<int64_t>{7, 2, 1}}) {
    auto k = Make(xd, yd);
    ASSERT_NE(k, nullptr);
    ASSERT_NO_THROW(k->Launch()) << yd.size();
    const auto x = Ramp(Count(xd), -1.0f, 0.02f);
    const auto y = Ramp(Count(yd), 0.5f, 0.25f);
    const auto want = testing::FromPixels(xd, [&](int64_t px, int64_t py) {
      std::array<double, 4> lanes = ImagePixel(xd, x, px, py);
      const int64_t b = px / 3;  // the channel block
      for (int i = 0; i < 4; ++i) {
        // Ranks 1 and 2: lane x of pixels 4b .. 4b + 3 of row 0; 3 and 4: pixel (b, 0).
        lanes[i] *=
            yd.size() <= 2 ? ImagePixel(yd, y, 4 * b + i, 0)[0] : ImagePixel(yd, y, b, 0)[i];
      }
      return lanes;
    });
    ExpectNear(DownloadImage(out_), want, "Y rank " + std::to_string(yd.size()));
  }
  auto k = Make({1, 2, 1, 1}, {2});
  ASSERT_NE(k, nullptr);
  y_.Resize({1, 2, 1, 1, 1});
  EXPECT_ANY_THROW(k->Launch());
}

}  // namespace
}  // namespace varsok::lite
