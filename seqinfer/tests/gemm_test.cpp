#include "seqinfer/kernels/gemm.h"

#include <cblas.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "report_capture.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::ReportCapture;

TEST(GemmTest, FloatToFixRowRounding) {
  struct Case {
    std::vector<float> row;
    std::vector<int8_t> want;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{1e-8f, 0, 0}, {11, 0, 0}},
      {{2.0f, -2.0f, 1.0f}, {127, -127, 64}},
      {{127.0f, 2.5f, -2.5f}, {127, 3, -3}},
  };
  for (const auto& c : cases) {
    std::vector<int8_t> q(3);
    float s;
    kesto_float_to_fix_row(make_matrix<const float>(c.row.data(), 1, 3),
                           make_matrix(q.data(), 1, 3), make_vector(&s, 1));
    EXPECT_EQ(q, c.want);
  }
  float zeros[2] = {0, 0};
  int8_t q[2];
  float s;
  kesto_float_to_fix_row(make_matrix<const float>(zeros, 1, 2), make_matrix(q, 1, 2),
                         make_vector(&s, 1));
  EXPECT_FLOAT_EQ(s, 9.386558e-10f);
}

// The rows' lengths put the largest value and the halfway cases in the
// vector part and in the tail; every code and the scale equal the scalar
// steps: the running maximum from 2^-23, u = 127 / m, f · u ± 0.5
// truncated, S = 1 / u.
TEST(GemmTest, FloatToFixRowEqualsTheScalarStepsAtEveryLength) {
  std::mt19937 rng(11);
  std::normal_distribution<float> d(0.0f, 3.0f);
  const float ties[] = {2.5f, -2.5f, -0.0f, 0.0f, 0.49999997f, -0.5f, 126.5f, -126.5f, 1e-9f};
  for (int K : {1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 40, 100}) {
    for (int layout = 0; layout < 3; ++layout) {
      std::vector<float> row(K);
      for (float& v : row) v = d(rng);
      if (layout > 0) {
        // u = 1: the largest magnitude is 127, first or last.
        for (int k = 0; k < K; ++k) row[k] = ties[k % 9];
        row[layout == 1 ? 0 : K - 1] = -127.0f;
      }
      float m = 1.1920929e-07f;
      for (float v : row) m = std::fabs(v) > m ? std::fabs(v) : m;
      const float u = 127.0f / m;
      std::vector<int8_t> want(K), got(K + 1, 99);
      for (int k = 0; k < K; ++k)
        want[k] =
            static_cast<int8_t>(static_cast<int32_t>(row[k] * u + (row[k] < 0.0f ? -0.5f : 0.5f)));
      float scale = 0;
      kesto_float_to_fix_row(make_matrix<const float>(row.data(), 1, K),
                             make_matrix(got.data(), 1, K), make_vector(&scale, 1));
      EXPECT_EQ(std::vector<int8_t>(got.begin(), got.begin() + K), want)
          << "K " << K << " layout " << layout;
      EXPECT_EQ(got[K], 99) << "a code past K";
      EXPECT_EQ(scale, 1.0f / u) << "K " << K;
    }
  }
}

// The codes and factor a row gets when it holds no infinity: a NaN is no
// larger than the running maximum and its code is 0, which is what a 0 gives.
float without_nan(float x) { return std::isnan(x) ? 0.0f : x; }

// An infinity makes the row's maximum infinite and its factor 127 / m zero,
// so every code of the row is 0 (inf * 0 is NaN, whose truncation keeps a
// zero low byte) and the factor back is 1 / 0; a NaN only gets the code 0.
TEST(GemmTest, FloatToFixRowNonFiniteValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> row;
    std::vector<int8_t> want;
    float scale;
  } hand[] = {
      {{inf, 1.0f, nan}, {0, 0, 0}, inf},
      {{nan, 2.0f, -1.0f}, {0, 127, -64}, 1.0f / 63.5f},
      {{-inf, -inf, 5.0f}, {0, 0, 0}, inf},
      {{nan, nan, nan}, {0, 0, 0}, 1.0f / (127.0f / 1.1920929e-07f)},
  };
  for (const auto& c : hand) {
    std::vector<int8_t> q(3, 9);
    float s = 0;
    kesto_float_to_fix_row(make_matrix<const float>(c.row.data(), 1, 3),
                           make_matrix(q.data(), 1, 3), make_vector(&s, 1));
    EXPECT_EQ(q, c.want);
    EXPECT_EQ(s, c.scale);
  }
  // The vector part and the tail agree, wherever the value sits.
  std::mt19937 rng(5);
  std::normal_distribution<float> d(0.0f, 3.0f);
  const float odd[] = {inf, -inf, nan, -nan};
  for (int K : {1, 4, 5, 16, 17, 20, 33}) {
    for (int at : {0, K / 2, K - 1}) {
      for (float v : odd) {
        std::vector<float> row(K);
        for (float& x : row) x = d(rng);
        row[at] = v;
        if (K > 2) row[(at + 1) % K] = odd[(at + 2) % 4];
        const bool has_inf =
            std::any_of(row.begin(), row.end(), [](float x) { return std::isinf(x); });
        std::vector<int8_t> got(K, 9), want(K, 0);
        float got_s = 0, want_s = inf;
        kesto_float_to_fix_row(make_matrix<const float>(row.data(), 1, K),
                               make_matrix(got.data(), 1, K), make_vector(&got_s, 1));
        if (!has_inf) {
          std::vector<float> clean(K);
          std::transform(row.begin(), row.end(), clean.begin(), without_nan);
          kesto_float_to_fix_row(make_matrix<const float>(clean.data(), 1, K),
                                 make_matrix(want.data(), 1, K), make_vector(&want_s, 1));
        }
        EXPECT_EQ(got, want) << "K " << K << " at " << at << " value " << v;
        EXPECT_EQ(got_s, want_s) << "K " << K << " at " << at;
      }
    }
  }
}

// In an int8 layer a row holding an infinity comes out NaN in every column
// (codes 0 times an infinite factor); a row holding only a NaN is the row
// with that value 0, and the other rows are as if those were not there.
TEST(GemmTest, Int8ProductOfRowsWithNonFiniteValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int M = 4, N = 4, K = 20;
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> wd(-50, 50);
  std::normal_distribution<float> ad(0.0f, 2.0f);
  Tensor W(std::make_shared<Buffer>(N * K + 4 * N), Shape{N, K}, KestoDataType::INT8,
           KestoQuantizationType::KESTO_COL);
  for (int i = 0; i < N * K; ++i) W.data<int8_t>()[i] = static_cast<int8_t>(wd(rng));
  const float scales[N] = {1e-3f, 2e-3f, 5e-4f, 1e-3f};
  std::memcpy(W.data<uint8_t>() + N * K, scales, sizeof(scales));
  std::vector<float> a(M * K);
  for (float& x : a) x = ad(rng);
  a[0 * K + 18] = nan;   // in the tail
  a[1 * K + 2] = inf;    // in the vector part
  a[2 * K + 19] = -inf;  // in the tail
  auto ctx = std::make_unique<GemmContext>();
  std::vector<float> got(M * N), first(N), last(N);
  ASSERT_TRUE(kesto_gemm_wrapper(make_matrix<const float>(a.data(), M, K), false, &W, true,
                                 make_matrix(got.data(), M, N), 1.0f, 0.0f, ctx, nullptr));
  std::vector<float> row0(a.begin(), a.begin() + K);
  row0[18] = 0.0f;
  ASSERT_TRUE(kesto_gemm_wrapper(make_matrix<const float>(row0.data(), 1, K), false, &W, true,
                                 make_matrix(first.data(), 1, N), 1.0f, 0.0f, ctx, nullptr));
  ASSERT_TRUE(kesto_gemm_wrapper(make_matrix<const float>(a.data() + 3 * K, 1, K), false, &W, true,
                                 make_matrix(last.data(), 1, N), 1.0f, 0.0f, ctx, nullptr));
  EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + N), first);
  for (int j = 0; j < N; ++j) {
    EXPECT_TRUE(std::isfinite(first[j])) << j;
    EXPECT_TRUE(std::isnan(got[1 * N + j])) << j;
    EXPECT_TRUE(std::isnan(got[2 * N + j])) << j;
  }
  EXPECT_EQ(std::vector<float>(got.begin() + 3 * N, got.end()), last);
}

TEST(GemmTest, IntToFloatBetaThreshold) {
  int32_t p[2] = {2, 3};
  float rs = 0.5f, cs[2] = {1, 2};
  for (float beta : {0.0f, -0.0f, 1e-9f}) {
    float y[2] = {NAN, NAN};
    kesto_int_to_float(make_matrix<const int32_t>(p, 1, 2), make_matrix(y, 1, 2),
                       make_vector<const float>(cs, 2), make_vector<const float>(&rs, 1), 2.0f,
                       beta);
    EXPECT_EQ(y[0], 2.0f);
    EXPECT_EQ(y[1], 6.0f);
  }
  float y[2] = {NAN, 1};
  kesto_int_to_float(make_matrix<const int32_t>(p, 1, 2), make_matrix(y, 1, 2),
                     make_vector<const float>(cs, 2), make_vector<const float>(&rs, 1), 2.0f,
                     1.1920929e-07f);
  EXPECT_TRUE(std::isnan(y[0]));
}

TEST(GemmTest, Int8PlainLoopsEqualFastPath) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> d(-128, 127);
  const int M = 5, N = 6, K = 19;
  std::vector<int8_t> A(M * K), B(N * K), At(K * M), Bt(K * N);
  for (int i = 0; i < M; ++i)
    for (int k = 0; k < K; ++k) At[k * M + i] = A[i * K + k] = static_cast<int8_t>(d(rng));
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < K; ++k) Bt[k * N + j] = B[j * K + k] = static_cast<int8_t>(d(rng));
  std::vector<int32_t> fast(M * N), slow(M * N, 12345);
  kesto_gemm(make_matrix<const int8_t>(A.data(), M, K), false,
             make_matrix<const int8_t>(B.data(), N, K), true, make_matrix(fast.data(), M, N), 1, 0,
             nullptr, false);
  kesto_gemm(make_matrix<const int8_t>(At.data(), K, M), true,
             make_matrix<const int8_t>(Bt.data(), K, N), false, make_matrix(slow.data(), M, N), 1,
             0, nullptr, false);
  EXPECT_EQ(fast, slow);
  std::vector<int32_t> twice = fast;
  kesto_gemm(make_matrix<const int8_t>(A.data(), M, K), false,
             make_matrix<const int8_t>(Bt.data(), K, N), false, make_matrix(twice.data(), M, N), 1,
             2, nullptr, false);
  for (int i = 0; i < M * N; ++i) EXPECT_EQ(twice[i], 3 * fast[i]);
}

// A 2 x 3 float activation against a 4 x 3 int8 weight (one row per output)
// with a column scale per output.
struct Int8Case {
  Int8Case()
      : W(std::make_shared<Buffer>(12 + 16), Shape{4, 3}, KestoDataType::INT8,
          KestoQuantizationType::KESTO_COL) {
    const int8_t w[12] = {10, -20, 30, 40, 50, -60, 1, 2, 3, -127, 0, 127};
    std::memcpy(W.ptr(), w, 12);
    const float s[4] = {0.01f, 0.02f, 0.5f, 0.001f};
    std::memcpy(W.data<uint8_t>() + 12, s, 16);
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 3; ++k) wf[j * 3 + k] = w[j * 3 + k] * s[j];
  }
  Tensor W;
  float wf[12];
  float a[6] = {0.5f, -1.0f, 2.0f, 1.5f, 0.25f, -0.75f};
};

TEST(GemmTest, WrapperInt8ApproximatesFloatProduct) {
  Int8Case c;
  auto ctx = std::make_unique<GemmContext>();
  float C[8];
  ASSERT_TRUE(kesto_gemm_wrapper(make_matrix<const float>(c.a, 2, 3), false, &c.W, true,
                                 make_matrix(C, 2, 4), 1.0f, 0.0f, ctx, nullptr));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) {
      float want = 0;
      for (int k = 0; k < 3; ++k) want += c.a[i * 3 + k] * c.wf[j * 3 + k];
      EXPECT_NEAR(C[i * 4 + j], want, 0.02f * (1 + std::fabs(want))) << i << "," << j;
    }
  // Weights first: C^T = W * A^T with A passed transposed.
  float CT[8];
  ASSERT_TRUE(kesto_gemm_wrapper(&c.W, false, make_matrix<const float>(c.a, 2, 3), true,
                                 make_matrix(CT, 4, 2), 1.0f, 0.0f, ctx, nullptr));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(CT[j * 2 + i], C[i * 4 + j], 0.02f);
}

TEST(GemmTest, WrapperRefusesWhatItCannotComputeAndLeavesC) {
  Int8Case c;
  auto ctx = std::make_unique<GemmContext>();
  ReportCapture log;
  float C[8];
  std::fill(C, C + 8, 7.0f);
  // int8 weights with transposed activations would mix the row scales.
  EXPECT_FALSE(kesto_gemm_wrapper(make_matrix<const float>(c.a, 3, 2), true, &c.W, true,
                                  make_matrix(C, 2, 4), 1.0f, 0.0f, ctx, nullptr));
  EXPECT_TRUE(log.contains("!trans_a"));
  EXPECT_FALSE(kesto_gemm_wrapper(&c.W, false, make_matrix<const float>(c.a, 3, 2), false,
                                  make_matrix(C, 4, 2), 1.0f, 0.0f, ctx, nullptr));
  EXPECT_TRUE(log.contains("trans_b"));
  Tensor cplx(std::make_shared<Buffer>(8 * 12), Shape{4, 3}, KestoDataType::COMPLEX64);
  const size_t before = log.reports().size();
  EXPECT_FALSE(kesto_gemm_wrapper(make_matrix<const float>(c.a, 2, 3), false, &cplx, true,
                                  make_matrix(C, 2, 4), 1.0f, 0.0f, ctx, nullptr));
  EXPECT_EQ(log.reports().size(), before);
  Tensor bits(std::make_shared<Buffer>(256), Shape{4, 3}, KestoDataType::BITPLANE2);
  EXPECT_FALSE(kesto_gemm_wrapper(make_matrix<const float>(c.a, 2, 3), false, &bits, false,
                                  make_matrix(C, 2, 4), 1.0f, 0.0f, ctx, nullptr));
  EXPECT_TRUE(log.contains("gemm_ops:370in_quant_param != nullptr was not true.")) << log.all();
  EXPECT_FALSE(kesto_gemm_wrapper(&bits, false, make_matrix<const float>(c.a, 2, 3), false,
                                  make_matrix(C, 4, 2), 1.0f, 0.0f, ctx, nullptr));
  EXPECT_TRUE(log.contains("gemm_ops:427in_quant_param != nullptr was not true.")) << log.all();
  for (float v : C) EXPECT_EQ(v, 7.0f);
  // An empty product on a workspace that never held memory finds none.
  auto fresh = std::make_unique<GemmContext>();
  EXPECT_FALSE(kesto_gemm_wrapper(make_matrix<const float>(c.a, 0, 0), false, &c.W, true,
                                  make_matrix(C, 0, 0), 1.0f, 0.0f, fresh, nullptr));
  EXPECT_TRUE(log.contains(
      "kesto_score gemm_ops:356gemm_context->_gemm_workspace->ptr() != nullptr was not true."))
      << log.all();
  EXPECT_FALSE(kesto_gemm_wrapper(&c.W, false, make_matrix<const float>(c.a, 0, 0), true,
                                  make_matrix(C, 0, 0), 1.0f, 0.0f, fresh, nullptr));
  EXPECT_TRUE(log.contains(
      "kesto_score gemm_ops:414gemm_context->_gemm_workspace->ptr() != nullptr was not true."))
      << log.all();
}

TEST(GemmTest, WrapperFloatGoesToBlas) {
  float a[6] = {1, 2, 3, 4, 5, 6};
  Tensor W(std::make_shared<Buffer>(4 * 6), Shape{3, 2}, KestoDataType::FLOAT32);
  const float w[6] = {1, 0, 0, 1, 1, 1};
  std::memcpy(W.ptr(), w, sizeof(w));
  auto ctx = std::make_unique<GemmContext>();
  float C[4] = {1, 1, 1, 1};
  ASSERT_TRUE(kesto_gemm_wrapper(make_matrix<const float>(a, 2, 3), false, &W, false,
                                 make_matrix(C, 2, 2), 2.0f, 1.0f, ctx, nullptr));
  EXPECT_EQ(C[0], 1 + 2 * 4);
  EXPECT_EQ(C[1], 1 + 2 * 5);
  EXPECT_EQ(C[2], 1 + 2 * 10);
  EXPECT_EQ(C[3], 1 + 2 * 11);
}

// One-row products as matrix-vector products: both layouts of B, strided
// rows, a tail of N that is no multiple of a vector, both kinds of beta,
// no K at all.
TEST(GemmTest, OneRowProductsEqualTheDoubleLoop) {
  struct Case {
    bool tb;
    int K, N, pad;
    float alpha, beta;
  } cases[] = {
      {false, 5, 7, 0, 1.0f, 0.0f},  {true, 5, 7, 0, 1.0f, 0.0f},
      {false, 5, 7, 3, 1.0f, 0.0f},  {true, 5, 7, 3, 1.0f, 0.0f},
      {true, 64, 33, 5, 0.5f, 1.0f}, {false, 64, 33, 5, 2.0f, -1.5f},
      {true, 1, 1, 0, 1.0f, 0.0f},   {true, 300, 129, 2, 1.0f, 0.25f},
      {false, 0, 4, 0, 1.0f, 2.0f},  {true, 0, 4, 0, 1.0f, 0.0f},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (const Case& c : cases) {
    // op(B) is K x N; pad widens every stored row of B.
    const int b_rows = c.tb ? c.N : c.K, b_cols = (c.tb ? c.K : c.N) + c.pad;
    std::vector<float> A(std::max(c.K, 1)), B(std::max(b_rows * b_cols, 1));
    for (float& v : A) v = d(rng);
    for (float& v : B) v = d(rng);
    std::vector<float> C(c.N + 1);
    for (float& v : C) v = d(rng);
    if (c.beta == 0.0f) C.assign(C.size(), std::nanf(""));
    C[c.N] = 42.0f;
    const std::vector<float> before = C;
    kesto_gemm_row(make_matrix<const float>(A.data(), 1, c.K),
                   make_matrix<const float>(B.data(), b_rows, b_cols - c.pad, b_cols), c.tb,
                   make_matrix(C.data(), 1, c.N), c.alpha, c.beta);
    for (int j = 0; j < c.N; ++j) {
      double want = c.beta == 0.0f ? 0.0 : double{c.beta} * before[j];
      for (int k = 0; k < c.K; ++k)
        want += double{c.alpha} * A[k] * (c.tb ? B[j * b_cols + k] : B[k * b_cols + j]);
      EXPECT_NEAR(C[j], want, 1e-5 * (1 + c.K))
          << c.tb << " K " << c.K << " N " << c.N << " at " << j;
    }
    EXPECT_EQ(C[c.N], 42.0f) << "a cell past N was written";
  }
}

}  // namespace

namespace {

// The engine starts no threads of its own, and keeps OpenBLAS on the calling
// thread too unless the user's environment asks for more.
using namespace zur_eredi::mobile;

TEST(GemmTest, TheBlasProductRunsOnTheCallingThread) {
  if (std::getenv("OPENBLAS_NUM_THREADS") != nullptr) GTEST_SKIP() << "the user's setting holds";
  const float a[4] = {1, 2, 3, 4}, b[4] = {1, 0, 0, 1};
  float c[4] = {};
  kesto_gemm(make_matrix<const float>(a, 2, 2), false, make_matrix<const float>(b, 2, 2), false,
             make_matrix(c, 2, 2), 1.0f, 0.0f, nullptr);
  EXPECT_EQ(c[3], 4.0f);
  EXPECT_EQ(openblas_get_num_threads(), 1);
}

}  // namespace
