// The eight-lane routines against the C library: exp and log within 4 ulp,
// sine and cosine within 1e-6 on [−88, 88], and their edge cases; the
// activations and their tables.
#include "visioninfer/x86math/avx_mathfun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace varsok::lite {
namespace {

using Lanes = std::array<float, 8>;

// Uses unaligned loads and stores because std::array<float, 8> does not promise the 32-byte
// alignment of __m256.
Lanes Apply(__m256 (*f)(__m256), const Lanes& in) {
  Lanes out;
  _mm256_storeu_ps(out.data(), f(_mm256_loadu_ps(in.data())));
  return out;
}

// Counts the representable floats between two values by comparing their bit patterns as integers,
// which are ordered like the floats for positive values.
int64_t Ulps(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // Negative floats order backwards as integers, so they are mirrored below zero: -0.0 becomes 0,
  // equal to +0.0, and the smallest negative subnormal becomes -1.
  if (ia < 0) ia = std::numeric_limits<int32_t>::min() - ia;
  if (ib < 0) ib = std::numeric_limits<int32_t>::min() - ib;
  // Widened before subtracting, since values of opposite sign can differ by more than an int32_t
  // holds.
  return std::llabs(static_cast<int64_t>(ia) - ib);
}

TEST(AvxMathTest, ExpAndLogWithinFourUlps) {
  int64_t worst_exp = 0, worst_log = 0;
  for (int i = 0; i < 20000; i += 8) {
    Lanes x, y;
    for (int k = 0; k < 8; ++k) {
      // Runs from -87 to just under 87, where the exact result is still a normal, finite float.
      x[k] = -87.0f + 174.0f * static_cast<float>(i + k) / 20000.0f;
      // Mantissas cycle through 97 steps in [1, 2) and exponents from -100 to 99. The cycle
      // lengths share no factor, so the pairings keep changing.
      y[k] = std::ldexp(1.0f + static_cast<float>((i + k) % 97) / 97.0f, (i + k) % 200 - 100);
    }
    const Lanes e = Apply(exp256_ps, x), l = Apply(log256_ps, y);
    for (int k = 0; k < 8; ++k) {
      worst_exp = std::max(worst_exp, Ulps(e[k], std::exp(x[k])));
      worst_log = std::max(worst_log, Ulps(l[k], std::log(y[k])));
    }
  }
  EXPECT_LE(worst_exp, 4);
  EXPECT_LE(worst_log, 4);
}

TEST(AvxMathTest, SineAndCosineOnTheRange) {
  double worst = 0;
  for (int i = 0; i < 40000; i += 8) {
    Lanes x;
    for (int k = 0; k < 8; ++k) x[k] = -88.0f + 176.0f * static_cast<float>(i + k) / 40000.0f;
    const Lanes s = Apply(sin256_ps, x), c = Apply(cos256_ps, x);
    Lanes s2, c2;
    __m256 vs, vc;
    sincos256_ps(_mm256_loadu_ps(x.data()), &vs, &vc);
    _mm256_storeu_ps(s2.data(), vs);
    _mm256_storeu_ps(c2.data(), vc);
    for (int k = 0; k < 8; ++k) {
      // The reference is taken in double, which keeps a float reference's own rounding out of the
      // 1e-6 bound.
      worst = std::max(worst, std::fabs(s[k] - std::sin(static_cast<double>(x[k]))));
      worst = std::max(worst, std::fabs(c[k] - std::cos(static_cast<double>(x[k]))));
      // Exact equality: the combined routine must agree bit for bit in value with the separate
      // ones, not just within the tolerance.
      EXPECT_EQ(s2[k], s[k]) << x[k];
      EXPECT_EQ(c2[k], c[k]) << x[k];
    }
  }
  EXPECT_LE(worst, 1e-6);
}

TEST(AvxMathTest, EdgeCases) {
  const float inf = std::numeric_limits<float>::infinity();
  const float sub = std::numeric_limits<float>::denorm_min() * 100;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Lanes l = Apply(log256_ps, {0.0f, -0.0f, -1.0f, sub, 0x1p-126f, inf, nan, 1.0f});
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isnan(l[k])) << k;
  EXPECT_EQ(l[3], l[4]) << "a subnormal counts as 2^-126";
  // The expected value is the logarithm of the largest finite float, so infinity gives a finite
  // result.
  EXPECT_NEAR(l[5], 88.7228f, 1e-3);
  EXPECT_NEAR(l[6], -87.3365f, 1e-3) << "NaN counts as 2^-126";
  EXPECT_EQ(l[7], 0.0f);
  // Inputs beyond this bound on either side must give the bound's own result. e^high is about
  // 2.4e38, still finite in a float.
  const float high = 88.3762626647949f;
  const Lanes e = Apply(exp256_ps, {100, high, -100, -high, nan, 0, 1, -1});
  EXPECT_EQ(e[0], e[1]);
  EXPECT_EQ(e[2], e[3]);
  EXPECT_EQ(e[4], e[1]) << "e^NaN is e^high";
  EXPECT_GT(e[4], 2e38f);
  EXPECT_EQ(e[5], 1.0f);
}

TEST(AvxMathTest, ActivationsAndTables) {
  using namespace x86::math::detail;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first two pairs probe saturation: 20 must act as 13, and -50 as -40.
  const Lanes x = {20, 13, -50, -40, -30, 0, nan, -2};
  const Lanes sig = Apply(forward::avx::Sigmoid, x);
  EXPECT_EQ(sig[0], sig[1]);
  EXPECT_EQ(sig[2], sig[3]);
  EXPECT_LT(sig[1], 1.0f);
  EXPECT_GT(sig[3], 0.0f);
  EXPECT_EQ(sig[6], sig[3]) << "NaN taken as −40";
  const Lanes th = Apply(forward::avx::Tanh, x);
  EXPECT_EQ(th[4], -1.0f);
  EXPECT_EQ(th[5], 0.0f);
  EXPECT_EQ(th[6], -1.0f) << "NaN takes the bound 40";
  EXPECT_NEAR(th[7], std::tanh(-2.0f), 1e-6);
  const Lanes relu = Apply(forward::avx::Relu, x);
  EXPECT_EQ(relu[0], 20.0f);
  EXPECT_EQ(relu[2], 0.0f);
  EXPECT_EQ(relu[6], 0.0f) << "NaN gives 0";
  // Comparing whole arrays works because no expected lane is NaN, which would compare unequal to
  // itself.
  EXPECT_EQ(Apply(kActAvx[kSigmoid], x), sig);
  EXPECT_EQ(Apply(kActAvx[kTanh], x), th);
  EXPECT_EQ(Apply(kActAvx[kIdentity], x)[0], 20.0f);
  // Derivative forms: a, the incoming gradient; b, the forward output.
  const float inf = std::numeric_limits<float>::infinity();
  // Lanes 0-3 serve the Relu checks, with infinity against a negative output in lane 3; lanes 4-7
  // hold finite values for the other forms.
  const Lanes a = {2, 2, 2, inf, 3, 3, 3, 3}, b = {0.5f, -1, 0, -1, 0.25f, 0.5f, 0.8f, 0.1f};
  auto grad = [&a, &b](__m256 (*f)(__m256, __m256)) {
    Lanes out;
    _mm256_storeu_ps(out.data(), f(_mm256_loadu_ps(a.data()), _mm256_loadu_ps(b.data())));
    return out;
  };
  const Lanes r = grad(kActGradAvx[kRelu]);
  EXPECT_EQ(r[0], 2.0f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_EQ(r[2], 0.0f);
  EXPECT_TRUE(std::isnan(r[3])) << "a product, not a selection";
  const Lanes sg = grad(kActGradAvx[kSigmoid]), tg = grad(kActGradAvx[kTanh]);
  const Lanes id = grad(kActGradAvx[kIdentity]);
  for (int k = 4; k < 8; ++k) {
    // Both derivatives are written in terms of the output b: a = 3 and b = 0.5 give 0.75 for
    // sigmoid and 2.25 for tanh. The comparison tolerates a few ulps, so the order of
    // multiplication may differ.
    EXPECT_FLOAT_EQ(sg[k], a[k] * b[k] * (1 - b[k]));
    EXPECT_FLOAT_EQ(tg[k], (1 - b[k] * b[k]) * a[k]);
    EXPECT_EQ(id[k], a[k]);
  }
}

}  // namespace
}  // namespace varsok::lite
