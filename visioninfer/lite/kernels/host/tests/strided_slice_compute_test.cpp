// The strided_slice host kernel: negative bounds and steps, the worked
// example, dropped axes, extents from tensor bounds, and what it refuses.
#include "visioninfer/lite/kernels/host/strided_slice_compute.h"

#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Ints = std::vector<int32_t>;

struct Slice {
  Ints axes, starts, ends, strides;
  Ints flags{};  // default: 1 per axis
  Ints decrease{};
};

struct Sliced {
  Dims dims;
  std::vector<float> values;
  bool operator==(const Sliced& o) const { return dims == o.dims && values == o.values; }
};

std::ostream& operator<<(std::ostream& os, const Sliced& s) {
  os << "dims";
  for (int64_t d : s.dims) os << " " << d;
  os << " values";
  for (float v : s.values) os << " " << v;
  return os;
}

TensorLite Int32s(const Ints& v) {
  TensorLite t;
  t.Resize(Dims{static_cast<int64_t>(v.size())});
  std::copy(v.begin(), v.end(), t.mutable_data<int32_t>());
  return t;
}

// Runs the kernel of `precision` on the record.
void RunSlice(const operators::StridedSliceParam& p, PrecisionType precision) {
  auto kernels = KernelFactory::Global().Create("strided_slice", TargetType::kHost, precision,
                                                DataLayoutType::kNCHW);
  ASSERT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  kernels.front()->Run();
}

// Input holds 0, 1, 2, ... With `tensors`, the bounds come from "StartsTensor",
// "EndsTensor" and a list of one-element strides, the attributes left empty.
std::optional<Sliced> Cut(const Dims& in_dims, const Slice& s, bool tensors = false) {
  TensorLite in, out;
  in.Resize(in_dims);
  for (int64_t i = 0; i < in.numel(); ++i) in.mutable_data<float>()[i] = static_cast<float>(i);
  out.Resize(Dims{3});
  operators::StridedSliceParam p;
  p.Input = &in;
  p.Out = &out;
  p.axes = s.axes;
  p.infer_flags = s.flags.empty() ? Ints(s.axes.size(), 1) : s.flags;
  p.decrease_axis = s.decrease;
  TensorLite starts = Int32s(s.starts), ends = Int32s(s.ends);
  std::vector<TensorLite> strides;
  for (int32_t v : s.strides) strides.push_back(Int32s({v}));
  if (tensors) {
    p.tensor_input = true;
    p.StartsTensor = &starts;
    p.EndsTensor = &ends;
    for (const TensorLite& t : strides) p.StridesTensorList.push_back(&t);
  } else {
    p.starts = s.starts;
    p.ends = s.ends;
    p.strides = s.strides;
  }
  auto kernels = KernelFactory::Global().Create("strided_slice", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    EXPECT_EQ(out.dims(), DDimLite(Dims{3})) << "Out untouched";
    return std::nullopt;
  }
  return Sliced{out.dims().data(),
                std::vector<float>(out.data<float>(), out.data<float>() + out.numel())};
}

TEST(StridedSliceComputeTest, WindowsStepsAndDroppedAxes) {
  struct Case {
    const char* name;
    Dims in;
    Slice slice;
    Sliced want;
  };
  const std::vector<Case> cases = {
      {"negative start", {4}, {{0}, {-1}, {4}, {1}}, {{1}, {3}}},
      {"end far beyond", {7}, {{0}, {1}, {2147483647}, {1}}, {{6}, {1, 2, 3, 4, 5, 6}}},
      {"stride 2", {7}, {{0}, {1}, {6}, {2}}, {{3}, {1, 3, 5}}},
      {"end -1 backwards runs through 0", {4}, {{0}, {3}, {-1}, {-1}}, {{4}, {3, 2, 1, 0}}},
      {"the worked example", {2, 5}, {{1}, {4}, {0}, {-2}}, {{2, 2}, {3, 1, 8, 6}}},
      {"last row, axis dropped", {3, 4}, {{0}, {-1}, {0}, {1}, {-1}, {0}}, {{4}, {8, 9, 10, 11}}},
      {"every axis dropped", {2, 3}, {{0, 1}, {1, 2}, {2, 3}, {1, 1}, {}, {0, 1}}, {{1}, {5}}},
      {"a zero extent stays beside the dropped axis",
       {2, 3, 4},
       {{0, 1, 2}, {1, 0, 5}, {2, 2, 9}, {1, 1, 1}, {}, {0}},
       {{2, 0}, {}}},
      {"two axes, one backwards",
       {3, 4},
       {{0, 1}, {0, 3}, {2, 0}, {1, -1}},
       {{2, 3}, {3, 2, 1, 7, 6, 5}}},
      {"whole rows move as runs",
       {2, 3, 4},
       {{1}, {1}, {3}, {1}},
       {{2, 2, 4}, {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23}}},
      {"a later entry for the axis wins", {6}, {{0, 0}, {0, 2}, {1, 4}, {1, 1}}, {{2}, {2, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cut(c.in, c.slice), c.want) << c.name;
}

// Bounds read from tensors, and infer flags of −1, leave no extent unknown:
// each comes from the window read, clipped to its axis.
TEST(StridedSliceComputeTest, ExtentsFromTheBoundsRead) {
  // Backwards with step 2 from 3 to −1 (−5 + 4) gathers from one past the
  // end, 0, then mirrors: columns 2 and 0.
  const Slice s = {{0, 1}, {1, -1}, {3, -5}, {1, -2}};
  const Sliced want = {{2, 2}, {6, 4, 10, 8}};
  EXPECT_EQ(Cut({4, 4}, s), want);
  EXPECT_EQ(Cut({4, 4}, s, true), want);
  Slice unknown = s;
  unknown.flags = {-1, -1};
  EXPECT_EQ(Cut({4, 4}, unknown), want);
  // A window beyond the axis is clipped to nothing, never read.
  EXPECT_EQ(Cut({4}, {{0}, {6}, {9}, {1}}, true), (Sliced{{0}, {}}));
  EXPECT_EQ(Cut({4}, {{0}, {-9}, {2}, {1}}, true), (Sliced{{2}, {0, 1}}));
}

TEST(StridedSliceComputeTest, Refusals) {
  EXPECT_EQ(Cut({4}, {{0}, {0}, {4}, {0}}), std::nullopt) << "zero stride";
  EXPECT_EQ(Cut({4}, {{1}, {0}, {4}, {1}}), std::nullopt) << "axis outside";
  EXPECT_EQ(Cut({4}, {{0}, {3}, {1}, {1}}), std::nullopt) << "empty window";
  EXPECT_EQ(Cut({4}, {{0}, {1}, {3}, {-1}}), std::nullopt) << "empty backwards window";
  EXPECT_EQ(Cut({4}, {{0}, {0}, {2}, {1}, {}, {0}}), std::nullopt) << "dropped axis of 2";
  EXPECT_EQ(Cut({4}, {{0}, {0, 1}, {2}, {1}}), std::nullopt) << "lists of unequal length";
  EXPECT_EQ(Cut({4}, {{0}, {0}, {2}, {1}, {}, {3}}), std::nullopt) << "dropped axis outside";
  // A list tensor must have the dims [1].
  TensorLite two = Int32s({1, 2});
  EXPECT_ANY_THROW(get_new_data_from_tensorlist({&two}));
  TensorLite one = Int32s({5});
  EXPECT_EQ(get_new_data_from_tensorlist({&one, &one}), (Ints{5, 5}));
}

// Offsets are 64-bit: a window at the end of an input of more than 2^31 - 1
// elements is read there (only the pages written take memory).
TEST(StridedSliceComputeTest, InputPastThirtyTwoBitCounts) {
  const int64_t m = (int64_t{1} << 31) + 1;
  TensorLite in, out;
  in.Resize(Dims{m});
  float* values = in.mutable_data<float>();
  values[m - 3] = 4;
  values[m - 2] = 5;
  operators::StridedSliceParam p;
  p.Input = &in;
  p.Out = &out;
  p.axes = {0};
  p.infer_flags = {1};
  p.starts = {-3};
  p.ends = {-1};
  p.strides = {1};
  RunSlice(p, PrecisionType::kFloat);
  EXPECT_EQ(out.dims(), DDimLite(Dims{2}));
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 2),
            (std::vector<float>{4, 5}));
}

// Bounds are read as 32-bit values whatever precision their tensor declares:
// the first four bytes of a one-element int64 tensor are its value.
TEST(StridedSliceComputeTest, BoundsTensorsOfAnyDeclaredPrecision) {
  TensorLite wide;
  wide.Resize(Dims{1});
  wide.mutable_data<int64_t>()[0] = 2;
  ASSERT_EQ(wide.precision(), PrecisionType::kInt64);
  EXPECT_EQ(get_new_data_from_tensorlist({&wide}), (Ints{2}));
  TensorLite floats;
  floats.Resize(Dims{1});
  floats.mutable_data<float>()[0] = 0.0f;
  EXPECT_EQ(get_new_data_from_tensorlist({&floats}), (Ints{0}));

  TensorLite in, out;
  in.Resize(Dims{5});
  for (int i = 0; i < 5; ++i) in.mutable_data<float>()[i] = static_cast<float>(i);
  TensorLite starts;
  starts.Resize(Dims{1});
  starts.mutable_data<int64_t>()[0] = 1;
  operators::StridedSliceParam p;
  p.Input = &in;
  p.Out = &out;
  p.axes = {0};
  p.ends = {4};
  p.strides = {1};
  p.infer_flags = {1};
  p.tensor_input = true;
  p.StartsTensor = &starts;
  auto kernels = KernelFactory::Global().Create("strided_slice", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  ASSERT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  kernels.front()->Run();
  ASSERT_EQ(out.dims(), DDimLite(Dims{3}));
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 3),
            (std::vector<float>{1, 2, 3}));
}

TEST(StridedSliceComputeTest, MirrorsBlocksAndIntegerInstances) {
  // Mirroring axis 0 of [3, 2] moves whole rows.
  const std::vector<float> in = {0, 1, 2, 3, 4, 5};
  std::vector<float> out(6);
  reverse(in.data(), out.data(), {3, 2}, {true, false});
  EXPECT_EQ(out, (std::vector<float>{4, 5, 2, 3, 0, 1}));
  reverse(in.data(), out.data(), {3, 2}, {true, true});
  EXPECT_EQ(out, (std::vector<float>{5, 4, 3, 2, 1, 0}));
  TensorLite x, y;
  x.Resize(Dims{4});
  for (int i = 0; i < 4; ++i) x.mutable_data<int64_t>()[i] = (int64_t{1} << 40) + i;
  operators::StridedSliceParam p;
  p.Input = &x;
  p.Out = &y;
  p.axes = {0};
  p.starts = {-1};
  p.ends = {-5};
  p.strides = {-2};
  p.infer_flags = {1};
  RunSlice(p, PrecisionType::kInt64);
  ASSERT_EQ(y.numel(), 2);
  EXPECT_EQ(y.data<int64_t>()[0], (int64_t{1} << 40) + 2);
  EXPECT_EQ(y.data<int64_t>()[1], (int64_t{1} << 40) + 0);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
