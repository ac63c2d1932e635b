// The tensor-array kernels and assign: growth, replacement, deep copies that
// later changes do not reach, and the indices they refuse.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using operators::TensorArray;

TensorLite Floats(const Dims& dims, float start, const LoD& lod = {}) {
  TensorLite t;
  t.Resize(dims);
  float* p = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) p[i] = start + static_cast<float>(i);
  t.set_lod(lod);
  return t;
}

TensorLite Index(int64_t value) {
  TensorLite t;
  t.Resize(Dims{1});
  t.mutable_data<int64_t>()[0] = value;
  return t;
}

std::vector<float> Values(const TensorLite& t) {
  return std::vector<float>(t.data<float>(), t.data<float>() + t.numel());
}

template <typename Param>
bool Launch(const std::string& type, const Param& param, const std::string& alias = "def") {
  auto kernels = KernelFactory::Global().Create(type, TargetType::kHost, PrecisionType::kAny,
                                                DataLayoutType::kAny);
  for (auto& kernel : kernels) {
    if (kernel->alias() != alias) continue;
    kernel->SetParam(param);
    try {
      kernel->Run();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  ADD_FAILURE() << "no kernel " << type << "/" << alias;
  return false;
}

bool Write(const TensorLite& x, const TensorLite& index, TensorArray* array) {
  operators::WriteToArrayParam p;
  p.X = &x;
  p.I = &index;
  p.Out = array;
  return Launch("write_to_array", p);
}

bool Read(TensorArray* array, const TensorLite& index, TensorLite* out) {
  operators::ReadFromArrayParam p;
  p.X = array;
  p.I = &index;
  p.Out = out;
  return Launch("read_from_array", p);
}

TEST(TensorArrayComputeTest, WriteGrowsReplacesAndCopies) {
  TensorArray array;
  TensorLite x = Floats({2, 2}, 1, {{0, 1, 2}});
  ASSERT_TRUE(Write(x, Index(3), &array));
  ASSERT_EQ(array.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(array[i].numel(), 1) << "empty dims";
  EXPECT_EQ(array[3].dims(), x.dims());
  EXPECT_EQ(array[3].lod(), x.lod());
  EXPECT_EQ(Values(array[3]), (std::vector<float>{1, 2, 3, 4}));
  // A later change to X does not reach the element.
  x.mutable_data<float>()[0] = 99;
  EXPECT_EQ(array[3].data<float>()[0], 1);
  // Below the length: replaced, the length kept.
  ASSERT_TRUE(Write(Floats({3}, 10), Index(1), &array));
  EXPECT_EQ(array.size(), 4u);
  EXPECT_EQ(Values(array[1]), (std::vector<float>{10, 11, 12}));
  // Negative, or not a single int64: the array stays as it was.
  TensorLite two;
  two.Resize(Dims{2});
  two.mutable_data<int64_t>();
  TensorLite narrow;
  narrow.Resize(Dims{1});
  narrow.mutable_data<int32_t>()[0] = 0;
  for (const TensorLite& bad : {Index(-1), two, narrow}) {
    EXPECT_FALSE(Write(x, bad, &array));
    EXPECT_EQ(array.size(), 4u);
  }
}

// The index is the int64 narrowed to its low 32 bits: 2^32 + 2 writes
// element 2, 2^40 element 0, and 2^32 − 1 is −1, a range error.
TEST(TensorArrayComputeTest, WriteIndexIsNarrowedTo32Bits) {
  TensorArray array;
  ASSERT_TRUE(Write(Floats({1}, 1), Index(0), &array));
  ASSERT_TRUE(Write(Floats({1}, 2), Index((int64_t{1} << 32) + 2), &array));
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(Values(array[2]), (std::vector<float>{2}));
  ASSERT_TRUE(Write(Floats({1}, 3), Index(int64_t{1} << 40), &array));
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(Values(array[0]), (std::vector<float>{3}));
  EXPECT_FALSE(Write(Floats({1}, 4), Index((int64_t{1} << 32) - 1), &array));
  EXPECT_EQ(array.size(), 3u);
  TensorLite out;
  ASSERT_TRUE(Read(&array, Index((int64_t{1} << 33) + 2), &out));
  EXPECT_EQ(Values(out), (std::vector<float>{2}));
}

// An array as long as a model's loop makes it: past a million elements.
TEST(TensorArrayComputeTest, WriteGrowsPastAMillionElements) {
  TensorArray array;
  const int64_t at = (int64_t{1} << 20) + 1;
  ASSERT_TRUE(Write(Floats({2}, 6), Index(at), &array));
  ASSERT_EQ(array.size(), static_cast<size_t>(at) + 1);
  EXPECT_EQ(Values(array.back()), (std::vector<float>{6, 7}));
}

// A negative write index is a range error of the array; the array stays.
TEST(TensorArrayComputeTest, NegativeWriteIndexIsARangeError) {
  for (int64_t bad : {int64_t{-1}, int64_t{-7}, int64_t{INT32_MIN}}) {
    TensorArray array = {Floats({2}, 5)};
    const TensorLite x = Floats({3}, 1);
    const TensorLite index = Index(bad);
    operators::WriteToArrayParam p;
    p.X = &x;
    p.I = &index;
    p.Out = &array;
    auto kernels = KernelFactory::Global().Create("write_to_array", TargetType::kHost,
                                                  PrecisionType::kAny, DataLayoutType::kAny);
    ASSERT_EQ(kernels.size(), 1u);
    kernels.front()->SetParam(p);
    EXPECT_THROW(kernels.front()->Run(), std::out_of_range) << bad;
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(Values(array[0]), (std::vector<float>{5, 6}));
  }
}

TEST(TensorArrayComputeTest, ReadCopiesOneElement) {
  TensorArray array = {Floats({2}, 5), Floats({1, 3}, 7, {{0, 1}})};
  TensorLite out;
  ASSERT_TRUE(Read(&array, Index(1), &out));
  EXPECT_EQ(out.dims(), DDimLite(Dims{1, 3}));
  EXPECT_EQ(out.lod(), (LoD{{0, 1}}));
  EXPECT_EQ(Values(out), (std::vector<float>{7, 8, 9}));
  array[1].mutable_data<float>()[0] = -1;
  EXPECT_EQ(out.data<float>()[0], 7) << "a deep copy";
  for (int64_t bad : {int64_t{2}, int64_t{-1}}) {
    EXPECT_FALSE(Read(&array, Index(bad), &out)) << bad;
    EXPECT_EQ(Values(out), (std::vector<float>{7, 8, 9}));
  }
}

TEST(TensorArrayComputeTest, AssignTensorsAndArrays) {
  TensorLite x = Floats({3}, 1), out;
  operators::AssignParam tensors;
  tensors.X = &x;
  tensors.Out = &out;
  ASSERT_TRUE(Launch("assign", tensors));
  EXPECT_EQ(Values(out), (std::vector<float>{1, 2, 3}));
  x.mutable_data<float>()[0] = 50;
  EXPECT_EQ(out.data<float>()[0], 1);
  operators::AssignParam self;
  self.X = &x;
  self.Out = &x;
  ASSERT_TRUE(Launch("assign", self));
  EXPECT_EQ(Values(x), (std::vector<float>{50, 2, 3}));

  const TensorArray from = {Floats({1}, 4), Floats({2}, 6)};
  TensorArray to(5, Floats({4}, 0));
  operators::AssignParam arrays;
  arrays.X_array = &from;
  arrays.Out_array = &to;
  ASSERT_TRUE(Launch("assign", arrays, "def_tensor_array"));
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(Values(to[0]), (std::vector<float>{4}));
  EXPECT_EQ(Values(to[1]), (std::vector<float>{6, 7}));
  // The alias does not decide the branch; the record does.
  ASSERT_TRUE(Launch("assign", tensors, "def_tensor_array"));
  EXPECT_FALSE(Launch("assign", operators::AssignParam{}));
}

}  // namespace
}  // namespace varsok::lite::kernels::host
