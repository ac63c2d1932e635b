// The crop and crop_tensor host kernels: the box each offset source picks,
// the −1 extents taken from X, and boxes that leave X, refused.
#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Ints = std::vector<int32_t>;

TensorLite Ramp(const Dims& dims) {
  TensorLite t;
  t.Resize(dims);
  float* p = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) p[i] = static_cast<float>(i);
  return t;
}

TensorLite Int32s(const Ints& v) {
  TensorLite t;
  t.Resize(Dims{static_cast<int64_t>(v.size())});
  std::copy(v.begin(), v.end(), t.mutable_data<int32_t>());
  return t;
}

struct Cropped {
  Dims dims;
  std::vector<float> values;
};

template <typename Param>
std::optional<Cropped> Launch(const std::string& type, const std::string& alias, Param& p) {
  for (auto& kernel : KernelFactory::Global().Create(type, TargetType::kHost, PrecisionType::kFloat,
                                                     DataLayoutType::kAny)) {
    if (kernel->alias() != alias) continue;
    kernel->SetParam(p);
    try {
      kernel->Run();
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return Cropped{p.Out->dims().data(),
                   std::vector<float>(p.Out->template data<float>(),
                                      p.Out->template data<float>() + p.Out->numel())};
  }
  ADD_FAILURE() << type << "/" << alias;
  return std::nullopt;
}

std::optional<Cropped> Crop(const Dims& x_dims, const Dims& out_dims, const Ints& offsets,
                            const TensorLite* offsets_tensor = nullptr) {
  TensorLite x = Ramp(x_dims), out;
  out.Resize(out_dims);
  operators::CropParam p;
  p.X = &x;
  p.Out = &out;
  p.offsets = offsets;
  p.Offsets = offsets_tensor;
  return Launch("crop", "def", p);
}

TEST(CropComputeTest, BoxesFromEachSource) {
  // X[i, j + 1, k + 1, l + 1] of a (2, 3, 5, 5) ramp.
  auto r = Crop({2, 3, 5, 5}, {2, 2, 3, 3}, {0, 1, 1, 1});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->values.size(), 36u);
  for (int64_t i = 0; i < 2; ++i) {
    for (int64_t j = 0; j < 2; ++j) {
      for (int64_t k = 0; k < 3; ++k) {
        for (int64_t l = 0; l < 3; ++l) {
          EXPECT_EQ(r->values[((i * 2 + j) * 3 + k) * 3 + l],
                    static_cast<float>(((i * 3 + j + 1) * 5 + k + 1) * 5 + l + 1));
        }
      }
    }
  }
  // Fewer offsets than axes: rows 1 and 2, whole.
  r = Crop({4, 6}, {2, 6}, {1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
  // No offsets: X whole.
  r = Crop({2, 2}, {2, 2}, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{0, 1, 2, 3}));
  // The tensor wins over the attribute.
  const TensorLite tensor = Int32s({1, 2});
  r = Crop({3, 4}, {1, 2}, {0, 0}, &tensor);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{6, 7}));
}

TEST(CropComputeTest, CropTensorResolvesExtentsAndOffsetLists) {
  TensorLite x = Ramp({5, 8}), out;
  out.Resize(Dims{-1, 3});
  operators::CropTensorParam p;
  p.X = &x;
  p.Out = &out;
  p.offsets = {0, 2};
  auto r = Launch("crop_tensor", "def", p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{5, 3}));
  EXPECT_EQ(r->values[0], 2);
  EXPECT_EQ(r->values[14], 36);
  // A list of tensors: the first element of each.
  const operators::TensorArray list = {Int32s({1, 9}), Int32s({2, 9})};
  out.Resize(Dims{2, 2});
  p.OffsetsTensor = &list;
  r = Launch("crop_tensor", "def", p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{10, 11, 18, 19}));
  // An empty list means no offsets; the attribute is not consulted.
  const operators::TensorArray none;
  p.OffsetsTensor = &none;
  out.Resize(Dims{5, 8});
  r = Launch("crop_tensor", "def", p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values[0], 0);
  // The integer instance copies 32-bit integers.
  TensorLite ints = Int32s({4, 5, 6, 7}), out_ints;
  out_ints.Resize(Dims{2});
  operators::CropTensorParam q;
  q.X = &ints;
  q.Out = &out_ints;
  q.offsets = {1};
  for (auto& kernel : KernelFactory::Global().Create("crop_tensor", TargetType::kHost,
                                                     PrecisionType::kFloat, DataLayoutType::kAny)) {
    if (kernel->alias() != "int32_precision") continue;
    kernel->SetParam(q);
    kernel->Run();
    EXPECT_EQ(out_ints.precision(), PrecisionType::kInt32);
    EXPECT_EQ(out_ints.data<int32_t>()[0], 5);
    EXPECT_EQ(out_ints.data<int32_t>()[1], 6);
  }
}

TEST(CropComputeTest, RefusesBoxesOutsideX) {
  struct Case {
    Dims x, out;
    Ints offsets;
  };
  const std::vector<Case> cases = {
      {{4, 6}, {2, 6}, {3}},        // past the end of axis 0
      {{4, 6}, {2, 6}, {-1}},       // before its start
      {{4, 6}, {2, 6}, {0, 0, 0}},  // more offsets than X's rank
      {{4, 6}, {2, 5}, {0}},        // an axis past the offsets not whole
      {{4, 6}, {2, 6, 1}, {0}},     // Out of another rank
      {{4, 6}, {2, -1}, {0, 0}},    // an unresolved extent
      {{4, 6}, {3, 2}, {2147483647, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Crop(cases[i].x, cases[i].out, cases[i].offsets), std::nullopt) << i;
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::host
