#include "platform/mkl/mkl_cblas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Values(int n, float scale) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = scale * static_cast<float>((i * 7) % 11) - 2.0f;
  return v;
}

// Element (i, j) of op(X) for a stored matrix with leading dimension ld.
float At(const std::vector<float>& x, bool row_major, bool trans, int ld, int i, int j) {
  const bool by_rows = row_major != trans;
  return by_rows ? x[i * ld + j] : x[j * ld + i];
}

// C = alpha · op(A) · op(B) + beta · C by plain loops in double.
void Reference(bool row_major, bool ta, bool tb, int m, int n, int k, float alpha,
               const std::vector<float>& a, int lda, const std::vector<float>& b, int ldb,
               float beta, std::vector<float>* c, int ldc) {
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int t = 0; t < k; ++t) s += double{At(a, row_major, ta, lda, i, t)} * At(b, row_major, tb, ldb, t, j);
      float& out = row_major ? (*c)[i * ldc + j] : (*c)[j * ldc + i];
      out = static_cast<float>(alpha * s + beta * out);
    }
  }
}

TEST(MklCblasTest, GroupedProductsRunEachGroupOverItsOwnMatrices) {
  // Group 0: two 2×3·3×4 products, B transposed; group 1: one 3×2·2×2.
  const CBLAS_TRANSPOSE ta[] = {CblasNoTrans, CblasTrans};
  const CBLAS_TRANSPOSE tb[] = {CblasTrans, CblasNoTrans};
  const int m[] = {2, 3}, n[] = {4, 2}, k[] = {3, 2};
  const float alpha[] = {1.5f, -1.0f}, beta[] = {0.0f, 0.5f};
  const int lda[] = {3, 3}, ldb[] = {3, 2}, ldc[] = {4, 2};
  const int size[] = {2, 1};
  std::vector<std::vector<float>> as = {Values(6, 0.5f), Values(6, 0.25f), Values(6, 0.75f)};
  std::vector<std::vector<float>> bs = {Values(12, 0.3f), Values(12, 0.6f), Values(4, 0.9f)};
  std::vector<std::vector<float>> cs = {Values(8, 1.0f), Values(8, 1.0f), Values(6, 1.0f)};
  auto want = cs;
  for (int p = 0; p < 3; ++p) {
    const int g = p < 2 ? 0 : 1;
    Reference(true, ta[g] == CblasTrans, tb[g] == CblasTrans, m[g], n[g], k[g], alpha[g], as[p],
              lda[g], bs[p], ldb[g], beta[g], &want[p], ldc[g]);
  }
  const float* a_ptr[] = {as[0].data(), as[1].data(), as[2].data()};
  const float* b_ptr[] = {bs[0].data(), bs[1].data(), bs[2].data()};
  float* c_ptr[] = {cs[0].data(), cs[1].data(), cs[2].data()};
  cblas_sgemm_batch(CblasRowMajor, ta, tb, m, n, k, alpha, a_ptr, lda, b_ptr, ldb, beta, c_ptr,
                    ldc, 2, size);
  for (int p = 0; p < 3; ++p) {
    for (size_t i = 0; i < cs[p].size(); ++i) EXPECT_NEAR(cs[p][i], want[p][i], 1e-4) << p << " " << i;
  }
}

TEST(MklCblasTest, PackedOperandsGiveThePlainProduct) {
  const int m = 3, n = 5, k = 4;
  for (bool row_major : {true, false}) {
    for (bool trans : {false, true}) {
      for (CBLAS_IDENTIFIER id : {CblasAMatrix, CblasBMatrix}) {
        const CBLAS_LAYOUT layout = row_major ? CblasRowMajor : CblasColMajor;
        // Stored op(A) is m × k, op(B) k × n; ld is the stored row (column) length.
        const int lda = row_major != trans ? k : m;
        const int ldb = row_major != trans ? n : k;
        const auto a = Values(m * k, 0.5f), b = Values(k * n, 0.25f);
        auto c = Values(m * n, 1.0f);
        auto want = c;
        const bool ta = id == CblasAMatrix && trans, tb = id == CblasBMatrix && trans;
        const int lda_used = id == CblasAMatrix ? lda : (row_major ? k : m);
        const int ldb_used = id == CblasBMatrix ? ldb : (row_major ? n : k);
        const int ldc = row_major ? n : m;
        Reference(row_major, ta, tb, m, n, k, 2.0f, a, lda_used, b, ldb_used, 0.5f, &want, ldc);

        float* packed = cblas_sgemm_alloc(id, m, n, k);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(packed) % 64, 0u);
        if (id == CblasAMatrix) {
          cblas_sgemm_pack(layout, id, trans ? CblasTrans : CblasNoTrans, m, n, k, 2.0f, a.data(),
                           lda, packed);
          // Alpha went into the packing, so the other side is scaled by it
          // through the packed one only.
          cblas_sgemm_compute(layout, CblasPacked, CblasNoTrans, m, n, k, packed, 0, b.data(),
                              ldb_used, 0.5f, c.data(), ldc);
        } else {
          cblas_sgemm_pack(layout, id, trans ? CblasTrans : CblasNoTrans, m, n, k, 2.0f, b.data(),
                           ldb, packed);
          cblas_sgemm_compute(layout, CblasNoTrans, CblasPacked, m, n, k, a.data(), lda_used,
                              packed, 0, 0.5f, c.data(), ldc);
        }
        cblas_sgemm_free(packed);
        for (int i = 0; i < m * n; ++i) {
          EXPECT_NEAR(c[i], want[i], 1e-4) << row_major << trans << id << " at " << i;
        }
      }
    }
  }
  EXPECT_EQ(cblas_sgemm_alloc(CblasBMatrix, 2, -1, 2), nullptr);
  EXPECT_EQ(cblas_sgemm_alloc(static_cast<CBLAS_IDENTIFIER>(7), 2, 2, 2), nullptr);
  // An empty operand still gets a buffer it may free.
  float* empty = cblas_sgemm_alloc(CblasAMatrix, 0, 3, 0);
  EXPECT_NE(empty, nullptr);
  cblas_sgemm_free(empty);
}

TEST(MklCblasTest, VectorRoutinesMatchLoopsAndWorkInPlace) {
  const std::vector<float> a = {-3.5f, -0.25f, 0.0f, 1.0f, 2.5f, 100.0f};
  const std::vector<float> b = {2.0f, 4.0f, -1.0f, 0.5f, -2.5f, 0.0f};
  const int n = static_cast<int>(a.size());
  std::vector<float> y(n);
  vsMul(n, a.data(), b.data(), y.data());
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(y[i], a[i] * b[i]);
  vsAdd(n, a.data(), b.data(), y.data());
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(y[i], a[i] + b[i]);
  vsSqr(n, a.data(), y.data());
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(y[i], a[i] * a[i]);
  y = a;
  vsExp(n, y.data(), y.data());
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(y[i], std::exp(a[i]));
  EXPECT_TRUE(std::isinf(y[5]));

  const std::vector<double> da = {-700.0, -1.0, 0.0, 0.5, 3.0};
  const std::vector<double> db = {1.0, -2.0, 3.0, 4.0, 1e300};
  const int dn = static_cast<int>(da.size());
  std::vector<double> dy = da;
  vdMul(dn, dy.data(), db.data(), dy.data());
  for (int i = 0; i < dn; ++i) EXPECT_DOUBLE_EQ(dy[i], da[i] * db[i]);
  vdAdd(dn, da.data(), db.data(), dy.data());
  for (int i = 0; i < dn; ++i) EXPECT_DOUBLE_EQ(dy[i], da[i] + db[i]);
  vdSqr(dn, da.data(), dy.data());
  for (int i = 0; i < dn; ++i) EXPECT_DOUBLE_EQ(dy[i], da[i] * da[i]);
  vdExp(dn, da.data(), dy.data());
  for (int i = 0; i < dn; ++i) EXPECT_DOUBLE_EQ(dy[i], std::exp(da[i]));

  // n of zero or below writes nothing.
  std::vector<float> untouched = {9.0f};
  vsExp(0, a.data(), untouched.data());
  vsAdd(-3, a.data(), b.data(), untouched.data());
  EXPECT_EQ(untouched[0], 9.0f);
}

}  // namespace
