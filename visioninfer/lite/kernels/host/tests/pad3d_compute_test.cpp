// The pad3d host kernel: the four modes in both layouts, and the modes,
// layouts and pads it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Values = std::vector<float>;

std::optional<Values> Pad(const Dims& x_dims, const Values& x_values, const Dims& out_dims,
                          const std::vector<int32_t>& paddings, const std::string& mode,
                          const std::string& layout = "NCDHW", float value = 5) {
  TensorLite x, out;
  x.Resize(x_dims);
  std::copy(x_values.begin(), x_values.end(), x.mutable_data<float>());
  out.Resize(out_dims);
  operators::Pad2dParam p;
  p.x = &x;
  p.output = &out;
  p.paddings = paddings;
  p.mode = mode;
  p.pad_value = value;
  p.data_format = layout;
  auto kernels = KernelFactory::Global().Create("pad3d", TargetType::kHost, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return Values(out.data<float>(), out.data<float>() + out.numel());
}

TEST(Pad3dComputeTest, FourModesInBothLayouts) {
  // a, b, c = 1, 2, 3, padded by 2 on both sides of the width.
  const std::vector<std::pair<std::string, Values>> modes = {
      {"constant", {5, 5, 1, 2, 3, 5, 5}},
      {"replicate", {1, 1, 1, 2, 3, 3, 3}},
      {"reflect", {3, 2, 1, 2, 3, 2, 1}},
      {"circular", {2, 3, 1, 2, 3, 1, 2}},
  };
  for (const auto& [mode, want] : modes) {
    EXPECT_EQ(Pad({1, 1, 1, 1, 3}, {1, 2, 3}, {1, 1, 1, 1, 7}, {2, 2, 0, 0, 0, 0}, mode), want)
        << mode;
    // NDHWC with two channels: each position's channels move together.
    Values interleaved;
    for (float v : want) {
      interleaved.push_back(v);
      interleaved.push_back(v == 5 && mode == "constant" ? 5 : v * 10);
    }
    EXPECT_EQ(Pad({1, 1, 1, 3, 2}, {1, 10, 2, 20, 3, 30}, {1, 1, 1, 7, 2}, {2, 2, 0, 0, 0, 0}, mode,
                  "NDHWC"),
              interleaved)
        << mode;
  }
  // Height and depth: a 1×2×1 column padded one row above, replicated.
  EXPECT_EQ(Pad({1, 1, 2, 2, 1}, {1, 2, 3, 4}, {1, 1, 3, 3, 1}, {0, 0, 1, 0, 1, 0}, "replicate"),
            (Values{1, 1, 2, 1, 1, 2, 3, 3, 4}));
}

TEST(Pad3dComputeTest, RefusesModesLayoutsAndPadsOutOfRange) {
  const Dims x = {1, 1, 1, 1, 3}, out = {1, 1, 1, 1, 7};
  const Values v = {1, 2, 3};
  EXPECT_EQ(Pad(x, v, out, {2, 2, 0, 0, 0, 0}, "Constant"), std::nullopt);
  EXPECT_EQ(Pad(x, v, out, {2, 2, 0, 0, 0, 0}, "constant", "ncdhw"), std::nullopt);
  // Replicate and reflect pads must stay below the extent.
  EXPECT_EQ(Pad(x, v, {1, 1, 1, 1, 9}, {3, 3, 0, 0, 0, 0}, "replicate"), std::nullopt);
  EXPECT_EQ(Pad(x, v, {1, 1, 1, 1, 9}, {3, 3, 0, 0, 0, 0}, "reflect"), std::nullopt);
  EXPECT_TRUE(Pad(x, v, {1, 1, 1, 1, 9}, {3, 3, 0, 0, 0, 0}, "constant"));
  // Circular on an empty axis.
  EXPECT_EQ(Pad({1, 1, 1, 1, 0}, {}, {1, 1, 1, 1, 2}, {1, 1, 0, 0, 0, 0}, "circular"),
            std::nullopt);
  // Pads that ask for 2^52 bytes fail at Out's allocation.
  EXPECT_EQ(Pad(x, v, {1, 1, (1 << 20) + 1, (1 << 20) + 1, (1 << 10) + 3},
                {1 << 9, 1 << 9, 1 << 19, 1 << 19, 1 << 19, 1 << 19}, "constant"),
            std::nullopt);
  // An Out that is not X plus its pads, and other ranks.
  EXPECT_EQ(Pad(x, v, {1, 1, 1, 1, 6}, {2, 2, 0, 0, 0, 0}, "constant"), std::nullopt);
  EXPECT_EQ(Pad({1, 1, 3}, v, {1, 1, 7}, {2, 2, 0, 0, 0, 0}, "constant"), std::nullopt);
  EXPECT_EQ(Pad(x, v, out, {2, 2, 0, 0}, "constant"), std::nullopt);
  // Entries past the six pads are not read.
  EXPECT_EQ(Pad(x, v, out, {2, 2, 0, 0, 0, 0, 9}, "constant"), (Values{5, 5, 1, 2, 3, 5, 5}));
}

// Pads that make Out larger than any real model's, but that fit in memory,
// are padded whole.
TEST(Pad3dComputeTest, LargeOutputsThatFitArePadded) {
  TensorLite x, out;
  x.Resize(Dims{1, 1, 1, 1, 3});
  std::copy_n(Values{1, 2, 3}.begin(), 3, x.mutable_data<float>());
  const int32_t before = 1 << 27;
  const int64_t width = (int64_t{1} << 28) + 3;
  out.Resize(Dims{1, 1, 1, 1, width});
  operators::Pad2dParam p;
  p.x = &x;
  p.output = &out;
  p.paddings = {before, before, 0, 0, 0, 0};
  p.mode = "constant";
  p.pad_value = 5;
  p.data_format = "NCDHW";
  auto kernels = KernelFactory::Global().Create("pad3d", TargetType::kHost, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW);
  ASSERT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  kernels.front()->Run();
  const float* o = out.data<float>();
  EXPECT_EQ(std::count(o, o + width, 5.0f), width - 3);
  EXPECT_EQ(Values(o + before, o + before + 3), (Values{1, 2, 3}));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
