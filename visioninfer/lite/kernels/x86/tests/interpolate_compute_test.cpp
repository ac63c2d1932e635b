// The x86 resize kernels: the op type picks the method whatever the record
// names, and the record's sizes reach the routine.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

TEST(X86InterpolateTest, OpTypePicksTheMethod) {
  // One row 0, 4, 8 widened to five columns with align_corners.
  TensorLite x;
  Fill(&x, {1, 1, 1, 3}, {0, 4, 8});
  const struct {
    const char* op;
    const char* named;
    std::vector<float> want;
  } cases[] = {
      {"bilinear_interp", "Nearest", {0, 2, 4, 6, 8}},
      {"nearest_interp", "Bilinear", {0, 4, 4, 8, 8}},
  };
  for (const auto& c : cases) {
    TensorLite out;
    operators::InterpolateParam p;
    p.x = &x;
    p.output = &out;
    p.out_h = 1;
    p.out_w = 5;
    p.align_corners = true;
    p.interp_method = c.named;
    auto kernel = X86Kernel(c.op);
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{1, 1, 1, 5}));
    EXPECT_EQ(Floats(out), c.want) << c.op;
  }
}

TEST(X86InterpolateTest, AlignModeOneIsDirectWithoutAlignCorners) {
  // 2 → 4 without align_corners: direct mode reads 0, .5, 1, 1.5 (clamped),
  // half-pixel mode 0, .25, .75, 1.
  TensorLite x, size_h, size_w;
  Fill(&x, {1, 1, 1, 2}, {10, 20});
  size_h.Resize(std::vector<int64_t>{1});
  size_h.mutable_data<int32_t>()[0] = 1;
  size_w.Resize(std::vector<int64_t>{1});
  size_w.mutable_data<int32_t>()[0] = 4;
  for (int mode : {1, 0}) {
    TensorLite out;
    operators::InterpolateParam p;
    p.x = &x;
    p.output = &out;
    p.size_tensor = {&size_h, &size_w};
    p.align_corners = false;
    p.align_mode = mode;
    auto kernel = X86Kernel("bilinear_interp");
    kernel->SetParam(p);
    kernel->Run();
    EXPECT_EQ(Floats(out), mode == 1 ? (std::vector<float>{10, 15, 20, 20})
                                     : (std::vector<float>{10, 12.5f, 17.5f, 20}));
  }
  auto wrong = X86Kernel("nearest_interp");
  wrong->SetParam(operators::MulParam{});
  EXPECT_THROW(wrong->Run(), std::exception);
}

// An input of no plane with output planes to fill has nothing to resample
// from, whatever the extents (their product passes 64 bits here).
TEST(X86InterpolateTest, PlanesOfNothingCannotBeResampled) {
  constexpr int64_t kWidest = std::numeric_limits<int>::max();
  TensorLite x;
  x.Resize(std::vector<int64_t>{kWidest, kWidest, 0, 0});
  x.mutable_data<float>();
  TensorLite out;
  operators::InterpolateParam p;
  p.x = &x;
  p.output = &out;
  p.out_h = static_cast<int>(kWidest);
  p.out_w = static_cast<int>(kWidest);
  p.interp_method = "nearest";
  auto kernel = X86Kernel("nearest_interp");
  kernel->SetParam(p);
  EXPECT_ANY_THROW(kernel->Run());
  EXPECT_FALSE(out.IsInitialized());
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
