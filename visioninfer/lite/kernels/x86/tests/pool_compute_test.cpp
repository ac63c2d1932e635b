// x86 "pool2d": the kernel's choice of routine and flags (global windows,
// adaptive max, exclusive averages) and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

// One table row: the record handed to the kernel and the values expected back. The whole output is
// compared with want, so a row keeps batch and channel at 1. Paddings run top, bottom, left,
// right, and in the adaptive rows ksize holds the output extents, not a window.
struct Pool {
  std::string name, type;
  std::vector<int64_t> in, out;
  std::vector<int32_t> ksize, strides, paddings;
  bool global, exclusive, adaptive;
  std::vector<float> want;  // of plane 0
};

// Each element equals its flat index, so expected values follow from positions alone: row r,
// column c of a 4×4 plane holds 4r + c.
std::vector<float> Ramp(int64_t n) {
  std::vector<float> v;
  for (int64_t i = 0; i < n; ++i) v.push_back(static_cast<float>(i));
  return v;
}

// The two corner averages differ in the divisor alone: the first window sums to 10, giving 10 / 4
// = 2.5 when exclusive and 10 / 9 when padding counts. In the last row, padding of 2 at the top
// and left puts three of the four windows wholly outside the input, so they yield the lowest
// float; the fourth sees 0 to 3 and yields 3.
TEST(X86PoolTest, RoutineAndFlagsFollowTheRecord) {
  const Pool cases[] = {
      {"max 2x2 s2", "max", {1, 1, 4, 4}, {1, 1, 2, 2}, {2, 2}, {2, 2}, {0, 0, 0, 0},
       false, true, false, {5, 7, 13, 15}},
      // Ramp 0..15 on 4×4: corner window {0, 1, 4, 5}.
      {"avg exclusive corner", "avg", {1, 1, 4, 4}, {1, 1, 4, 4}, {3, 3}, {1, 1}, {1, 1, 1, 1},
       false, true, false, {2.5f, 3, 4, 4.5f, 4.5f, 5, 6, 6.5f, 8.5f, 9, 10, 10.5f, 10.5f, 11, 12,
                            12.5f}},
      {"avg inclusive corner", "avg", {1, 1, 4, 4}, {1, 1, 4, 4}, {3, 3}, {1, 1}, {1, 1, 1, 1},
       false, false, false, {10.0f / 9, 18.0f / 9, 24.0f / 9, 18.0f / 9, 27.0f / 9, 45.0f / 9, 54.0f / 9,
                             39.0f / 9, 51.0f / 9, 81.0f / 9, 90.0f / 9, 63.0f / 9, 42.0f / 9,
                             66.0f / 9, 72.0f / 9, 50.0f / 9}},
      // Adaptive 5 → 2: rows and columns [0, 3) and [2, 5).
      {"adaptive avg 5 to 2", "avg", {1, 1, 5, 5}, {1, 1, 2, 2}, {2, 2}, {1, 1}, {0, 0, 0, 0},
       false, true, true, {6, 8, 16, 18}},
      {"adaptive max 5 to 2", "max", {1, 1, 5, 5}, {1, 1, 2, 2}, {2, 2}, {1, 1}, {0, 0, 0, 0},
       false, true, true, {12, 14, 22, 24}},
      {"max window in the padding", "max", {1, 1, 2, 2}, {1, 1, 2, 2}, {2, 2}, {2, 2},
       {2, 0, 2, 0}, false, true, false, {-3.40282347e38f, -3.40282347e38f, -3.40282347e38f, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x, out;
    Fill(&x, c.in, Ramp(c.in[0] * c.in[1] * c.in[2] * c.in[3]));
    out.Resize(c.out);
    operators::PoolParam p;
    p.x = &x;
    p.output = &out;
    p.pooling_type = c.type;
    p.ksize = c.ksize;
    p.strides = c.strides;
    p.paddings = std::make_shared<std::vector<int32_t>>(c.paddings);
    p.global_pooling = c.global;
    p.exclusive = c.exclusive;
    p.adaptive = c.adaptive;
    auto kernel = X86Kernel("pool2d");
    kernel->SetParam(p);
    kernel->Run();
    const auto got = Floats(out);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.want[i]) << i;
  }
}

// Plane p holds 35p to 35p + 34, whose mean is 35p + 17; the last of the six gives 192.
TEST(X86PoolTest, GlobalAverageTakesEachPlane) {
  TensorLite x, out;
  Fill(&x, {2, 3, 5, 7}, Ramp(210));
  out.Resize({2, 3, 1, 1});
  operators::PoolParam p;
  p.x = &x;
  p.output = &out;
  p.pooling_type = "avg";
  // Global pooling makes the kernel replace this 1×1 window with the input's 5×7, which is read
  // back from its own parameter after the run.
  p.ksize = {1, 1};
  p.strides = {1, 1};
  p.paddings = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 0, 0, 0});
  p.global_pooling = true;
  p.exclusive = false;
  auto kernel = X86Kernel("pool2d");
  kernel->SetParam(p);
  kernel->Run();
  EXPECT_EQ(kernel->Param<operators::PoolParam>().ksize, (std::vector<int32_t>{5, 7}));
  const auto got = Floats(out);
  for (int plane = 0; plane < 6; ++plane) EXPECT_FLOAT_EQ(got[plane], 35.0f * plane + 17.0f);
}

TEST(X86PoolTest, RefusesWhatItCannotPoolAndLeavesOutAlone) {
  // A pooling type that is neither max nor avg, then window lists of three entries and of one
  // where two are needed.
  const struct {
    std::string type;
    std::vector<int32_t> ksize;
  } cases[] = {{"lp", {2, 2}}, {"max", {2, 2, 2}}, {"avg", {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TensorLite x, out;
    Fill(&x, {1, 1, 4, 4}, Ramp(16));
    // Out is filled beforehand so that a write made before the throw would show; a 2×2 max at
    // stride 2 would have left 5, 7, 13, 15.
    Fill(&out, {1, 1, 2, 2}, {-7, -7, -7, -7});
    operators::PoolParam p;
    p.x = &x;
    p.output = &out;
    p.pooling_type = c.type;
    p.ksize = c.ksize;
    p.strides = {2, 2};
    p.paddings = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 0, 0, 0});
    auto kernel = X86Kernel("pool2d");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    EXPECT_EQ(Floats(out), (std::vector<float>{-7, -7, -7, -7}));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
