// x86 "slice": attribute and run-time bounds, decreased axes, every rank it
// takes, and the windows it refuses before Out is written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/host_target.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;
using Ints = std::vector<int32_t>;
using Dims = std::vector<int64_t>;

// Selects where Prepare puts a case's run-time bounds: nowhere (the attributes alone apply), in
// one tensor per side, or in a list of one-value tensors per side.
enum class Source { kAttribute, kTensor, kList };

// Owns the bound tensors, because SliceParam holds only raw pointers to them. It must outlive the
// kernel's run, which is why the tests declare it before the record and the kernel. Holding them
// by unique_ptr keeps earlier pointers valid when the vector grows.
struct Bounds {
  std::vector<std::unique_ptr<TensorLite>> owned;
  // Without dims the tensor has rank 1 with one entry per value. Passing dims lets a test choose
  // the shape itself; their product must match the size of v.
  const TensorLite* Tensor(const Ints& v, Dims dims = {}) {
    auto t = std::make_unique<TensorLite>();
    t->Resize(dims.empty() ? Dims{static_cast<int64_t>(v.size())} : dims);
    int32_t* data = t->mutable_data<int32_t>();
    for (size_t i = 0; i < v.size(); ++i) data[i] = v[i];
    owned.push_back(std::move(t));
    return owned.back().get();
  }
  std::vector<const TensorLite*> List(const Ints& v) {
    std::vector<const TensorLite*> list;
    for (int32_t x : v) list.push_back(Tensor({x}));
    return list;
  }
};

// Filled by position, so the field order matters to every table below. Trailing fields left out
// are empty, as in the refusal cases, which need no expected window.
struct Case {
  const char* name;
  Dims in;
  Ints axes, starts, ends, decrease, infer_flags;
  Source source;
  Ints run_starts, run_ends;  // empty: that side stays with the attribute
  Dims inferred;              // Out's shape before the run (attribute bounds)
  Dims want;
  Dims offsets, copy;         // the window read, in the input's rank
};

// Input values are their own flat index, so the window can be rebuilt.
std::vector<float> Window(const Dims& in, const Dims& offsets, const Dims& copy) {
  std::vector<float> v;
  const size_t d = in.size();
  Dims idx(d, 0);
  int64_t count = 1;
  for (int64_t c : copy) count *= c;
  // Visits the window in row-major order, counting idx up like an odometer with the last axis
  // fastest. For input {2, 5}, offsets {0, 4} and copy {2, 1} the flat indices are 0*5+4 = 4 and
  // 1*5+4 = 9.
  for (int64_t n = 0; n < count; ++n) {
    int64_t flat = 0;
    for (size_t k = 0; k < d; ++k) flat = flat * in[k] + offsets[k] + idx[k];
    v.push_back(static_cast<float>(flat));
    // Carries into the next axis to the left only when this one has run through its copy length;
    // otherwise the step is complete.
    for (size_t k = d; k-- > 0;) {
      if (++idx[k] < copy[k]) break;
      idx[k] = 0;
    }
  }
  return v;
}

// Builds the input and record for one case. The pointers stored in p refer to in, out and the
// tensors owned by b, so all of these must stay alive until the kernel has run.
void Prepare(const Case& c, Bounds* b, TensorLite* in, TensorLite* out,
             operators::SliceParam* p) {
  int64_t n = 1;
  for (int64_t d : c.in) n *= d;
  std::vector<float> values(n);
  for (int64_t i = 0; i < n; ++i) values[i] = static_cast<float>(i);
  Fill(in, c.in, values);
  // Out gets a shape but no storage, so a memory_size of 0 after a refused run shows that nothing
  // was allocated for it.
  out->Resize(c.inferred.empty() ? Dims{1} : c.inferred);
  p->Input = in;
  p->Out = out;
  p->axes = c.axes;
  p->starts = c.starts;
  p->ends = c.ends;
  p->decrease_axis = c.decrease;
  p->infer_flags = c.infer_flags;
  if (c.source == Source::kTensor) {
    // An empty side leaves its pointer unset, so one bound can come from a tensor while the other
    // stays with the attribute.
    if (!c.run_starts.empty()) p->StartsTensor = b->Tensor(c.run_starts);
    if (!c.run_ends.empty()) p->EndsTensor = b->Tensor(c.run_ends);
  } else if (c.source == Source::kList) {
    p->StartsTensorList = b->List(c.run_starts);
    p->EndsTensorList = b->List(c.run_ends);
  }
}

TEST(X86SliceTest, WindowsFromEachSourceOfBounds) {
  const auto A = Source::kAttribute, T = Source::kTensor, L = Source::kList;
  // Some cases worked through. Bounds -2 and -1 on length 5 become 3 and 4, one element. An end of
  // 10000000 is clamped to the length 4. On a decreased axis, -1 to 0 means the last element:
  // index 4 of 5, with that axis dropped from Out. When every axis is decreased, Out keeps the
  // shape {1} instead of rank 0.
  const Case cases[] = {
      {"full slice, end clamped", {4, 3}, {0}, {0}, {0}, {}, {1}, T, {}, {10000000}, {},
       {4, 3}, {0, 0}, {4, 3}},
      {"negative run-time bounds", {5}, {0}, {0}, {0}, {}, {1}, T, {-2}, {-1}, {}, {1}, {3}, {1}},
      {"last element of a decreased axis", {2, 5}, {1}, {0}, {0}, {1}, {-1}, L, {-1}, {0}, {},
       {2}, {0, 4}, {2, 1}},
      {"rank 1", {6}, {0}, {1}, {4}, {}, {1}, A, {}, {}, {3}, {3}, {1}, {3}},
      {"all axes decreased", {3, 4}, {0, 1}, {1, 2}, {2, 3}, {0, 1}, {1, 1}, A, {}, {}, {1},
       {1}, {1, 2}, {1, 1}},
      {"all axes decreased at run time", {3, 4}, {0, 1}, {0, 0}, {0, 0}, {0, 1}, {1, 1}, T,
       {1, 2}, {2, 3}, {}, {1}, {1, 2}, {1, 1}},
      {"one axis decreased", {2, 3, 4}, {1}, {1}, {2}, {1}, {1}, A, {}, {}, {2, 4}, {2, 4},
       {0, 1, 0}, {2, 1, 4}},
      {"a tensor wins over a list", {2, 6}, {1}, {0}, {5}, {}, {1}, T, {2}, {}, {}, {2, 3},
       {0, 2}, {2, 3}},
      {"rank 6, two axes", {2, 3, 2, 2, 4, 3}, {1, 4}, {0, 0}, {0, 0}, {}, {1, 1}, T, {1, -3},
       {3, 4}, {}, {2, 2, 2, 2, 3, 3}, {0, 1, 0, 0, 1, 0}, {2, 2, 2, 2, 3, 3}},
      {"rank 4 from lists", {2, 3, 4, 5}, {2, 3}, {0, 0}, {0, 0}, {}, {1, 1}, L, {1, 0},
       {3, -2}, {}, {2, 3, 2, 3}, {0, 0, 1, 0}, {2, 3, 2, 3}},
      {"no axes", {2, 3}, {}, {}, {}, {}, {}, A, {}, {}, {2, 3}, {2, 3}, {0, 0}, {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bounds b;
    TensorLite in, out;
    operators::SliceParam p;
    Prepare(c, &b, &in, &out, &p);
    // Adds a competing start of 4 beside the tensor's 2. The expected width 3 (columns 2 to 4,
    // with the attribute's end of 5) results only from the tensor; the list would give width 1.
    if (std::string(c.name) == "a tensor wins over a list") p.StartsTensorList = b.List({4});
    auto kernel = X86Kernel("slice");
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(out.dims().Vectorize(), c.want);
    // Dropping axes of length 1 does not alter the flat order, so the window can be rebuilt in the
    // input's rank even where Out has fewer axes.
    EXPECT_EQ(Floats(out), Window(c.in, c.offsets, c.copy));
    EXPECT_EQ(in.dims().Vectorize(), c.in);
    // Run-time bounds are the run's own; the record keeps its attributes.
    EXPECT_EQ(kernel->Param<operators::SliceParam>().starts, c.starts);
    EXPECT_EQ(kernel->Param<operators::SliceParam>().ends, c.ends);
  }
}

TEST(X86SliceTest, RefusesWindowsOutsideTheInput) {
  const auto A = Source::kAttribute, T = Source::kTensor, L = Source::kList;
  // Clamping does not rescue an empty window: start 5 on length 5 meets the clamped end 5 and is
  // refused. The -1 to 0 pair accepted on a decreased axis is refused here, where the axis is
  // kept. An attribute window of 2 to 5 on length 4 is refused too, not shortened.
  const Case cases[] = {
      {"-1 to 0 on an axis not decreased", {2, 5}, {1}, {0}, {0}, {}, {-1}, L, {-1}, {0}},
      {"start at the clamped end", {5}, {0}, {0}, {0}, {}, {1}, T, {5}, {10000000}},
      {"start past the end", {5}, {0}, {0}, {0}, {}, {1}, T, {3}, {2}},
      {"more starts than axes", {5}, {0}, {0}, {0}, {}, {1}, T, {0, 1}, {3}},
      {"fewer ends than axes", {4, 5}, {0, 1}, {0, 0}, {0, 0}, {}, {1, 1}, T, {0, 0}, {1}},
      {"decreased axis longer than 1", {4, 5}, {1}, {0}, {0}, {1}, {1}, T, {0}, {2}},
      {"axis outside the rank", {4, 5}, {2}, {0}, {0}, {}, {1}, T, {0}, {1}},
      {"attribute window past the axis", {4}, {0}, {2}, {5}, {}, {1}, A, {}, {}, {3}},
      {"attribute window of unknown length", {4}, {0}, {0}, {2}, {}, {-1}, A, {}, {}, {-1}},
      {"attribute starts missing", {4, 2}, {0, 1}, {0}, {1, 1}, {}, {1, 1}, A, {}, {}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bounds b;
    TensorLite in, out;
    operators::SliceParam p;
    Prepare(c, &b, &in, &out, &p);
    auto kernel = X86Kernel("slice");
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(out.memory_size(), 0u);
  }
  // A list bound must be one value of shape [1].
  {
    Bounds b;
    TensorLite in, out;
    operators::SliceParam p;
    Prepare({"list of [2]", {5}, {0}, {0}, {0}, {}, {1}, A, {}, {}, {1}}, &b, &in, &out, &p);
    // The shape is given explicitly as {2}, so the starts list has the right number of entries and
    // only the entry's own size is at fault.
    p.StartsTensorList = {b.Tensor({1, 2}, {2})};
    p.EndsTensorList = {b.Tensor({3}, {1})};
    auto kernel = X86Kernel("slice");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(out.memory_size(), 0u);
  }
  // Only ranks 1 to 6 are sliced; others fail rather than pass stale data on.
  for (const Dims& dims : {Dims{}, Dims{1, 1, 1, 1, 1, 1, 2}}) {
    Bounds b;
    TensorLite in, out;
    operators::SliceParam p;
    Prepare({"rank", dims, {0}, {0}, {1}, {}, {1}, A, {}, {}, {1}}, &b, &in, &out, &p);
    auto kernel = X86Kernel("slice");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception) << dims.size();
    EXPECT_EQ(out.memory_size(), 0u);
  }
}

// An input whose block lives on the OpenCL device holds a handle, not its
// elements: the kernel refuses it however well its shape and size fit.
TEST(X86SliceTest, RefusesAnInputOnTheDevice) {
  Bounds b;
  TensorLite in, out;
  operators::SliceParam p;
  Prepare({"device input", {2, 3, 4, 5}, {1, 3}, {1, 1}, {3, 4}, {}, {1, 1},
           Source::kAttribute, {}, {}, {2, 2, 4, 3}},
          &b, &in, &out, &p);
  // Prepare has already filled the input on the host; this asks for its block on the OpenCL target
  // while the shape stays as it was. The window itself is valid, 2 of 3 and 3 of 5 along the
  // sliced axes, so the block's place is the only reason left to refuse.
  in.mutable_data<float>(TargetType::kOpenCL);
  // Confirms the premise first: were the block still on the host, the throw expected below would
  // prove nothing.
  ASSERT_FALSE(IsHostResident(in));
  auto kernel = X86Kernel("slice");
  ASSERT_TRUE(kernel);
  kernel->SetParam(p);
  EXPECT_THROW(kernel->Run(), std::exception);
  EXPECT_EQ(out.memory_size(), 0u);
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
