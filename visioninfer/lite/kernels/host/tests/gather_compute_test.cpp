/*
 * Runs the host gather kernels on small tensors and compares Out with values written out by hand
 * or built by a reference loop. Form 1, with a null Axis, picks slices along X's first dimension;
 * form 2 picks along the dimension that a one-element Axis tensor holds. Create finds the kernel
 * whose alias fits the integer types of Index and Axis, and Gather runs it and turns an exception
 * into nullopt. The last test drives the kernel directly, since Gather keeps Out to itself when a
 * run is refused.
 */
#include "visioninfer/lite/kernels/host/gather_compute.h"

#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite::kernels::host {
namespace {

template <typename T>
TensorLite Make(std::vector<int64_t> dims, std::vector<T> values) {
  TensorLite t;
  t.Resize(dims);
  std::copy(values.begin(), values.end(), t.mutable_data<T>());
  return t;
}

// The gather kernels share op, target, precision and layout, so only the alias tells them apart.
// Its first half is Index's type and its second Axis's: int32int64 reads an int32 Index and an
// int64 Axis.
std::unique_ptr<KernelBase> Create(const std::string& alias) {
  for (auto& k : KernelFactory::Global().Create("gather", TargetType::kHost, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW)) {
    if (k->alias() == alias) return std::move(k);
  }
  ADD_FAILURE() << alias;
  return nullptr;
}

// Runs with Out shaped as the operator would; nullopt when the kernel refuses.
template <typename T>
std::optional<std::vector<T>> Gather(const std::string& alias, const TensorLite& x,
                                     const TensorLite& index, const TensorLite* axis,
                                     std::vector<int64_t> out_dims) {
  TensorLite out;
  out.Resize(out_dims);
  operators::GatherParam param;
  param.X = &x;
  param.Index = &index;
  param.Axis = axis;
  param.Out = &out;
  auto kernel = Create(alias);
  kernel->SetParam(param);
  try {
    kernel->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::vector<T>(out.data<T>(), out.data<T>() + out.numel());
}

TEST(GatherComputeTest, FormOneGathersRows) {
  const TensorLite x = Make<float>({3, 2}, {1, 2, 3, 4, 5, 6});
  const TensorLite idx = Make<int32_t>({3}, {2, 0, 2});
  EXPECT_EQ(Gather<float>("int32int32", x, idx, nullptr, {3, 2}),
            (std::vector<float>{5, 6, 1, 2, 5, 6}));
  // An index of shape [n, 1] works like a flat one: 1 picks {3, 4}, then 0 picks {1, 2}.
  const TensorLite column = Make<int64_t>({2, 1}, {1, 0});
  EXPECT_EQ(Gather<float>("int64int32", x, column, nullptr, {2, 2}),
            (std::vector<float>{3, 4, 1, 2}));
  // In a rank 1 X a slice is one element, so index 3 given twice yields 6 twice. X is int8
  // although the kernel is registered under kFloat.
  const TensorLite flat = Make<int8_t>({4}, {9, 8, 7, 6});
  EXPECT_EQ(Gather<int8_t>("int32int64", flat, Make<int32_t>({2}, {3, 3}), nullptr, {2}),
            (std::vector<int8_t>{6, 6}));
  // No indices is a successful run with an empty result, which is not equal to nullopt.
  EXPECT_EQ(Gather<float>("int32int32", x, Make<int32_t>({0}, {}), nullptr, {0, 2}),
            std::vector<float>{});
  // Out of range, negative, a bool X, and an Out short of the slices fail.
  EXPECT_EQ(Gather<float>("int32int32", x, Make<int32_t>({1}, {3}), nullptr, {1, 2}),
            std::nullopt);
  EXPECT_EQ(Gather<float>("int32int32", x, Make<int32_t>({1}, {-1}), nullptr, {1, 2}),
            std::nullopt);
  const TensorLite flags = Make<bool>({2}, {true, false});
  EXPECT_EQ(Gather<bool>("int32int32", flags, Make<int32_t>({1}, {0}), nullptr, {1}),
            std::nullopt);
  // Three rows of 2 need 6 elements, but this Out has 4.
  EXPECT_EQ(Gather<float>("int32int32", x, idx, nullptr, {2, 2}), std::nullopt);
  // Out's shape is the op's: one with room to spare takes the slices first.
  const auto longer = Gather<float>("int32int32", x, idx, nullptr, {4, 2});
  ASSERT_TRUE(longer);
  EXPECT_EQ(std::vector<float>(longer->begin(), longer->begin() + 6),
            (std::vector<float>{5, 6, 1, 2, 5, 6}));
}

TEST(GatherComputeTest, FormTwoGathersAlongTheAxis) {
  // X [2, 3, 2]; reference: Out[p][j][q] = X[p][index[j]][q].
  std::vector<float> values(12);
  for (int i = 0; i < 12; ++i) values[i] = static_cast<float>(i);
  const TensorLite x = Make<float>({2, 3, 2}, values);
  // The 2 x 2 index is read flat as four entries, so dimension 1 of Out has extent 4.
  const TensorLite idx = Make<int64_t>({2, 2}, {2, 0, 1, 2});
  const TensorLite axis = Make<int32_t>({1}, {1});
  std::vector<float> expected;
  const std::vector<int64_t> indices = {2, 0, 1, 2};
  for (int p = 0; p < 2; ++p) {
    for (int64_t v : indices) {
      // The strides of [2, 3, 2] are 6, 2 and 1, and each value equals its flat offset: p = 1, v =
      // 2, q = 0 gives 10.
      for (int q = 0; q < 2; ++q) expected.push_back(values[p * 6 + v * 2 + q]);
    }
  }
  EXPECT_EQ(Gather<float>("int64int32", x, idx, &axis, {2, 4, 2}), expected);
  const TensorLite last = Make<int64_t>({1}, {2});
  EXPECT_EQ(Gather<float>("int32int64", x, Make<int32_t>({2}, {1, 0}), &last, {2, 3, 2}),
            (std::vector<float>{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10}));
  // Axis 0 matches form 1.
  const TensorLite zero = Make<int32_t>({1}, {0});
  const TensorLite rows = Make<int32_t>({1}, {1});
  EXPECT_EQ(Gather<float>("int32int32", x, rows, &zero, {1, 3, 2}),
            Gather<float>("int32int32", x, rows, nullptr, {1, 3, 2}));
  EXPECT_EQ(Gather<float>("int32int32", x, Make<int32_t>({1}, {2}), &axis, {2, 1, 2}),
            (std::vector<float>{4, 5, 10, 11}));
  // Index 3 equals the extent of axis 1, the first value out of range.
  EXPECT_EQ(Gather<float>("int32int32", x, Make<int32_t>({1}, {3}), &axis, {2, 1, 2}),
            std::nullopt);
  // Index 1 would fit the last dimension, so it is the axis that is refused: -1 does not count
  // from the end.
  const TensorLite negative = Make<int32_t>({1}, {-1});
  EXPECT_EQ(Gather<float>("int32int32", x, rows, &negative, {2, 3, 1}), std::nullopt);
  const TensorLite three = Make<int32_t>({1}, {3});
  EXPECT_EQ(Gather<float>("int32int32", x, rows, &three, {2, 3, 2}), std::nullopt);
}

// Form 2 gives Out its memory and X's precision before it checks the
// indices, so a refused index leaves Out allocated; its elements unwritten.
TEST(GatherComputeTest, FormTwoRefusesAnIndexAfterClaimingOut) {
  const TensorLite x = Make<int16_t>({2, 3}, {1, 2, 3, 4, 5, 6});
  const TensorLite axis = Make<int32_t>({1}, {1});
  for (int32_t bad : {3, 4}) {
    // The first entry is valid and only the second is out of range for an extent of 3.
    const TensorLite index = Make<int32_t>({2}, {0, bad});
    TensorLite out;
    out.Resize(std::vector<int64_t>{2, 2});
    operators::GatherParam param;
    param.X = &x;
    param.Index = &index;
    param.Axis = &axis;
    param.Out = &out;
    auto kernel = Create("int32int32");
    kernel->SetParam(param);
    EXPECT_THROW(kernel->Run(), std::exception) << bad;
    EXPECT_TRUE(out.IsInitialized()) << bad;
    EXPECT_EQ(out.precision(), PrecisionType::kInt16) << bad;
    EXPECT_EQ(out.memory_size(), 4 * sizeof(int16_t)) << bad;
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::host
