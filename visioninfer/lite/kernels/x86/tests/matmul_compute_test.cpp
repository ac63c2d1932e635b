// x86 "matmul" against double loops over the shapes it reads: matrices,
// vectors, batches on either side, transposes and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

std::vector<float> Ramp(int64_t n, float step) {
  std::vector<float> v(n);
  for (int64_t i = 0; i < n; ++i) v[i] = step * static_cast<float>(i % 9) - 1.0f;
  return v;
}

int64_t Count(const std::vector<int64_t>& dims) {
  int64_t c = 1;
  for (int64_t d : dims) c *= d;
  return c;
}

struct Case {
  std::vector<int64_t> x, y, out;
  bool tx, ty;
  // The product as the kernel should read it: batches of m × k by k × n,
  // each side shared (false) or stepping per batch.
  int64_t batch, m, k, n;
  bool x_batched, y_batched;
};

TEST(X86MatMulTest, EveryShapeItReadsAgainstTheLoops) {
  const Case cases[] = {
      {{2, 3}, {3, 4}, {2, 4}, false, false, 1, 2, 3, 4, false, false},
      {{3, 2}, {3, 4}, {2, 4}, true, false, 1, 2, 3, 4, false, false},
      {{2, 3}, {4, 3}, {2, 4}, false, true, 1, 2, 3, 4, false, false},
      {{2, 3, 4}, {4, 5}, {2, 3, 5}, false, false, 2, 3, 4, 5, true, false},
      {{2, 3, 4}, {2, 4, 5}, {2, 3, 5}, false, false, 2, 3, 4, 5, true, true},
      {{3, 4}, {2, 4, 5}, {2, 3, 5}, false, false, 2, 3, 4, 5, false, true},
      {{1, 3, 4}, {4, 5}, {1, 3, 5}, false, false, 1, 3, 4, 5, true, false},
      {{2, 3, 3, 4}, {6, 4, 5}, {2, 3, 3, 5}, false, false, 6, 3, 4, 5, true, true},
      {{4}, {4, 5}, {5}, false, false, 1, 1, 4, 5, false, false},
      {{3, 4}, {4}, {3}, false, false, 1, 3, 4, 1, false, false},
      // A vector X transposed is read [1, K] then turned to K × 1.
      {{3}, {1, 2}, {3, 2}, true, false, 1, 3, 1, 2, false, false},
  };
  for (const auto& c : cases) {
    TensorLite x, y, out;
    Fill(&x, c.x, Ramp(Count(c.x), 0.25f));
    Fill(&y, c.y, Ramp(Count(c.y), 0.5f));
    // Stale contents must not leak in: beta is 0.
    Fill(&out, c.out, std::vector<float>(Count(c.out), 99.0f));
    operators::MatMulParam p;
    p.x = &x;
    p.y = &y;
    p.output = &out;
    p.transpose_X = c.tx;
    p.transpose_Y = c.ty;
    p.alpha = -1.5f;
    auto kernel = X86Kernel("matmul");
    kernel->SetParam(p);
    kernel->Run();
    const auto xs = Floats(x), ys = Floats(y), got = Floats(out);
    ASSERT_EQ(static_cast<int64_t>(got.size()), c.batch * c.m * c.n);
    for (int64_t b = 0; b < c.batch; ++b) {
      const float* px = xs.data() + (c.x_batched ? b * c.m * c.k : 0);
      const float* py = ys.data() + (c.y_batched ? b * c.k * c.n : 0);
      for (int64_t i = 0; i < c.m; ++i) {
        for (int64_t j = 0; j < c.n; ++j) {
          double ref = 0;
          for (int64_t t = 0; t < c.k; ++t) {
            const double a = c.tx ? px[t * c.m + i] : px[i * c.k + t];
            const double v = c.ty ? py[j * c.k + t] : py[t * c.n + j];
            ref += a * v;
          }
          ref *= -1.5;
          EXPECT_NEAR(got[(b * c.m + i) * c.n + j], ref, 1e-5 * (1 + std::abs(ref)))
              << "case x rank " << c.x.size() << " batch " << b << " (" << i << "," << j << ")";
        }
      }
    }
    // The vector views were the kernel's own: the inputs keep their shapes.
    EXPECT_EQ(x.dims().Vectorize(), c.x);
    EXPECT_EQ(y.dims().Vectorize(), c.y);
  }
}

TEST(X86MatMulTest, RefusesWhatItCannotMultiplyAfterObtainingOut) {
  const struct {
    std::vector<int64_t> x, y, out;
  } cases[] = {
      {{2, 3, 4}, {3, 4, 5}, {2, 3, 5}},  // batch counts 2 and 3
      {{2, 3}, {4, 5}, {2, 5}},           // inner sizes differ
      {{2, 3, 4}, {4, 5}, {3, 5}},        // Out holds one batch of two
      {{}, {4, 5}, {5}},                  // a scalar X
  };
  for (const auto& c : cases) {
    TensorLite x, y, out;
    Fill(&x, c.x, Ramp(Count(c.x), 0.25f));
    Fill(&y, c.y, Ramp(Count(c.y), 0.5f));
    out.Resize(c.out);
    operators::MatMulParam p;
    p.x = &x;
    p.y = &y;
    p.output = &out;
    auto kernel = X86Kernel("matmul");
    kernel->SetParam(p);
    EXPECT_THROW(kernel->Run(), std::exception);
    // Out's buffer is obtained from its shape first; nothing is written to it.
    EXPECT_EQ(out.memory_size(), static_cast<size_t>(Count(c.out)) * sizeof(float));
  }
  auto wrong = X86Kernel("matmul");
  wrong->SetParam(operators::MulParam{});
  EXPECT_THROW(wrong->Run(), std::exception);
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
