// The transpose kernel against a permutation by index loops, exact.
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
using testing::UploadImage;

// Output element at multi-index o is input element at i, i[axis[k]] = o[k].
std::vector<float> Permute(const std::vector<float>& in, const std::vector<int64_t>& dims,
                           const std::vector<int>& axis, std::vector<int64_t>* out_dims) {
  const size_t rank = dims.size();
  out_dims->resize(rank);
  for (size_t k = 0; k < rank; ++k) (*out_dims)[k] = dims[static_cast<size_t>(axis[k])];
  std::vector<float> out(in.size());
  std::vector<int64_t> o(rank), i(rank);
  for (size_t pos = 0; pos < out.size(); ++pos) {
    int64_t rest = static_cast<int64_t>(pos);
    for (size_t k = rank; k-- > 0;) {
      o[k] = rest % (*out_dims)[k];
      rest /= (*out_dims)[k];
    }
    for (size_t k = 0; k < rank; ++k) i[static_cast<size_t>(axis[k])] = o[k];
    int64_t src = 0;
    for (size_t k = 0; k < rank; ++k) src = src * dims[k] + i[k];
    out[pos] = in[static_cast<size_t>(src)];
  }
  return out;
}

class TransposeImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Uploads x of `dims`, returns the expected output and gives Out its shape.
  std::vector<float> Prepare(const std::vector<int64_t>& dims, const std::vector<int>& axis) {
    const auto in = Ramp(Count(dims), 0.0f, 1.0f);
    UploadImage(&x_, dims, in);
    std::vector<int64_t> out_dims;
    auto want = Permute(in, dims, axis, &out_dims);
    out_.Resize(out_dims);
    return want;
  }

  std::unique_ptr<KernelBase> Make(const std::string& op, const std::vector<int>& axis) {
    operators::TransposeParam p;
    p.x = &x_;
    p.output = &out_;
    p.axis = axis;
    auto k = CreateOpenCLKernel(op, PrecisionType::kFP16, DataLayoutType::kImageDefault, "image2d");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  TensorLite x_, out_;
};

TEST_F(TransposeImageTest, EveryPathMatchesThePermutation) {
  struct Case {
    std::vector<int64_t> dims;
    std::vector<int> axis;
  };
  const std::vector<Case> cases = {
      {{1, 3, 2, 5}, {0, 2, 3, 1}},  // image to image, NCHW to NHWC
      {{2, 3, 2, 5}, {0, 2, 3, 1}},  // a batch of two: the scatter
      {{1, 6, 2, 3}, {0, 1, 3, 2}},  // another rank-4 permutation
      {{2, 3, 4, 5}, {3, 1, 0, 2}},  // the batch moves
      {{4, 7}, {1, 0}},              // matrix transpose
      {{4, 7}, {0, 1}},              // identity of rank 2
      {{2, 3, 4}, {2, 0, 1}},        // rank 3
      {{6}, {0}},                    // rank 1
  };
  for (const char* op : {"transpose", "transpose2"}) {
    for (const Case& c : cases) {
      x_ = TensorLite();
      out_ = TensorLite();
      const auto want = Prepare(c.dims, c.axis);
      auto k = Make(op, c.axis);
      ASSERT_NE(k, nullptr);
      k->Launch();
      EXPECT_EQ(DownloadImage(out_), want)
          << op << " rank " << c.dims.size() << " axis " << c.axis[0] << c.axis[c.axis.size() - 1];
    }
  }
}

TEST_F(TransposeImageTest, FollowsANewInputShape) {
  const std::vector<int> axis{2, 0, 1};
  Prepare({2, 3, 4}, axis);
  auto k = Make("transpose2", axis);
  k->Launch();
  // A new batch of a different shape on the same kernel.
  x_ = TensorLite();
  const auto want = Prepare({3, 2, 5}, axis);
  k->Launch();
  EXPECT_EQ(DownloadImage(out_), want);
  // And from the image function to the scatter when the batch grows.
  const std::vector<int> nhwc{0, 2, 3, 1};
  x_ = TensorLite();
  out_ = TensorLite();
  Prepare({1, 5, 2, 3}, nhwc);
  k = Make("transpose", nhwc);
  k->Launch();
  x_ = TensorLite();
  out_ = TensorLite();
  const auto batch = Prepare({2, 5, 2, 3}, nhwc);
  k->Launch();
  EXPECT_EQ(DownloadImage(out_), batch);
}

TEST_F(TransposeImageTest, RefusesABadAxis) {
  Prepare({2, 3}, {1, 0});
  for (const std::vector<int>& axis :
       {std::vector<int>{0}, std::vector<int>{0, 0}, std::vector<int>{0, 2}}) {
    auto k = Make("transpose", axis);
    EXPECT_ANY_THROW(k->Launch()) << axis.size();
  }
}

}  // namespace
}  // namespace varsok::lite
