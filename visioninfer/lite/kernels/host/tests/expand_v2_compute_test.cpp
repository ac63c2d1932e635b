// The expand_v2 host kernel: repeat factors from each target source, the
// three element types, and targets that no longer fit Out, refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Ints = std::vector<int32_t>;

TensorLite Int32s(const Ints& v) {
  TensorLite t;
  t.Resize(Dims{static_cast<int64_t>(v.size())});
  std::copy(v.begin(), v.end(), t.mutable_data<int32_t>());
  return t;
}

struct Sources {
  Ints attribute;
  std::optional<Ints> shape;  // the "Shape" tensor
  std::vector<Ints> list;     // expand_shapes_tensor
};

template <typename T, PrecisionType P>
std::optional<std::vector<T>> Expand(const Dims& x_dims, const std::vector<T>& x_values,
                                     const Dims& out_dims, const Sources& s) {
  TensorLite x, out, shape;
  x.Resize(x_dims);
  std::copy(x_values.begin(), x_values.end(), x.mutable_data<T>());
  out.Resize(out_dims);
  std::vector<TensorLite> list;
  for (const Ints& v : s.list) list.push_back(Int32s(v));
  operators::ExpandV2Param p;
  p.X = &x;
  p.Out = &out;
  p.shape = s.attribute;
  if (s.shape) {
    shape = Int32s(*s.shape);
    p.Shape = &shape;
  }
  for (TensorLite& t : list) p.expand_shapes_tensor.push_back(&t);
  auto kernels =
      KernelFactory::Global().Create("expand_v2", TargetType::kHost, P, DataLayoutType::kAny);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::vector<T>(out.data<T>(), out.data<T>() + out.numel());
}

constexpr auto ExpandFloat = Expand<float, PrecisionType::kFloat>;

TEST(ExpandV2ComputeTest, FactorsFromEachSource) {
  // [3, 1] holding a, b, c to [2, 3, 4]: each value four times, all twice.
  std::vector<float> want;
  for (int r = 0; r < 2; ++r) {
    for (float v : {1.0f, 2.0f, 3.0f}) want.insert(want.end(), 4, v);
  }
  EXPECT_EQ(ExpandFloat({3, 1}, {1, 2, 3}, {2, 3, 4}, {{2, 3, 4}, {}, {}}), want);
  // The same target through the tensor and through the list; the first
  // source present wins whatever the others hold.
  EXPECT_EQ(ExpandFloat({3, 1}, {1, 2, 3}, {2, 3, 4}, {{9, 9}, Ints{2, 3, 4}, {{7}}}), want);
  EXPECT_EQ(ExpandFloat({3, 1}, {1, 2, 3}, {2, 3, 4}, {{9, 9}, {}, {{2, 9}, {3}, {4}}}), want);
  // Equal shapes and −1 keep the input; [1] to [5] repeats it.
  EXPECT_EQ(ExpandFloat({2, 2}, {1, 2, 3, 4}, {2, 2}, {{2, 2}, {}, {}}),
            (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ExpandFloat({2, 1}, {1, 2}, {2, 3}, {{-1, 3}, {}, {}}),
            (std::vector<float>{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(ExpandFloat({1}, {7}, {5}, {{5}, {}, {}}), (std::vector<float>(5, 7)));
  // The integer instances copy elements of their width.
  EXPECT_EQ((Expand<int64_t, PrecisionType::kInt64>({1, 2}, {int64_t{1} << 40, -3}, {2, 2},
                                                    {{2, 2}, {}, {}})),
            (std::vector<int64_t>{int64_t{1} << 40, -3, int64_t{1} << 40, -3}));
  EXPECT_EQ((Expand<int32_t, PrecisionType::kInt32>({1}, {9}, {3}, {{3}, {}, {}})),
            (std::vector<int32_t>{9, 9, 9}));
}

// Target sizes are read as 32-bit values whatever precision their tensors
// declare: a one-element int64 tensor's first four bytes are its value.
TEST(ExpandV2ComputeTest, TargetTensorsOfAnyDeclaredPrecision) {
  TensorLite x, out, shape;
  x.Resize(Dims{2, 1});
  x.mutable_data<float>()[0] = 1;
  x.mutable_data<float>()[1] = 2;
  out.Resize(Dims{2, 3});
  std::vector<TensorLite> list(2);
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].Resize(Dims{1});
    list[i].mutable_data<int64_t>()[0] = i == 0 ? 2 : 3;
  }
  operators::ExpandV2Param p;
  p.X = &x;
  p.Out = &out;
  for (TensorLite& t : list) p.expand_shapes_tensor.push_back(&t);
  auto kernels = KernelFactory::Global().Create("expand_v2", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kAny);
  ASSERT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  ASSERT_NO_THROW(kernels.front()->Run());
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 6),
            (std::vector<float>{1, 1, 1, 2, 2, 2}));
  // A "Shape" tensor whose declared precision is not int32.
  shape = Int32s({2, 3});
  shape.set_precision(PrecisionType::kAny);
  p.Shape = &shape;
  p.expand_shapes_tensor.clear();
  kernels.front()->SetParam(p);
  ASSERT_NO_THROW(kernels.front()->Run());
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 6),
            (std::vector<float>{1, 1, 1, 2, 2, 2}));
}

TEST(ExpandV2ComputeTest, RefusesTargetsThatDoNotFitOut) {
  // The tensor changed after the op shaped Out [2, 3].
  EXPECT_EQ(ExpandFloat({1, 3}, {1, 2, 3}, {2, 3}, {{}, Ints{4, 3}, {}}), std::nullopt);
  // A target of 2^62 bytes fails at Out's allocation.
  EXPECT_EQ(ExpandFloat({1, 1, 3}, {1, 2, 3}, {int64_t{1} << 30, int64_t{1} << 30, 3},
                        {{1 << 30, 1 << 30, 3}, {}, {}}),
            std::nullopt);
  // Fewer target entries than X's rank, 0, a new leading −1, a mismatch.
  for (const Ints& target : {Ints{3}, Ints{0, 3}, Ints{-1, 1, 3}, Ints{2, 4}, Ints{2, -2}}) {
    EXPECT_EQ(ExpandFloat({1, 3}, {1, 2, 3}, {2, 3}, {target, {}, {}}), std::nullopt)
        << target.size();
  }
}

// A target larger than any real model's, but one that fits in memory, is
// expanded whole.
TEST(ExpandV2ComputeTest, LargeTargetsThatFitAreExpanded) {
  const int32_t rows = (1 << 27) + 1;
  TensorLite x, out;
  x.Resize(Dims{1, 2});
  x.mutable_data<int32_t>()[0] = 7;
  x.mutable_data<int32_t>()[1] = 9;
  out.Resize(Dims{rows, 2});
  operators::ExpandV2Param p;
  p.X = &x;
  p.Out = &out;
  p.shape = {rows, 2};
  auto kernels = KernelFactory::Global().Create("expand_v2", TargetType::kHost,
                                                PrecisionType::kInt32, DataLayoutType::kAny);
  ASSERT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  kernels.front()->Run();
  const int32_t* o = out.data<int32_t>();
  EXPECT_EQ(std::count(o, o + 2 * int64_t{rows}, 7), rows);
  EXPECT_EQ(std::count(o, o + 2 * int64_t{rows}, 9), rows);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
