// The concat kernel's three paths against a slab-by-slab concatenation, exact.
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

// Concatenates images on the OpenCL device and expects exactly the values of a concatenation done
// on the host. Prepare fills the inputs, shapes the output and returns the wanted values; Make
// then builds a kernel over those same tensors, so it has to come second. ExpectConcat joins the
// two with a launch and a download, while tests of padding, odd output shapes or refusals call the
// parts themselves.
class ConcatImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OpenCLUsable()) GTEST_SKIP() << "no OpenCL device";
  }

  // Inputs that share `dims` except `extents` on `axis` (non-negative); returns
  // the concatenation and gives Out its shape.
  std::vector<float> Prepare(std::vector<int64_t> dims, int axis,
                             const std::vector<int64_t>& extents) {
    inputs_.clear();
    // Sized once, before Make stores the elements' addresses; growing the vector later would leave
    // a kernel with dangling pointers.
    inputs_.resize(extents.size());
    std::vector<std::vector<float>> values;
    float from = 0;
    int64_t total = 0;
    for (size_t i = 0; i < extents.size(); ++i) {
      // Overwrites the axis entry of the local copy, so the extent a caller passes there has no
      // effect.
      dims[static_cast<size_t>(axis)] = extents[i];
      values.push_back(Ramp(Count(dims), from, 1.0f));
      // No input here reaches 1000 elements, so each value tells which input it came from, and as
      // small whole numbers they compare exactly.
      from += 1000;
      UploadImage(&inputs_[i], dims, values.back());
      total += extents[i];
    }
    // `pre` counts the slabs of each input, `post` the values per step on the axis. For {2, 5, 3,
    // 4} on axis 1 with extents 2 and 3, pre is 2 and post 12: the result takes 24 values of the
    // first input, 36 of the second, then 24 and 36 again.
    int64_t pre = 1, post = 1;
    for (int i = 0; i < axis; ++i) pre *= dims[static_cast<size_t>(i)];
    for (size_t i = static_cast<size_t>(axis) + 1; i < dims.size(); ++i) post *= dims[i];
    std::vector<float> want;
    for (int64_t q = 0; q < pre; ++q) {
      for (size_t i = 0; i < extents.size(); ++i) {
        const auto slab = static_cast<size_t>(extents[i] * post);
        want.insert(want.end(), values[i].begin() + static_cast<int64_t>(q * slab),
                    values[i].begin() + static_cast<int64_t>((q + 1) * slab));
      }
    }
    dims[static_cast<size_t>(axis)] = total;
    // A new tensor, so that no image of an earlier case is reused.
    out_ = TensorLite();
    out_.Resize(dims);
    return want;
  }

  std::unique_ptr<KernelBase> Make(int axis) {
    operators::ConcatParam p;
    for (TensorLite& t : inputs_) p.x.push_back(&t);
    p.output = &out_;
    p.axis = axis;
    // Left unset otherwise, so that the axis attribute decides.
    if (use_axis_tensor_) p.axis_tensor = &axis_tensor_;
    auto k = CreateOpenCLKernel("concat", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                "ImageDefault");
    if (k != nullptr) k->SetParam(p);
    return k;
  }

  void ExpectConcat(std::vector<int64_t> dims, int axis, const std::vector<int64_t>& extents,
                    int attribute_axis) {
    const auto want = Prepare(std::move(dims), axis, extents);
    // The attribute may be another spelling of `axis`, such as -1 for 3, or a value that the axis
    // tensor must override.
    auto k = Make(attribute_axis);
    ASSERT_NE(k, nullptr);
    k->Launch();
    EXPECT_EQ(DownloadImage(out_), want)
        << extents.size() << " inputs, rank " << out_.dims().size() << ", axis " << axis;
  }

  std::vector<TensorLite> inputs_;
  TensorLite out_, axis_tensor_;
  bool use_axis_tensor_{false};
};

TEST_F(ConcatImageTest, TwoInputsOnEveryAxisInOneLaunch) {
  const std::vector<int64_t> d{2, 5, 3, 4};
  for (int axis = 0; axis < 4; ++axis) ExpectConcat(d, axis, {2, 3}, axis);
  // Ranks 2 and 3 as their padded shapes.
  ExpectConcat({3, 5}, 0, {2, 3}, 0);
  ExpectConcat({3, 5}, 1, {2, 3}, 1);
  // On axis 0 the padded shape makes these 2 and 5 channels, so the second input starts in lane 2
  // of a four-lane pixel.
  for (int axis = 0; axis < 3; ++axis) ExpectConcat({6, 3, 4}, axis, {2, 5}, axis);
  ExpectConcat({7}, 0, {3, 4}, 0);
}

TEST_F(ConcatImageTest, ThreeAndFourInputsGatherTheirChannels) {
  // The inputs start at channels 0, 3 and 8: the second one straddles two pixels, the third begins
  // a new one.
  ExpectConcat({2, 1, 3, 2}, 1, {3, 5, 2}, 1);
  ExpectConcat({1, 1, 2, 3}, 1, {3, 5, 2, 1}, 1);
  ExpectConcat({4, 2, 3}, 0, {3, 5, 2}, 0);
}

TEST_F(ConcatImageTest, OtherCountsAndAxesTakeTheBufferPath) {
  ExpectConcat({1, 2, 3, 4}, 3, {1, 2, 3}, 3);
  ExpectConcat({2, 3, 2, 2}, 1, {3}, 1);
  ExpectConcat({2, 3, 2, 2}, 1, {1, 2, 3, 1, 2}, 1);
  ExpectConcat({2, 3, 2, 2}, 0, {1, 2, 1, 1}, 0);
}

TEST_F(ConcatImageTest, NegativeAxesAndTheAxisTensor) {
  ExpectConcat({1, 2, 3, 4}, 3, {2, 3}, -1);
  ExpectConcat({1, 2, 3, 4}, 2, {2, 3}, -2);
  ExpectConcat({1, 2, 3, 4}, 1, {2, 3, 1}, -3);
  axis_tensor_.Resize({1});
  axis_tensor_.mutable_data<int>()[0] = 2;
  use_axis_tensor_ = true;
  // The attribute says 0 and the tensor 2; the wanted result is the one for axis 2, so the tensor
  // must win.
  ExpectConcat({1, 2, 3, 4}, 2, {2, 3}, 0);
}

TEST_F(ConcatImageTest, PaddingLanesAreZero) {
  // Channels 3 + 2: lanes 1 to 3 of the second block are padding.
  Prepare({1, 1, 1, 2}, 1, {3, 2});
  auto k = Make(1);
  k->Launch();
  // Five channels take two blocks of two columns each: four pixels in one row. Pixels 2 and 3 form
  // the second block, with channel 4 in lane 0.
  const auto pixels = RawPixels(out_, 4, 1);
  for (size_t px = 2; px < 4; ++px) {
    for (size_t lane = 1; lane < 4; ++lane) EXPECT_EQ(pixels[px * 4 + lane], 0.0f) << px;
  }
}

// Out's rank is not compared with the inputs': its image is read by its own
// shape, so a rank-4 Out of the rank-3 inputs' padded shape holds the same.
TEST_F(ConcatImageTest, AnOutOfAnotherRankHoldsItsPaddedShape) {
  const auto want = Prepare({2, 3, 4}, 0, {2, 3});
  out_.Resize({1, 5, 3, 4});
  auto k = Make(0);
  ASSERT_NO_THROW(k->Launch());
  EXPECT_EQ(DownloadImage(out_), want);
}

TEST_F(ConcatImageTest, RefusesInputsThatDisagreeOffTheAxis) {
  // Filled by hand, since Prepare can only build inputs that agree.
  inputs_.assign(2, TensorLite());
  UploadImage(&inputs_[0], {1, 2, 3, 4}, Ramp(24, 0, 1));
  // Height 2 against 3, off the concatenation axis.
  UploadImage(&inputs_[1], {1, 2, 2, 4}, Ramp(16, 0, 1));
  out_.Resize({1, 4, 3, 4});
  EXPECT_ANY_THROW(Make(1)->Launch());
  // The same 24 values, but rank 3 against rank 4.
  UploadImage(&inputs_[1], {2, 3, 4}, Ramp(24, 0, 1));
  EXPECT_ANY_THROW(Make(1)->Launch());
  // Now both inputs agree, which leaves axis 4, past the last axis of rank 4, as the reason to
  // refuse.
  UploadImage(&inputs_[1], {1, 2, 3, 4}, Ramp(24, 0, 1));
  EXPECT_ANY_THROW(Make(4)->Launch());
}

}  // namespace
}  // namespace varsok::lite
