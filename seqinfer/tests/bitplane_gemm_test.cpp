/*
 * Checks matrix products computed from bit planes, where a row of floats becomes P planes of sign
 * bits with one scale per row and plane. Block holds that form and decodes it again, so expected
 * products are plain double sums over decoded values. The tests start with the raw quantiser and
 * product, fed from quantize. They then pack a Block into a Tensor with weight_tensor and run
 * kesto_gemm_quant, which quantises the activations itself into the caller's workspace.
 */
#include "seqinfer/kernels/bitplane_gemm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "report_capture.h"
#include "seqinfer/core/buffer.h"
#include "seqinfer/core/tensor.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::ReportCapture;

// Storage runs plane by plane: plane p of row r starts at byte (p * rows + r) * R, and its scale
// sits at index p * rows + r. With 2 rows, K 3 and P 3, R is 16, giving 96 bytes of bits and 6
// scales. Members initialise in declaration order, so R must stay declared before bits, whose size
// depends on it.
struct Block {
  Block(int rows, int K, int P)
      : rows(rows),
        K(K),
        P(P),
        R(bitplane_row_bytes(K)),
        bits(static_cast<size_t>(rows) * P * R),
        scales(static_cast<size_t>(rows) * P) {}
  // The lowest bit comes first: k = 10 is bit 2 of the row's second byte.
  bool bit(int p, int r, int k) const {
    return (bits[(static_cast<size_t>(p) * rows + r) * R + k / 8] >> (k % 8)) & 1;
  }
  // The value a block stands for.
  double value(int r, int k) const {
    double v = 0;
    // k may run past K into the row's padding, where clear bits decode to minus the sum of the
    // scales. The four-column product further down relies on this.
    for (int p = 0; p < P; ++p)
      v += (bit(p, r, k) ? 1.0 : -1.0) * scales[static_cast<size_t>(p) * rows + r];
    return v;
  }
  int rows, K, P, R;
  std::vector<uint8_t> bits;
  std::vector<float> scales;
};

// An empty list passes a count of 0, and the scales then come from each row's largest magnitude.
// Otherwise the list gives one scale per plane, shared by all rows.
Block quantize(const std::vector<float>& x, int rows, int K, int P, std::vector<float> fixed = {}) {
  Block b(rows, K, P);
  xblas_quantization(rows, K, P, x.data(), static_cast<int32_t>(fixed.size()), fixed.data(),
                     b.bits.data(), b.scales.data());
  return b;
}

TEST(BitplaneTest, QuantizationLayoutAndScales) {
  EXPECT_EQ(bitplane_row_bytes(1), 16);
  EXPECT_EQ(bitplane_row_bytes(128), 16);
  EXPECT_EQ(bitplane_row_bytes(129), 32);
  // A zero row: scales 0 and every bit set (0 counts as not negative).
  Block z = quantize(std::vector<float>(10, 0.0f), 1, 10, 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(z.scales[p], 0.0f);
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(z.bit(p, 0, k));
    for (int k = 10; k < 128; ++k) EXPECT_FALSE(z.bit(p, 0, k));
  }
  // Computed scales: max / (2^P - 1), doubling towards plane 0.
  Block c = quantize({7.0f, -3.0f, 1.0f}, 1, 3, 3);
  EXPECT_EQ(c.scales[2], 1.0f);
  EXPECT_EQ(c.scales[1], 2.0f);
  EXPECT_EQ(c.scales[0], 4.0f);
  // With scales 4, 2 and 1, 7 is 4 + 2 + 1, -3 is -4 + 2 - 1 and 1 is 4 - 2 - 1, so these values
  // decode without error.
  EXPECT_DOUBLE_EQ(c.value(0, 0), 7.0);
  EXPECT_DOUBLE_EQ(c.value(0, 1), -3.0);
  EXPECT_DOUBLE_EQ(c.value(0, 2), 1.0);
  // Fixed levels apply to every row whatever its values.
  Block f = quantize({100.0f, -100.0f, 0.1f, 0.2f}, 2, 2, 2, {0.5f, 0.25f});
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(f.scales[r], 0.5f);
    EXPECT_EQ(f.scales[2 + r], 0.25f);
  }
}

// A pair of equal bits contributes +1 and a differing pair -1, so n differences among K bits give
// K - 2n: K 5 with n 2 is 3 - 2 = 1. Weighting this by both scales and summing over plane pairs
// must match the decoded product and the kernel's C.
TEST(BitplaneTest, DotIsKMinusTwoPopcountAndTheDequantisedProduct) {
  std::mt19937 rng(26);
  std::normal_distribution<float> d(0, 1);
  // Each entry is M, N, K, P. K 128 fills a 128-bit piece exactly, 1 and 77 leave part of one as
  // padding, and 130 and 300 need further pieces.
  const int dims[][4] = {
      {3, 5, 1, 2}, {2, 4, 130, 3}, {4, 3, 128, 4}, {1, 2, 300, 2}, {5, 6, 77, 4}};
  for (auto& s : dims) {
    const int M = s[0], N = s[1], K = s[2], P = s[3];
    std::vector<float> a(static_cast<size_t>(M) * K), b(static_cast<size_t>(N) * K);
    for (auto& v : a) v = d(rng);
    for (auto& v : b) v = d(rng);
    for (int PB : {2, 4}) {
      Block qa = quantize(a, M, K, P), qb = quantize(b, N, K, PB);
      // NaN start values expose a kernel that multiplies C by beta 0 instead of overwriting it,
      // since 0 * NaN is still NaN.
      std::vector<float> C(static_cast<size_t>(M) * N, NAN);
      xblas_qgemm(M, N, K, 1.0f, P, qa.bits.data(), qa.scales.data(), PB, qb.bits.data(),
                  qb.scales.data(), 0.0f, C.data(), N);
      for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
          double by_popcount = 0, by_values = 0;
          for (int p = 0; p < P; ++p)
            for (int q = 0; q < PB; ++q) {
              int n = 0;
              for (int k = 0; k < K; ++k) n += qa.bit(p, i, k) != qb.bit(q, j, k);
              by_popcount += static_cast<double>(qa.scales[static_cast<size_t>(p) * M + i]) *
                             qb.scales[static_cast<size_t>(q) * N + j] * (K - 2 * n);
            }
          for (int k = 0; k < K; ++k) by_values += qa.value(i, k) * qb.value(j, k);
          EXPECT_NEAR(by_popcount, by_values, 1e-6 * (1 + std::fabs(by_values)));
          EXPECT_NEAR(C[static_cast<size_t>(i) * N + j], by_values,
                      1e-4 * (1 + std::fabs(by_values)))
              << M << "x" << N << " K " << K << " P " << P << "/" << PB;
        }
    }
  }
}

TEST(BitplaneTest, BetaBelowEpsilonOverwritesAndOtherwiseScales) {
  Block a = quantize({1, 1}, 1, 2, 2), b = quantize({1, 1}, 1, 2, 2);
  const double dot = a.value(0, 0) * b.value(0, 0) * 2;
  for (float beta : {0.0f, -0.0f, 1e-9f}) {
    float c = NAN;
    xblas_qgemm(1, 1, 2, 1.0f, 2, a.bits.data(), a.scales.data(), 2, b.bits.data(), b.scales.data(),
                beta, &c, 1);
    EXPECT_FLOAT_EQ(c, static_cast<float>(dot)) << beta;
  }
  float c = 10.0f;
  // Float epsilon itself still scales C. Starting from 10, the kept term is about 1.2e-6, five
  // float steps near 2. EXPECT_FLOAT_EQ allows four, so dropping the term would show.
  const float beta = 1.1920929e-07f;
  xblas_qgemm(1, 1, 2, 1.0f, 2, a.bits.data(), a.scales.data(), 2, b.bits.data(), b.scales.data(),
              beta, &c, 1);
  EXPECT_FLOAT_EQ(c, 10.0f * beta + static_cast<float>(dot));
}

// Packs all plane bits first and the float scales directly behind them in one buffer, 96 + 24 =
// 120 bytes for 2 rows, K 3 and P 3. The data type carries the plane count as 5 + P.
Tensor weight_tensor(const Block& w) {
  auto buf = std::make_shared<Buffer>(w.bits.size() + 4 * w.scales.size());
  std::memcpy(buf->ptr(), w.bits.data(), w.bits.size());
  std::memcpy(static_cast<uint8_t*>(buf->ptr()) + w.bits.size(), w.scales.data(),
              4 * w.scales.size());
  return Tensor(buf, Shape{w.rows, w.K}, static_cast<KestoDataType>(5 + w.P));
}

TEST(BitplaneTest, TensorEntriesRunBothOrdersAndRefuseMisfits) {
  std::vector<float> wv = {1, -2, 3, -4, 5, -6}, xv = {0.5f, 1, -1, 2, 0, -3};
  Block w = quantize(wv, 2, 3, 3);
  Tensor W = weight_tensor(w);
  // Four activation planes and no fixed levels, which quantize(xv, 2, 3, 4) repeats below to get
  // the expected values.
  InQuantParam param{4, {}};
  Buffer ws;
  std::vector<float> C(4, NAN);
  ASSERT_TRUE(kesto_gemm_quant(make_matrix<const float>(xv.data(), 2, 3), false, &W, false,
                               make_matrix(C.data(), 2, 2), 1.0f, 0.0f, &ws, &param));
  Block x = quantize(xv, 2, 3, 4);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double want = 0;
      for (int k = 0; k < 3; ++k) want += x.value(i, k) * w.value(j, k);
      EXPECT_NEAR(C[i * 2 + j], want, 1e-4);
    }
  std::vector<float> CT(4, NAN);
  // With the weight first, its rows become the rows of the result, so CT is the transpose of C.
  ASSERT_TRUE(kesto_gemm_quant(&W, false, make_matrix<const float>(xv.data(), 2, 3), false,
                               make_matrix(CT.data(), 2, 2), 1.0f, 0.0f, &ws, &param));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(CT[j * 2 + i], C[i * 2 + j], 1e-4);

  // The weight's K is the activations': its padding bits, all clear, stand
  // for -1 each, and the weight's declared second dimension is not read.
  std::vector<float> x4(8, 1.0f), C4(4, NAN);
  ASSERT_TRUE(kesto_gemm_quant(make_matrix<const float>(x4.data(), 2, 4), false, &W, false,
                               make_matrix(C4.data(), 2, 2), 1.0f, 0.0f, &ws, &param));
  // The fourth column decodes to -3 for weight row 0 and -6 for row 1, the negated sums of their
  // scales.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double want = 0;
      for (int k = 0; k < 4; ++k) want += w.value(j, k);  // x quantises to exactly 1
      EXPECT_NEAR(C4[i * 2 + j], want, 1e-4);
    }
  // Activations without planes add nothing: C = beta * C.
  std::vector<float> none_c = {7, 7, 7, 7};
  for (int bits : {0, -3}) {
    InQuantParam none{bits, {}};
    ASSERT_TRUE(kesto_gemm_quant(make_matrix<const float>(xv.data(), 2, 3), false, &W, false,
                                 make_matrix(none_c.data(), 2, 2), 1.0f, 0.5f, &ws, &none));
  }
  // Both rounds apply beta 0.5: 7 becomes 3.5 and then 1.75.
  for (float v : none_c) EXPECT_EQ(v, 1.75f);
  // A weight of scalar shape has no rows: the product has no columns (or,
  // weights first, no rows), so nothing of C is written.
  Tensor scalar(std::make_shared<Buffer>(64), Shape{}, KestoDataType::BITPLANE2);
  std::vector<float> untouched(4, 7.0f);
  EXPECT_TRUE(kesto_gemm_quant(make_matrix<const float>(xv.data(), 2, 3), false, &scalar, false,
                               make_matrix(untouched.data(), 2, 0, 2), 1.0f, 0.0f, &ws, &param));
  EXPECT_TRUE(kesto_gemm_quant(&scalar, false, make_matrix<const float>(xv.data(), 2, 3), false,
                               make_matrix(untouched.data(), 0, 2), 1.0f, 0.0f, &ws, &param));
  for (float v : untouched) EXPECT_EQ(v, 7.0f);

  ReportCapture log;
  std::vector<float> keep(4, 7.0f);
  // Two rows of three planes need 120 bytes, so a buffer of 10 is refused.
  Tensor shortw(std::make_shared<Buffer>(10), Shape{2, 3}, KestoDataType::BITPLANE3);
  EXPECT_FALSE(kesto_gemm_quant(make_matrix<const float>(xv.data(), 2, 3), false, &shortw, false,
                                make_matrix(keep.data(), 2, 2), 1.0f, 0.0f, &ws, &param));
  // A weight's bytes are held against the activations' K: 129 columns take
  // two 128-bit pieces per plane row, which the 3-column weight lacks.
  std::vector<float> wide(2 * 129, 1.0f);
  EXPECT_FALSE(kesto_gemm_quant(make_matrix<const float>(wide.data(), 2, 129), false, &W, false,
                                make_matrix(keep.data(), 2, 2), 1.0f, 0.0f, &ws, &param));
  // Beta is 0, so the surviving sevens show that both refusals come before C is touched.
  for (float k : keep) EXPECT_EQ(k, 7.0f);
  EXPECT_EQ(log.reports().size(), 2u) << log.all();
  // 2^16 rows of 2^20 activations in INT32_MAX planes: their bytes pass 64
  // bits, which would wrap the workspace below what the planes fill. The
  // rows are refused before any is read or any workspace is sized.
  ReportCapture planes_log;
  Tensor empty(std::make_shared<Buffer>(64), Shape{0, 1 << 20}, KestoDataType::BITPLANE2);
  // The bits take 2^16 * 2^17 * (2^31 - 1) bytes, which is 2^33 short of 2^64. The scales add
  // nearly 2^49 more and carry the sum past it.
  InQuantParam many{INT32_MAX, {}};
  // One float stands behind a view of 2^36 elements, so this call depends on being refused before
  // the activations are read.
  const float unread = 0.0f;
  EXPECT_FALSE(kesto_gemm_quant(make_matrix<const float>(&unread, 1 << 16, 1 << 20), false, &empty,
                                false, make_matrix(keep.data(), 1 << 16, 0), 1.0f, 0.0f, &ws,
                                &many));
  EXPECT_TRUE(planes_log.contains("the activation planes' bytes fit in 64 bits was not true."))
      << planes_log.all();
}

// Activations take any number of planes: with 12 the product of a row with
// the weight's decoded values is within the 12-plane step 2m / (2^12 - 1)
// per element, and 40 planes (past any shift of 32-bit integers) quantise
// a row to within float precision.
TEST(BitplaneTest, ActivationsTakeAnyNumberOfPlanes) {
  std::vector<float> wv = {1, -2, 3, -4, 5, -6}, xv = {0.5f, 1, -1, 2, 0, -3};
  Block w = quantize(wv, 2, 3, 3);
  Tensor W = weight_tensor(w);
  Buffer ws;
  for (int bits : {12, 40}) {
    InQuantParam param{bits, {}};
    std::vector<float> C(4, NAN);
    ASSERT_TRUE(kesto_gemm_quant(make_matrix<const float>(xv.data(), 2, 3), false, &W, false,
                                 make_matrix(C.data(), 2, 2), 1.0f, 0.0f, &ws, &param))
        << bits;
    // The workspace holds just the quantised activations: 16 bytes per row and plane, then one
    // float scale for each. Twelve planes give 384 + 96 = 480 bytes.
    EXPECT_EQ(ws.size(), 2u * 16 * bits + 4u * 2 * bits) << bits;
    for (int i = 0; i < 2; ++i) {
      float m = 0;
      for (int k = 0; k < 3; ++k) m = std::max(m, std::fabs(xv[i * 3 + k]));
      // The 1e-6 * m term allows for float rounding, which outweighs the step at 40 planes, where
      // 2m / (2^40 - 1) is about 2e-12 * m.
      const double step = 2.0 * m / (std::ldexp(1.0, bits) - 1.0) + 1e-6 * m;
      for (int j = 0; j < 2; ++j) {
        double want = 0, bound = 0;
        for (int k = 0; k < 3; ++k) {
          want += xv[i * 3 + k] * w.value(j, k);
          // An activation that is off by one step shifts the product by that step times the
          // weight's magnitude, so the bounds add up over k.
          bound += step * std::fabs(w.value(j, k));
        }
        EXPECT_NEAR(C[i * 2 + j], want, bound + 1e-4) << bits << " " << i << "," << j;
      }
    }
  }
  const Block x = quantize({0.3f, -0.7f, 1.0f}, 1, 3, 40);
  EXPECT_NEAR(x.value(0, 0), 0.3, 1e-6);
  EXPECT_NEAR(x.value(0, 1), -0.7, 1e-6);
  EXPECT_NEAR(x.value(0, 2), 1.0, 1e-6);
}

}  // namespace
