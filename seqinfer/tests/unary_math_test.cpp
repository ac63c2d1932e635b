/*
 * Checks elementwise math functions on one-row matrices, where columns in groups of four take a
 * vector path and the leftover columns a scalar one. Most tests repeat one value over seven
 * columns, so a single call covers both paths. The expected values pin down where the paths agree
 * and where they differ, which is at overflow and at the logarithm of zero.
 */
#include "seqinfer/kernels/unary_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zur_eredi::mobile;

// One row of seven copies of x: columns 0-3 vector path, 4-6 scalar.
std::vector<float> row7(void (*f)(const Array<2, const float>&, const Array<2, float>&), float x) {
  // The output starts at -7, which no test expects, so a column the function skips shows up as a
  // failure.
  std::vector<float> in(7, x), out(7, -7.0f);
  f(make_matrix<const float>(in.data(), 1, 7), make_matrix(out.data(), 1, 7));
  return out;
}

TEST(UnaryMathTest, ExpSaturatesInTheVectorPath) {
  auto y = row7(kesto_exp, 100.0f);
  // The vector path limits its argument to about 88.376, whose exponential is 2.406e38 and still
  // finite. The scalar path computes exp(100), which is beyond the float range.
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(y[j], 2.4061436e38f, 2.4e32f);
  for (int j = 4; j < 7; ++j) EXPECT_TRUE(std::isinf(y[j]));
}

// Zero of either sign is no valid input of the vector logarithm (NaN); the
// scalar columns follow logf (-inf).
TEST(UnaryMathTest, LogOfZeroIsNanInTheVectorColumnsOnly) {
  for (float zero : {0.0f, -0.0f}) {
    auto y = row7(kesto_log, zero);
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isnan(y[j])) << zero << " column " << j;
    for (int j = 4; j < 7; ++j) EXPECT_TRUE(std::isinf(y[j]) && y[j] < 0) << zero << " column " << j;
  }
  // Negative input gives NaN in both paths; only zero separates them.
  for (float v : row7(kesto_log, -2.0f)) EXPECT_TRUE(std::isnan(v));
  for (float v : row7(kesto_log, 1.0f)) EXPECT_EQ(v, 0.0f);
}

TEST(UnaryMathTest, SoftplusSaturatesInTheVectorColumnsAndOverflowsInTheScalarOnes) {
  auto y = row7(kesto_softplus, 100.0f);
  // Softplus is log(1 + exp(x)), so the limit on the vector exponential comes back as the result,
  // 88.37626 instead of 100. In the scalar columns the exponential is already infinite.
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(y[j], 88.37626f) << j;
  for (int j = 4; j < 7; ++j) EXPECT_TRUE(std::isinf(y[j]) && y[j] > 0) << j;
  for (float v : row7(kesto_softplus, 30.0f)) EXPECT_FLOAT_EQ(v, 30.0f);
  for (float v : row7(kesto_softplus, 0.0f)) EXPECT_FLOAT_EQ(v, 0.6931472f);
  // exp(-20) is about 2e-9, too small to change 1 in float, so the logarithm is that of exactly 1.
  for (float v : row7(kesto_softplus, -20.0f)) EXPECT_EQ(v, 0.0f);
}

TEST(UnaryMathTest, GeluAndOtherKnownValues) {
  for (float v : row7(kesto_gelu, 10.0f)) EXPECT_EQ(v, 10.0f);
  for (float v : row7(kesto_gelu, -10.0f)) {
    EXPECT_EQ(v, 0.0f);
    // The zero keeps the sign of the input: it must be -0, which the equality above cannot tell
    // from +0.
    EXPECT_TRUE(std::signbit(v));
  }
  for (float v : row7(kesto_gelu, 0.0f)) EXPECT_EQ(v, 0.0f);
  for (float v : row7(kesto_gelu_accurate, 1.0f)) EXPECT_NEAR(v, 0.8413f, 1e-4f);
  for (float v : row7(kesto_selu, -1.0f)) EXPECT_NEAR(v, -1.1113307f, 1e-6f);
  for (float v : row7(kesto_selu, 2.0f)) EXPECT_FLOAT_EQ(v, 2.101402f);
  for (float v : row7(kesto_sin, 1.5707964f)) EXPECT_NEAR(v, 1.0f, 1e-7f);
  for (float v : row7(kesto_cos, 0.0f)) EXPECT_EQ(v, 1.0f);
  for (float v : row7(kesto_cos, 3.1415927f)) EXPECT_NEAR(v, -1.0f, 1e-7f);
  // These follow (x / (1 + |x|) + 1) / 2: for 3 that is (0.75 + 1) / 2 = 0.875. All four are exact
  // in float, so they are compared without a tolerance.
  const float gsu[][2] = {{0, 0.5f}, {1, 0.75f}, {-1, 0.25f}, {3, 0.875f}};
  for (auto& g : gsu)
    for (float v : row7(kesto_gsu, g[0])) EXPECT_EQ(v, g[1]);
  // Mish is x * tanh(softplus(x)). The tangent is 1 both for the vector path's 88.4 and for the
  // scalar path's infinity, so the two paths agree again.
  for (float v : row7(kesto_mish, 100.0f)) EXPECT_EQ(v, 100.0f);
  for (float v : row7(kesto_mish, 0.0f)) EXPECT_EQ(v, 0.0f);
}

TEST(UnaryMathTest, SineIsOdd) {
  // Eight values make two full groups of four with no scalar column left. They lie on both sides
  // of pi, so the sine takes both signs.
  std::vector<float> xs = {0.3f, 1.1f, 2.9f, 4.4f, 5.5f, 0.7f, 6.1f, 3.3f};
  std::vector<float> neg(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) neg[i] = -xs[i];
  std::vector<float> a(8), b(8);
  kesto_sin(make_matrix<const float>(xs.data(), 1, 8), make_matrix(a.data(), 1, 8));
  kesto_sin(make_matrix<const float>(neg.data(), 1, 8), make_matrix(b.data(), 1, 8));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i], -b[i]);
}

TEST(UnaryMathTest, ParametrisedKinds) {
  // Columns 4 to 6 repeat columns 0 to 2, so each value passes through both paths: -1 at 0 and 4,
  // 3 at 1 and 5, -2 at 2 and 6.
  std::vector<float> in = {-1, 3, -2, 0, -1, 3, -2}, out(7);
  kesto_elu(make_matrix<const float>(in.data(), 1, 7), make_matrix(out.data(), 1, 7), 1.0f);
  EXPECT_NEAR(out[0], -0.6321206f, 1e-6f);
  EXPECT_NEAR(out[4], -0.6321206f, 1e-6f);
  EXPECT_EQ(out[1], 3.0f);
  // The slope is 0.5, so -2 becomes -1 and 3 passes unchanged. The output buffer is reused, and
  // the -1 results cannot be left over from the ELU call, which stays above -1.
  kesto_leaky_relu(make_matrix<const float>(in.data(), 1, 7), make_matrix(out.data(), 1, 7), 0.5f);
  EXPECT_EQ(out[2], -1.0f);
  EXPECT_EQ(out[6], -1.0f);
  EXPECT_EQ(out[5], 3.0f);
}

}  // namespace
