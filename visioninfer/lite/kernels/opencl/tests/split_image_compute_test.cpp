// The split kernel on every axis against slab-by-slab splitting, exact.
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

class SplitImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Splits x of `dims` on `axis` (non-negative) at `first`; `attribute_axis`
  // goes to the operator.
  void ExpectSplit(const std::vector<int64_t>& dims, int axis, int64_t first, int attribute_axis) {
    const auto in = Ramp(Count(dims), 0.0f, 1.0f);
    x_ = TensorLite();
    UploadImage(&x_, dims, in);
    std::vector<int64_t> d0 = dims, d1 = dims;
    d0[static_cast<size_t>(axis)] = first;
    d1[static_cast<size_t>(axis)] = dims[static_cast<size_t>(axis)] - first;
    out_[0] = TensorLite();
    out_[1] = TensorLite();
    out_[0].Resize(d0);
    out_[1].Resize(d1);
    int64_t pre = 1, post = 1;
    for (int i = 0; i < axis; ++i) pre *= dims[static_cast<size_t>(i)];
    for (size_t i = static_cast<size_t>(axis) + 1; i < dims.size(); ++i) post *= dims[i];
    std::vector<float> want0, want1;
    const int64_t slab = dims[static_cast<size_t>(axis)] * post;
    for (int64_t q = 0; q < pre; ++q) {
      const auto begin = in.begin() + static_cast<int64_t>(q * slab);
      want0.insert(want0.end(), begin, begin + first * post);
      want1.insert(want1.end(), begin + first * post, begin + slab);
    }
    auto k = Make(attribute_axis, 2);
    ASSERT_NE(k, nullptr);
    k->Launch();
    const std::string what = "rank " + std::to_string(dims.size()) + " axis " +
                             std::to_string(axis) + " at " + std::to_string(first);
    EXPECT_EQ(DownloadImage(out_[0]), want0) << what;
    EXPECT_EQ(DownloadImage(out_[1]), want1) << what;
  }

  std::unique_ptr<KernelBase> Make(int axis, size_t outputs) {
    operators::SplitParam p;
    p.x = &x_;
    p.axis = axis;
    for (size_t i = 0; i < outputs; ++i) p.output.push_back(&out_[i]);
    auto k =
        CreateOpenCLKernel("split", PrecisionType::kFP16, DataLayoutType::kImageDefault, "def");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_;
  TensorLite out_[3];
};

TEST_F(SplitImageTest, EveryAxisOfEveryRank) {
  ExpectSplit({1, 6, 2, 3}, 1, 3, 1);
  ExpectSplit({2, 8, 2, 3}, 1, 4, 1);
  ExpectSplit({1, 9, 2, 2}, 1, 5, 1);
  ExpectSplit({1, 8, 2, 10}, 3, 4, 3);
  ExpectSplit({1, 8, 2, 10}, 3, 4, -1);
  ExpectSplit({3, 5, 2, 2}, 0, 1, 0);
  ExpectSplit({2, 5, 5, 2}, 2, 2, 2);  // height with a batch of two
  ExpectSplit({6, 4, 3}, 0, 3, 0);     // rank 3: channels
  ExpectSplit({6, 4, 3}, 1, 1, 1);     // height
  ExpectSplit({6, 4, 3}, 2, 2, -1);    // width
  ExpectSplit({5, 7}, 0, 2, 0);
  ExpectSplit({5, 7}, 1, 3, 1);
}

TEST_F(SplitImageTest, ChannelSplitLanes) {
  // 6 into 3 + 3: output 0's lane 3 is zero, output 1 takes lane 3 of block 0
  // and lanes 0 to 2 of block 1; output 1's lane 3 is zero too.
  ExpectSplit({1, 6, 1, 1}, 1, 3, 1);
  const auto p0 = RawPixels(out_[0], 1, 1);
  const auto p1 = RawPixels(out_[1], 1, 1);
  EXPECT_EQ(p0, (std::vector<float>{0, 1, 2, 0}));
  EXPECT_EQ(p1, (std::vector<float>{3, 4, 5, 0}));
}

TEST_F(SplitImageTest, FollowsANewInputShapeAndRefusesThreeOutputs) {
  UploadImage(&x_, {1, 4, 2, 2}, Ramp(16, 0, 1));
  out_[0].Resize({1, 4, 1, 2});
  out_[1].Resize({1, 4, 1, 2});
  auto k = Make(2, 2);
  k->Launch();
  x_ = TensorLite();
  UploadImage(&x_, {1, 4, 3, 2}, Ramp(24, 0, 1));
  out_[1].Resize({1, 4, 2, 2});
  k->Launch();
  EXPECT_EQ(DownloadImage(out_[0]), (std::vector<float>{0, 1, 6, 7, 12, 13, 18, 19}));
  EXPECT_EQ(DownloadImage(out_[1]),
            (std::vector<float>{2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23}));
  EXPECT_ANY_THROW(Make(1, 3)->Launch());
  // Outputs that cannot hold the input, or an output 0 past it.
  out_[1].Resize({1, 4, 1, 2});
  EXPECT_ANY_THROW(Make(2, 2)->Launch());
  out_[0].Resize({1, 4, 4, 2});
  EXPECT_ANY_THROW(Make(2, 2)->Launch());
  // An output 1 with room past the rest takes the rest in its first rows.
  out_[0].Resize({1, 4, 1, 2});
  out_[1] = TensorLite();
  out_[1].Resize({1, 4, 3, 2});
  ASSERT_NO_THROW(Make(2, 2)->Launch());
  const std::vector<float> got = DownloadImage(out_[1]);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[c * 6 + i], c * 6 + 2 + i) << c << " " << i;
}

}  // namespace
}  // namespace varsok::lite
