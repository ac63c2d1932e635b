// select_input and tensor_array_to_tensor on the host, and the stacking and
// concatenation routines beneath them.
#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/backends/host/math/stack_concat.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using operators::TensorArray;

TensorLite Floats(const Dims& dims, float start) {
  TensorLite t;
  t.Resize(dims);
  float* p = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) p[i] = start + static_cast<float>(i);
  return t;
}

std::vector<float> Values(const TensorLite& t) {
  return std::vector<float>(t.data<float>(), t.data<float>() + t.numel());
}

template <typename Param>
bool Launch(const std::string& type, PrecisionType precision, const Param& param) {
  auto kernels =
      KernelFactory::Global().Create(type, TargetType::kHost, precision, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(param);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

TEST(SelectJoinComputeTest, SelectInputCopiesThePickedInput) {
  TensorLite a = Floats({2}, 0), b = Floats({1, 3}, 10), c = Floats({1}, 20), out, mask;
  b.set_lod({{0, 1}});
  mask.Resize(Dims{1});
  operators::SelectInputParam p;
  p.X = {&a, &b, &c};
  p.Mask = &mask;
  p.Out = &out;
  mask.mutable_data<int32_t>()[0] = 1;
  ASSERT_TRUE(Launch("select_input", PrecisionType::kAny, p));
  EXPECT_EQ(out.dims(), b.dims());
  EXPECT_EQ(out.lod(), b.lod());
  EXPECT_EQ(Values(out), (std::vector<float>{10, 11, 12}));
  out.mutable_data<float>()[0] = -5;
  EXPECT_EQ(Values(b), (std::vector<float>{10, 11, 12})) << "a deep copy";
  for (int32_t bad : {3, -1}) {
    mask.mutable_data<int32_t>()[0] = bad;
    EXPECT_FALSE(Launch("select_input", PrecisionType::kAny, p)) << bad;
  }
  // The mask is read as a 32-bit value whatever precision it declares: the
  // first four bytes of an int64 mask holding 2 pick the third input.
  mask.mutable_data<int64_t>()[0] = 2;
  ASSERT_TRUE(Launch("select_input", PrecisionType::kAny, p)) << "an int64 mask";
  EXPECT_EQ(Values(out), (std::vector<float>{20}));
}

struct Joined {
  Dims dims;
  std::vector<float> values, index;
};

std::optional<Joined> Join(TensorArray* array, int32_t axis, bool stack, const Dims& out_dims) {
  TensorLite out, index;
  out.Resize(out_dims);
  index.Resize(Dims{static_cast<int64_t>(array->size())});
  operators::TensorArrayToTensorParam p;
  p.X = array;
  p.Out = &out;
  p.OutIndex = &index;
  p.axis = axis;
  p.use_stack = stack;
  if (!Launch("tensor_array_to_tensor", PrecisionType::kFloat, p)) return std::nullopt;
  return Joined{out.dims().data(), Values(out), Values(index)};
}

TEST(SelectJoinComputeTest, TensorArrayToTensorStacksConcatenatesAndEmpties) {
  TensorArray array = {Floats({2, 3}, 0), Floats({2, 3}, 10), Floats({2, 3}, 20)};
  auto r = Join(&array, 0, true, {3, 2, 3});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values,
            (std::vector<float>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25}));
  EXPECT_EQ(r->index, (std::vector<float>{2, 2, 2}));
  EXPECT_TRUE(array.empty());

  array = {Floats({2, 1}, 0), Floats({2, 3}, 10)};
  r = Join(&array, 1, false, {2, 4});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{0, 10, 11, 12, 1, 13, 14, 15}));
  EXPECT_EQ(r->index, (std::vector<float>{1, 3}));
  EXPECT_TRUE(array.empty());

  // −1 stacks after the last axis, where each element's extent is 1.
  array = {Floats({2}, 0), Floats({2}, 5)};
  r = Join(&array, -1, true, {2, 2});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{0, 5, 1, 6}));
  EXPECT_EQ(r->index, (std::vector<float>{1, 1}));

  // Axes outside the elements, and elements that disagree: the array stays.
  for (const auto& [axis, stack] : {std::pair{2, false}, std::pair{3, true}, std::pair{-4, true}}) {
    array = {Floats({2, 3}, 0), Floats({2, 3}, 0)};
    EXPECT_EQ(Join(&array, axis, stack, {2, 2, 3}), std::nullopt) << axis;
    EXPECT_EQ(array.size(), 2u);
  }
  array = {Floats({2, 3}, 0), Floats({3, 2}, 0)};
  EXPECT_EQ(Join(&array, 0, true, {2, 2, 3}), std::nullopt);
  array = {Floats({2, 3}, 0), Floats({3, 3}, 0)};
  EXPECT_EQ(Join(&array, 1, false, {2, 6}), std::nullopt);
  array.clear();
  EXPECT_EQ(Join(&array, 0, true, {0}), std::nullopt);
}

TEST(SelectJoinComputeTest, StackAndConcatLayouts) {
  const TensorLite a = Floats({2, 3}, 0), b = Floats({2, 3}, 10);
  TensorLite out;
  out.Resize(Dims{2, 2, 3});
  lite::host::math::stack_func<float>({&a, &b}, 1, &out);
  EXPECT_EQ(Values(out), (std::vector<float>{0, 1, 2, 10, 11, 12, 3, 4, 5, 13, 14, 15}));
  out.Resize(Dims{2, 3, 2});
  lite::host::math::stack_func<float>({&a, &b}, -1, &out);
  EXPECT_EQ(Values(out), (std::vector<float>{0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15}));
  out.Resize(Dims{4, 3});
  lite::host::math::concat_func<float>({&a, &b}, 0, &out);
  EXPECT_EQ(Values(out), (std::vector<float>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}));
  // An Out of the wrong size is refused rather than overrun.
  out.Resize(Dims{3, 3});
  EXPECT_ANY_THROW(lite::host::math::concat_func<float>({&a, &b}, 0, &out));
  EXPECT_ANY_THROW(lite::host::math::stack_func<float>({&a, &b}, 0, &out));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
