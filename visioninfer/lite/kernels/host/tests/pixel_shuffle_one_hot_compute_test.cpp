// The pixel shuffle and one-hot host kernels: the sub-grid layout, the three
// output types, indices out of range, and the shapes they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tests/large_tensors.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using large_tensors::AllocationFailed;
using large_tensors::ClaimedOnly;
using large_tensors::HeldThenShaped;

std::optional<std::vector<float>> Shuffle(const Dims& x_dims, const Dims& out_dims, int32_t r) {
  TensorLite x, out;
  x.Resize(x_dims);
  float* v = x.mutable_data<float>();
  for (int64_t i = 0; i < x.numel(); ++i) v[i] = static_cast<float>(i);
  out.Resize(out_dims);
  operators::PixelShuffleParam param;
  param.X = &x;
  param.Out = &out;
  param.upscale_factor = r;
  auto kernels = KernelFactory::Global().Create("pixel_shuffle", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  kernels.front()->SetParam(param);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::vector<float>(out.data<float>(), out.data<float>() + out.numel());
}

TEST(PixelShuffleComputeTest, SubGrids) {
  EXPECT_EQ(Shuffle({1, 2, 1, 2}, {1, 2, 1, 2}, 1), (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(Shuffle({1, 4, 1, 1}, {1, 1, 2, 2}, 2), (std::vector<float>{0, 1, 2, 3}));
  // Out[n, c, h·r + a, w·r + b] = X[n, c·r·r + a·r + b, h, w] on [1, 8, 2, 3].
  const auto out = Shuffle({1, 8, 2, 3}, {1, 2, 4, 6}, 2);
  ASSERT_TRUE(out);
  for (int c = 0; c < 2; ++c) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const int channel = c * 4 + (y % 2) * 2 + x % 2;
        EXPECT_EQ((*out)[(c * 4 + y) * 6 + x], static_cast<float>((channel * 2 + y / 2) * 3 + x / 2))
            << c << " " << y << " " << x;
      }
    }
  }
  EXPECT_EQ(Shuffle({1, 4, 1, 1}, {1, 1, 2, 2}, -2), std::nullopt);
  EXPECT_EQ(Shuffle({1, 4, 1, 1}, {1, 1, 2, 2}, 0), std::nullopt);
  EXPECT_EQ(Shuffle({1, 4, 1, 1}, {1, 2, 2, 2}, 2), std::nullopt);
}

// Offsets are 64-bit: an X past 2^31 - 1 elements is shuffled as far as
// memory goes, here to Out's allocation, which no machine holds.
TEST(PixelShuffleComputeTest, CountsPastThirtyTwoBitsMeetOnlyTheAllocation) {
  TensorLite x, out;
  ClaimedOnly(&x, {1, 4, int64_t{1} << 19, int64_t{1} << 19}, PrecisionType::kFloat, sizeof(float));
  HeldThenShaped(&out, {1, 1, int64_t{1} << 20, int64_t{1} << 20});
  operators::PixelShuffleParam param;
  param.X = &x;
  param.Out = &out;
  param.upscale_factor = 2;
  auto kernels = KernelFactory::Global().Create("pixel_shuffle", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  kernels.front()->SetParam(param);
  EXPECT_THROW(kernels.front()->Run(), std::exception);
  EXPECT_TRUE(AllocationFailed(out));
}

template <typename Index, typename Out>
std::optional<std::vector<Out>> OneHot(const std::string& op, const std::string& alias,
                                       const Dims& dims, const std::vector<Index>& ids,
                                       int32_t depth, int32_t dtype, bool allow,
                                       int64_t out_rows = -1) {
  TensorLite x, out;
  x.Resize(dims);
  std::copy(ids.begin(), ids.end(), x.mutable_data<Index>());
  out.Resize(Dims{out_rows < 0 ? static_cast<int64_t>(ids.size()) : out_rows, depth});
  operators::OneHotParam param;
  param.X = &x;
  param.Out = &out;
  param.depth = depth;
  param.dtype = dtype;
  param.allow_out_of_range = allow;
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, PrecisionType::kAny,
                                                DataLayoutType::kAny);
  KernelBase* kernel = nullptr;
  for (auto& k : kernels) {
    if (k->alias() == alias) kernel = k.get();
  }
  EXPECT_NE(kernel, nullptr) << op << "/" << alias;
  kernel->SetParam(param);
  try {
    kernel->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::vector<Out>(out.data<Out>(), out.data<Out>() + out.numel());
}

TEST(OneHotComputeTest, TypesRangeAndShapes) {
  using F = std::vector<float>;
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {3, 1}, {1, 0, 2}, 3, 5, false)),
            F({0, 1, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ((OneHot<int64_t, int32_t>("one_hot_v2", "def", {2}, {2, 0}, 3, 2, false)),
            (std::vector<int32_t>{0, 0, 1, 1, 0, 0}));
  EXPECT_EQ((OneHot<int32_t, int64_t>("one_hot_v2", "one_hot_v2_int32", {2, 1}, {1, 1}, 2, 3,
                                      false)),
            (std::vector<int64_t>{0, 1, 0, 1}));
  // Out of range: zero rows when allowed, a failure otherwise.
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {3, 1}, {-1, 3, 2}, 3, 5, true)),
            F({0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {1, 1}, {3}, 3, 5, false)), std::nullopt);
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {1, 1}, {-1}, 3, 5, false)), std::nullopt);
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {1, 1}, {int64_t{1} << 40}, 3, 5, false)),
            std::nullopt);
  // A depth of 0 has every index out of range: nothing written when that is
  // allowed, a failure otherwise.
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {2, 1}, {0, 1}, 0, 5, true)), F{});
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {1, 1}, {0}, 0, 5, false)), std::nullopt);
  // An Out with fewer rows than indices, and ids of the other width.
  EXPECT_EQ((OneHot<int64_t, float>("one_hot", "def", {3, 1}, {0, 1, 2}, 3, 5, false, 2)),
            std::nullopt);
  EXPECT_EQ((OneHot<int32_t, float>("one_hot", "def", {1, 1}, {0}, 2, 5, true)), std::nullopt);
}

// Positions are 64-bit: a row count times depth past 2^31 - 1 is written as
// far as memory goes, here to Out's allocation, which no machine holds.
TEST(OneHotComputeTest, PositionsPastThirtyTwoBitsMeetOnlyTheAllocation) {
  TensorLite x, out;
  x.Resize(Dims{4096, 1});
  std::fill_n(x.mutable_data<int64_t>(), 4096, int64_t{0});
  HeldThenShaped(&out, {4096, int64_t{1} << 30});
  operators::OneHotParam param;
  param.X = &x;
  param.Out = &out;
  param.depth = 1 << 30;
  param.dtype = 5;
  param.allow_out_of_range = false;
  auto kernels = KernelFactory::Global().Create("one_hot", TargetType::kHost, PrecisionType::kAny,
                                                DataLayoutType::kAny);
  kernels.front()->SetParam(param);
  EXPECT_THROW(kernels.front()->Run(), std::exception);
  EXPECT_TRUE(AllocationFailed(out));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
