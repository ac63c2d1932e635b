// The reshape kernel: dense NCHW order kept exactly across image layouts.
#include <gtest/gtest.h>

#include "visioninfer/lite/kernels/opencl/tests/kernel_test_values.h"
#include "visioninfer/lite/kernels/opencl/tests/opencl_kernel_fixture.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace {

using testing::Count;
using testing::CreateOpenCLKernel;
using testing::DownloadImage;
using testing::Ramp;
using testing::RawPixels;
using testing::UploadImage;

class ReshapeImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  std::unique_ptr<KernelBase> Make(const std::string& op, const std::vector<int64_t>& in,
                                   const std::vector<int64_t>& out) {
    x_ = TensorLite();
    out_ = TensorLite();
    UploadImage(&x_, in, Ramp(Count(in), 1.0f, 1.0f));
    out_.Resize(out);
    operators::ReshapeParam p;
    p.x = &x_;
    p.output = &out_;
    auto k = CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "image2d");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, out_;
};

TEST_F(ReshapeImageTest, KeepsTheDenseOrderOnEveryShape) {
  struct Case {
    std::string op;
    std::vector<int64_t> in, out;
  };
  const std::vector<Case> cases = {
      {"reshape2", {1, 8, 2, 2}, {1, 2, 4, 4}},
      {"flatten", {2, 3, 4, 5}, {2, 60}},
      {"reshape", {2, 2, 1, 1}, {1, 4, 1, 1}},
      {"flatten2", {1, 2, 1, 2}, {1, 4, 1, 1}},
      {"reshape", {3, 2, 4}, {24}},
      {"reshape2", {2, 5, 3, 1}, {3, 10}},
      {"reshape2", {6}, {1, 6, 1, 1}},
      {"reshape", {2, 7, 3}, {2, 3, 7, 1}},
  };
  for (const Case& c : cases) {
    auto k = Make(c.op, c.in, c.out);
    ASSERT_NE(k, nullptr) << c.op;
    k->Launch();
    EXPECT_EQ(DownloadImage(out_), Ramp(Count(c.in), 1.0f, 1.0f))
        << c.op << " to rank " << c.out.size();
  }
}

TEST_F(ReshapeImageTest, LanesPastTheLastChannelAreZero) {
  // (1, 2, 4, 4): one channel block whose lanes z and w are padding.
  auto k = Make("reshape2", {1, 8, 2, 2}, {1, 2, 4, 4});
  k->Launch();
  const auto pixels = RawPixels(out_, 4, 4);
  for (size_t px = 0; px < 16; ++px) {
    EXPECT_EQ(pixels[px * 4 + 2], 0.0f) << px;
    EXPECT_EQ(pixels[px * 4 + 3], 0.0f) << px;
  }
  // Output (0, 1, 3, 2), dense position 30, is input (0, 7, 1, 0): value 31.
  EXPECT_EQ(pixels[(3 * 4 + 2) * 4 + 1], 31.0f);
}

TEST_F(ReshapeImageTest, ReadsByPositionWithoutComparingElementCounts) {
  // Fewer output elements take the first input positions; positions past the
  // input read the image's border, 0.
  auto k = Make("reshape", {2, 3}, {4});
  k->Launch();
  EXPECT_EQ(DownloadImage(out_), (std::vector<float>{1, 2, 3, 4}));
  k = Make("reshape", {2, 3}, {7});
  k->Launch();
  EXPECT_EQ(DownloadImage(out_), (std::vector<float>{1, 2, 3, 4, 5, 6, 0}));
}

// The device splits every output position by the input's strides (W, H·W,
// C·H·W): an input with no columns, rows or channels would divide by 0. An
// input of no batches has strides and reads 0 everywhere.
TEST_F(ReshapeImageTest, RefusesAnInputItsStridesCannotSplitByOnlyForAnOutputWithElements) {
  for (const std::vector<int64_t>& in :
       {std::vector<int64_t>{1, 2, 3, 0}, {1, 2, 0, 3}, {1, 0, 2, 3}}) {
    EXPECT_ANY_THROW(Make("reshape", in, {6})->Launch()) << in[1] << in[2] << in[3];
    EXPECT_NO_THROW(Make("reshape", in, {0, 6})->Launch()) << in[1] << in[2] << in[3];
  }
  auto k = Make("reshape", {0, 2, 3, 1}, {6});
  ASSERT_NO_THROW(k->Launch());
  EXPECT_EQ(DownloadImage(out_), std::vector<float>(6, 0.0f));
}

TEST_F(ReshapeImageTest, RefusesRankAboveFour) {
  auto k = Make("reshape2", {2, 3}, {1, 1, 1, 2, 3});
  EXPECT_ANY_THROW(k->Launch());
}

}  // namespace
}  // namespace varsok::lite
