// x86 "batch_norm": the stored statistics per channel for ranks 2 to 5,
// whatever the training flags say, and the shapes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// Builds a complete batch_norm input set, runs the x86 kernel on it and compares Y with the
// normalization formula worked out per element. Norm owns the tensors and its param p points at
// those same members, so a copied or moved Norm would still refer to the tensors of the first one;
// the tests build each in place. Y is given a shape but no values, and mean_out starts at 42 so
// that a write to it shows. Tests change p or y after construction and before SetParam.
struct Norm {
  TensorLite x, scale, bias, mean, variance, y, mean_out;
  operators::BatchNormParam p;

  Norm(const std::vector<int64_t>& dims, int64_t channels) {
    int64_t count = 1;
    for (int64_t d : dims) count *= d;
    std::vector<float> xs;
    for (int64_t i = 0; i < count; ++i) xs.push_back(0.5f * static_cast<float>(i % 9) - 2);
    Fill(&x, dims, xs);
    std::vector<float> sc, bi, me, va;
    for (int64_t c = 0; c < channels; ++c) {
      // Each statistic differs from channel to channel, so reading the wrong channel changes the
      // result, and the variance starts at 0.5 and stays positive under the square root.
      sc.push_back(1.0f + 0.25f * c);
      bi.push_back(-0.5f + 0.1f * c);
      me.push_back(0.3f * c - 1);
      va.push_back(0.5f + c);
    }
    Fill(&scale, {channels}, sc);
    Fill(&bias, {channels}, bi);
    Fill(&mean, {channels}, me);
    Fill(&variance, {channels}, va);
    Fill(&mean_out, {channels}, std::vector<float>(channels, 42.0f));
    y.Resize(dims);
    p.x = &x;
    p.scale = &scale;
    p.bias = &bias;
    p.mean = &mean;
    p.variance = &variance;
    p.y = &y;
    p.mean_out = &mean_out;
    p.epsilon = 1e-3f;
  }
};

TEST(X86BatchNormTest, StoredStatisticsPerChannel) {
  const std::vector<std::vector<int64_t>> shapes = {
      {3, 4}, {2, 3, 5}, {2, 3, 4, 5}, {1, 2, 3, 2, 2}, {2, 3, 0, 4}};
  for (const auto& dims : shapes) {
    SCOPED_TRACE(::testing::Message() << "rank " << dims.size() << " dim 2 "
                                      << (dims.size() > 2 ? dims[2] : 1));
    Norm norm(dims, dims[1]);
    // Both flags ask for training behaviour. The kernel is expected to set is_test in its own
    // param and use the stored mean and variance all the same.
    norm.p.is_test = false;
    norm.p.use_global_stats = false;
    auto kernel = X86Kernel("batch_norm");
    kernel->SetParam(norm.p);
    kernel->Run();
    EXPECT_TRUE(kernel->Param<operators::BatchNormParam>().is_test);
    int64_t s = 1;
    for (size_t i = 2; i < dims.size(); ++i) s *= dims[i];
    const auto x = Floats(norm.x), y = Floats(norm.y);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
      // s counts the elements of one channel in one image. For {2, 3, 4, 5} it is 20, so element
      // 65 gives 65 / 20 = 3, and 3 % 3 = 0: channel 0 of the second image. For {2, 3, 0, 4} s is
      // 0, but x is empty and the division is not reached.
      const int64_t c = (static_cast<int64_t>(i) / s) % dims[1];
      const double want = (x[i] - Floats(norm.mean)[c]) /
                              std::sqrt(double(Floats(norm.variance)[c]) + 1e-3) *
                              Floats(norm.scale)[c] +
                          Floats(norm.bias)[c];
      ASSERT_NEAR(y[i], want, 1e-5 * (1 + std::fabs(want))) << i;
    }
    EXPECT_EQ(Floats(norm.mean_out), std::vector<float>(dims[1], 42.0f));
  }
}

// Y's shape is the op's: one with room to spare takes X's count of values.
TEST(X86BatchNormTest, YWithRoomToSpare) {
  Norm exact({2, 3, 2}, 3), spare({2, 3, 2}, 3);
  // X has 2 * 3 * 2 = 12 elements, so the thirteenth float must keep its -7.
  Fill(&spare.y, {13}, std::vector<float>(13, -7.0f));
  for (Norm* n : {&exact, &spare}) {
    auto kernel = X86Kernel("batch_norm");
    kernel->SetParam(n->p);
    kernel->Run();
  }
  const auto y = Floats(spare.y);
  EXPECT_EQ(std::vector<float>(y.begin(), y.begin() + 12), Floats(exact.y));
  EXPECT_EQ(y[12], -7.0f);
}

TEST(X86BatchNormTest, RefusesShapesAndStatisticsThatDoNotFit) {
  const struct {
    std::string why;
    std::vector<int64_t> dims;
    int64_t channels;
    DataLayoutType layout;
  } cases[] = {
      {"rank 1", {4}, 4, DataLayoutType::kNCHW},
      {"rank 6", {1, 2, 1, 1, 1, 1}, 2, DataLayoutType::kNCHW},
      {"statistics shorter than C", {2, 4, 3}, 3, DataLayoutType::kNCHW},
      {"no images", {0, 3, 2}, 3, DataLayoutType::kNCHW},
      {"no channels", {2, 0, 2}, 1, DataLayoutType::kNCHW},
      {"channels last", {2, 3, 4}, 4, DataLayoutType::kNHWC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Apart from the named fault the inputs are made to fit: the channels-last case has four
    // statistics for a last axis of 4, so a length mismatch under that layout cannot explain the
    // refusal.
    Norm norm(c.dims, c.channels);
    int64_t count = 1;
    for (int64_t d : c.dims) count *= d;
    // Y is filled beforehand so that the check after the throw shows nothing was written.
    Fill(&norm.y, c.dims, std::vector<float>(count, -7.0f));
    norm.p.data_layout = c.layout;
    auto kernel = X86Kernel("batch_norm");
    kernel->SetParam(norm.p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(Floats(norm.y), std::vector<float>(count, -7.0f));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
