// The shuffle_channel host kernel and its two block routines: the channel
// order, the channels a remainder leaves unwritten, and what it refuses.
#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {

void shuffle_kernel(float* output, const float* input, int group_row, int group_col, int len);

namespace {

using Dims = std::vector<int64_t>;

constexpr float kUnwritten = -1.0f;

// Each output element's source channel (values are channel·100 + offset);
// nullopt when the kernel refuses.
std::optional<std::vector<float>> Shuffle(const Dims& dims, int32_t group,
                                          const Dims& out_dims = {}) {
  TensorLite x, out;
  x.Resize(dims);
  float* v = x.mutable_data<float>();
  const int64_t plane = dims.size() == 4 ? dims[2] * dims[3] : 1;
  for (int64_t i = 0; i < x.numel(); ++i) v[i] = static_cast<float>(i / plane * 100 + i % plane);
  out.Resize(out_dims.empty() ? dims : out_dims);
  float* o = out.mutable_data<float>();
  for (int64_t i = 0; i < out.numel(); ++i) o[i] = kUnwritten;
  operators::ShuffleChannelParam param;
  param.x = &x;
  param.output = &out;
  param.group = group;
  auto kernels = KernelFactory::Global().Create("shuffle_channel", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  kernels.front()->SetParam(param);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::vector<float>(out.data<float>(), out.data<float>() + out.numel());
}

// Channel c's plane of [1, C, 1, 2] as {source·100, source·100 + 1}.
std::vector<float> Planes(const std::vector<int>& sources) {
  std::vector<float> v;
  for (int s : sources) {
    v.push_back(s < 0 ? kUnwritten : static_cast<float>(s * 100));
    v.push_back(s < 0 ? kUnwritten : static_cast<float>(s * 100 + 1));
  }
  return v;
}

TEST(ShuffleChannelComputeTest, ChannelOrder) {
  EXPECT_EQ(Shuffle({1, 6, 1, 2}, 2), Planes({0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(Shuffle({1, 6, 1, 2}, 3), Planes({0, 2, 4, 1, 3, 5}));
  EXPECT_EQ(Shuffle({1, 6, 1, 2}, 1), Planes({0, 1, 2, 3, 4, 5}));
  // h = 3: the seventh channel is left as it was.
  EXPECT_EQ(Shuffle({1, 7, 1, 2}, 2), Planes({0, 3, 1, 4, 2, 5, -1}));
  // Nothing is written for a group of 0 or less, or above the channels.
  for (int32_t group : {0, -2, 7}) {
    EXPECT_EQ(Shuffle({1, 6, 1, 2}, group), Planes({-1, -1, -1, -1, -1, -1})) << group;
  }
  // Each image is shuffled on its own.
  const auto two = Shuffle({2, 4, 1, 2}, 2);
  ASSERT_TRUE(two);
  const std::vector<float> second(two->begin() + 8, two->end());
  EXPECT_EQ(second, Planes({4, 6, 5, 7}));
}

TEST(ShuffleChannelComputeTest, RefusesOtherRanksAndSizes) {
  EXPECT_EQ(Shuffle({6, 2}, 2), std::nullopt);
  EXPECT_EQ(Shuffle({1, 6, 1, 2, 1}, 2), std::nullopt);
  EXPECT_EQ(Shuffle({1, 6, 1, 2}, 2, {1, 5, 1, 2}), std::nullopt);
  // An Out with room to spare takes X's values first and keeps the rest.
  std::vector<float> longer = Planes({0, 3, 1, 4, 2, 5, -1});
  EXPECT_EQ(Shuffle({1, 6, 1, 2}, 2, {1, 7, 1, 2}), longer);
  EXPECT_EQ(Shuffle({0, 6, 1, 2}, 2), std::vector<float>{});
}

TEST(ShuffleChannelComputeTest, BlockTranspose) {
  // A 2 × 3 matrix of blocks of 2 floats, written transposed.
  const float in[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  float out[12] = {};
  shuffle_kernel(out, in, 2, 3, 2);
  EXPECT_EQ(std::vector<float>(out, out + 12),
            (std::vector<float>{0, 0, 3, 3, 1, 1, 4, 4, 2, 2, 5, 5}));
  float untouched[2] = {9, 9};
  shuffle_kernel(untouched, in, 0, 3, 2);
  shuffle_kernel(untouched, in, 2, -1, 2);
  EXPECT_EQ(untouched[0], 9);
  EXPECT_EQ(untouched[1], 9);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
