// x86 "fill_constant_batch_size_like" with and without sequences, the
// reshapes' private copies, and "stack" binding the host kernel.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// The batch is the number of sequences in the last level, its offsets less one: {0, 2, 5, 9} gives
// 3. In the third case the outer level would give 2, but 3 is expected, at output dimension 1.
// Without sequences, or with an input index other than 0, the inferred shape stays.
TEST(X86FillConstantBatchSizeLikeTest, BatchFollowsTheSequences) {
  const struct {
    LoD lod;
    int input_dim_idx, output_dim_idx;
    std::vector<int64_t> inferred, want;
  } cases[] = {
      {{}, 0, 0, {9, 4}, {9, 4}},
      {{{0, 2, 5, 9}}, 0, 0, {9, 4}, {3, 4}},
      {{{0, 1, 2}, {0, 2, 5, 9}}, 0, 1, {4, 9}, {4, 3}},
      {{{0, 2, 5, 9}}, 1, 0, {2, 4}, {2, 4}},
  };
  for (const auto& c : cases) {
    TensorLite input, out;
    Fill(&input, {9, 2}, std::vector<float>(18, 1.0f));
    input.set_lod(c.lod);
    out.Resize(c.inferred);
    operators::FillConstantBatchSizeLikeParam p;
    p.input = &input;
    p.output = &out;
    p.input_dim_idx = c.input_dim_idx;
    p.output_dim_idx = c.output_dim_idx;
    p.value = 2.5f;
    p.dtype = 3;  // a 64-bit integer type: the output is float anyway
    auto kernel = X86Kernel("fill_constant_batch_size_like");
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(out.dims().Vectorize(), c.want);
    EXPECT_EQ(out.precision(), PrecisionType::kFloat);
    // The element count is read after the run, so the fill must cover the shape as the kernel
    // changed it, not as it was inferred.
    EXPECT_EQ(Floats(out), std::vector<float>(out.numel(), 2.5f));
  }
  // An output index past Out's rank names no dimension.
  TensorLite input, out;
  Fill(&input, {9, 2}, std::vector<float>(18, 1.0f));
  // The input carries sequences so that the run has a batch size to store.
  input.set_lod({{0, 2, 5, 9}});
  out.Resize({9, 4});
  operators::FillConstantBatchSizeLikeParam p;
  p.input = &input;
  p.output = &out;
  p.output_dim_idx = 2;
  auto kernel = X86Kernel("fill_constant_batch_size_like");
  kernel->SetParam(p);
  EXPECT_THROW(kernel->Run(), std::exception);
  // The refusal must come before any change to Out's shape.
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{9, 4}));
}

TEST(X86ReshapeTest, OutIsAPrivateCopyUnderTheInferredShape) {
  for (const char* op : {"reshape", "reshape2"}) {
    TensorLite x, out;
    Fill(&x, {2, 3}, {1, 2, 3, 4, 5, 6});
    // The sequence offsets describe X's two rows. They are expected in Out unchanged, although Out
    // has three rows.
    x.set_lod({{0, 1, 2}});
    out.Resize({3, 2});
    operators::ReshapeParam p;
    p.x = &x;
    p.output = &out;
    auto kernel = X86Kernel(op);
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{3, 2}));
    EXPECT_EQ(out.lod(), x.lod());
    EXPECT_EQ(Floats(out), Floats(x));
    // Writing through Out and then reading X tells a copy from shared storage, which equal values
    // alone would not.
    out.mutable_data<float>()[0] = 99;
    EXPECT_EQ(Floats(x)[0], 1.0f);
  }
  // The 64-bit key moves integers unchanged and reports the float place.
  auto kernels = KernelFactory::Global().Create("reshape2", TargetType::kX86,
                                                PrecisionType::kInt64, DataLayoutType::kNCHW);
  ASSERT_EQ(kernels.size(), 1u);
  EXPECT_EQ(kernels[0]->precision(), PrecisionType::kFloat);
  TensorLite x, out;
  x.Resize({2, 3});
  int64_t* xs = x.mutable_data<int64_t>();
  // Values around 2^40 reveal a conversion: a float can't tell 2^40 + 1 from 2^40, and cutting to
  // 32 bits would leave only i.
  for (int i = 0; i < 6; ++i) xs[i] = (int64_t{1} << 40) + i;
  out.Resize({3, 2});
  operators::ReshapeParam p;
  p.x = &x;
  p.output = &out;
  kernels[0]->SetParam(p);
  kernels[0]->Run();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.data<int64_t>()[i], (int64_t{1} << 40) + i);
  // An inferred shape of another size would misstate what Out holds.
  out.Resize({4, 2});
  // Out now asks for 8 elements while X holds 6. The parameters still point at the same two
  // tensors, so only the shape has changed since the run that succeeded.
  kernels[0]->SetParam(p);
  EXPECT_THROW(kernels[0]->Run(), std::exception);
}

TEST(X86StackTest, TheKeyBindsTheHostKernel) {
  auto kernel = X86Kernel("stack");
  ASSERT_NE(kernel, nullptr);
  // The kernel is looked up by the x86 helper but reports the host as its target, so code that
  // picks by key must not expect the two to agree.
  EXPECT_EQ(kernel->target(), TargetType::kHost);
  TensorLite a, b, y;
  Fill(&a, {2, 2}, {1, 2, 3, 4});
  Fill(&b, {2, 2}, {5, 6, 7, 8});
  y.Resize({2, 2, 2});
  operators::StackParam p;
  p.x = {&a, &b};
  p.y = &y;
  p.axis = 1;
  kernel->SetParam(p);
  kernel->Run();
  // Stacking at axis 1 alternates the rows of the inputs: a's first, b's first, a's second, b's
  // second. Axis 0 would give 1 to 8 in order, so the result also shows that the axis is
  // respected.
  EXPECT_EQ(Floats(y), (std::vector<float>{1, 2, 5, 6, 3, 4, 7, 8}));
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
