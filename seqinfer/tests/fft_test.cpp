// The real transforms of every power of two from 1 (forward) or 2 (inverse)
// to 4096, in their vector and their scalar passes, against the DFT written
// from its definition in double precision; the plan's factors and twiddles.
#include "seqinfer/mobile/math/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

using zur_eredi::mobile::complex64;
using cd = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// e^(sign·2πi·m/n) for m = 0 .. n − 1.
std::vector<cd> roots(int n, double sign) {
  std::vector<cd> r(n);
  for (int m = 0; m < n; ++m) r[m] = std::polar(1.0, sign * 2 * kPi * m / n);
  return r;
}

// X[k] = Σ x[j]·e^(−2πi·jk/N), k = 0 .. N/2.
std::vector<cd> reference_rfft(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  const std::vector<cd> w = roots(n, -1);
  std::vector<cd> X(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k)
    for (int j = 0; j < n; ++j) X[k] += static_cast<double>(x[j]) * w[(int64_t{j} * k) % n];
  return X;
}

// y[j] = (1/N)·Σ X'[k]·e^(+2πi·kj/N), X'[k] = X[k] for k ≤ N/2 (the first and
// last imaginary parts as 0) and X'[N − k] = conj(X[k]).
std::vector<double> reference_irfft(const std::vector<complex64>& X, int n) {
  std::vector<cd> full(n);
  for (int k = 0; k <= n / 2; ++k) full[k] = cd(X[k].real(), X[k].imag());
  full[0] = cd(X[0].real(), 0);
  full[n / 2] = cd(X[n / 2].real(), 0);
  for (int k = 1; k < n / 2; ++k) full[n - k] = std::conj(full[k]);
  const std::vector<cd> w = roots(n, 1);
  std::vector<double> y(n);
  for (int j = 0; j < n; ++j) {
    cd sum = 0;
    for (int k = 0; k < n; ++k) sum += full[k] * w[(int64_t{j} * k) % n];
    y[j] = sum.real() / n;
  }
  return y;
}

std::vector<float> uniform(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& x : v) x = d(rng);
  return v;
}

// A single-precision transform of N points errs by a few ε = 2^-24 per
// pass times the signal's root-sum-square; the twiddles, whose angles are
// rounded to single precision first, add up to about 8 ε each. A butterfly
// gone wrong errs by the size of the signal itself.
double tolerance(int n, double norm) { return 2e-6 * std::log2(2.0 * n) * norm; }

TEST(FftTest, BothFormsMatchTheDefinition) {
  using Forward = void (*)(zur_eredi::mobile::FftPlan&, const float*, complex64*);
  const struct {
    const char* name;
    Forward fn;
  } forms[] = {{"vector", zur_eredi::mobile::kesto_rfft},
               {"scalar", zur_eredi::mobile::kesto_rfft_scalar}};
  for (int n = 1; n <= 4096; n *= 2) {
    auto plan = zur_eredi::mobile::make_fft_plan(n);
    ASSERT_NE(plan, nullptr) << n;
    const std::vector<float> x = uniform(n, 7u + n);
    const std::vector<cd> want = reference_rfft(x);
    double norm = 0;
    for (float v : x) norm += double{v} * v;
    const double tol = tolerance(n, std::sqrt(norm));
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(form.name) + " N=" + std::to_string(n));
      std::vector<complex64> got(n / 2 + 1);
      form.fn(*plan, x.data(), got.data());
      for (int k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(got[k].real(), want[k].real(), tol) << k;
        EXPECT_NEAR(got[k].imag(), want[k].imag(), tol) << k;
      }
      // The plan's scratch carries nothing from one frame to the next.
      std::vector<complex64> again(n / 2 + 1);
      form.fn(*plan, x.data(), again.data());
      EXPECT_EQ(again, got);
    }
  }
}

TEST(FftTest, BothInverseFormsMatchTheDefinition) {
  using Inverse = void (*)(zur_eredi::mobile::IFftPlan&, const complex64*, float*);
  const struct {
    const char* name;
    Inverse fn;
  } forms[] = {{"vector", zur_eredi::mobile::kesto_irfft},
               {"scalar", zur_eredi::mobile::kesto_irfft_scalar}};
  for (int n = 2; n <= 4096; n *= 2) {
    auto plan = zur_eredi::mobile::make_ifft_plan(n);
    ASSERT_NE(plan, nullptr) << n;
    const std::vector<float> parts = uniform(2 * (n / 2 + 1), 11u + n);
    std::vector<complex64> X(n / 2 + 1);
    double norm = 0;
    for (size_t k = 0; k < X.size(); ++k) {
      X[k] = {parts[2 * k], parts[2 * k + 1]};
      norm += std::norm(std::complex<double>(X[k].real(), X[k].imag()));
    }
    const std::vector<double> want = reference_irfft(X, n);
    // Each output is a sum of N terms scaled by 1/N.
    const double tol = tolerance(n, std::sqrt(2 * norm)) / std::sqrt(double(n));
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(form.name) + " N=" + std::to_string(n));
      std::vector<float> got(n);
      form.fn(*plan, X.data(), got.data());
      for (int j = 0; j < n; ++j) EXPECT_NEAR(got[j], want[j], tol) << j;
    }
  }
}

// A cosine at bin m gives N/2 there (N at bins 0 and N/2) and nothing
// elsewhere: each bin of the vector passes, one frequency at a time.
TEST(FftTest, PureTonesLandOnTheirBins) {
  for (int n : {16, 32, 64, 128, 512}) {
    auto plan = zur_eredi::mobile::make_fft_plan(n);
    ASSERT_NE(plan, nullptr);
    for (int m = 0; m <= n / 2; ++m) {
      std::vector<float> x(n);
      for (int j = 0; j < n; ++j) x[j] = static_cast<float>(std::cos(2 * kPi * m * j / n));
      std::vector<complex64> X(n / 2 + 1);
      zur_eredi::mobile::kesto_rfft(*plan, x.data(), X.data());
      const double peak = (m == 0 || m == n / 2) ? n : n / 2.0;
      const double tol = 2e-6 * n;
      for (int k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(X[k].real(), k == m ? peak : 0.0, tol) << n << " tone " << m << " bin " << k;
        EXPECT_NEAR(X[k].imag(), 0.0, tol) << n << " tone " << m << " bin " << k;
      }
    }
  }
}

// The factor array: stage count, first-pass group count, then the (radix,
// remaining length) pairs as found; twiddle entry (r − 1)·w + k of a pass
// is e^(−2πi·r·d·k/n).
TEST(FftTest, PlanFactorsAndTwiddles) {
  const struct {
    int n;
    std::vector<int32_t> factors;
  } cases[] = {
      {2, {1, 1, 2, 1}},
      {16, {2, 4, 4, 4, 4, 1}},
      {32, {2, 4, 4, 8, 8, 1}},
      {512, {4, 64, 4, 128, 4, 32, 4, 8, 8, 1}},
  };
  for (const auto& c : cases) {
    auto plan = zur_eredi::mobile::make_fft_plan(c.n);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->n, c.n);
    EXPECT_EQ(std::vector<int32_t>(plan->factors, plan->factors + c.factors.size()), c.factors)
        << c.n;
  }
  // n = 32: one radix-4 pass after the radix-8 one, w = 8, d = 1.
  auto plan = zur_eredi::mobile::make_fft_plan(32);
  for (int r = 1; r < 4; ++r)
    for (int k = 0; k < 8; ++k) {
      const complex64 t = plan->twiddles[(r - 1) * 8 + k];
      EXPECT_NEAR(t.real(), std::cos(-2 * kPi * r * k / 32), 1e-6) << r << " " << k;
      EXPECT_NEAR(t.imag(), std::sin(-2 * kPi * r * k / 32), 1e-6) << r << " " << k;
    }
  // Sizes the passes cannot take.
  EXPECT_EQ(zur_eredi::mobile::make_fft_plan(12), nullptr);
  EXPECT_EQ(zur_eredi::mobile::make_ifft_plan(1), nullptr);
}

}  // namespace
