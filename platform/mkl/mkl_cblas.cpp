#include "platform/mkl/mkl_cblas.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Packed operands are stored dense in the product's layout, rows × cols.
void PackedShape(CBLAS_IDENTIFIER identifier, int m, int n, int k, int* rows, int* cols) {
  *rows = identifier == CblasAMatrix ? m : k;
  *cols = identifier == CblasAMatrix ? k : n;
}

int DenseLd(CBLAS_LAYOUT layout, int rows, int cols) {
  const int ld = layout == CblasRowMajor ? cols : rows;
  return ld > 0 ? ld : 1;
}

template <typename T, typename F>
void EachOf(int n, const T* a, const T* b, T* y, F f) {
  for (int i = 0; i < n; ++i) y[i] = f(a[i], b ? b[i] : T(0));
}

}  // namespace

extern "C" {

void cblas_sgemm_batch(CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE* transa_array,
                       const CBLAS_TRANSPOSE* transb_array, const int* m_array, const int* n_array,
                       const int* k_array, const float* alpha_array, const float** a_array,
                       const int* lda_array, const float** b_array, const int* ldb_array,
                       const float* beta_array, float** c_array, const int* ldc_array,
                       int group_count, const int* group_size) {
  size_t next = 0;
  for (int g = 0; g < group_count; ++g) {
    for (int i = 0; i < group_size[g]; ++i, ++next) {
      cblas_sgemm(layout, transa_array[g], transb_array[g], m_array[g], n_array[g], k_array[g],
                  alpha_array[g], a_array[next], lda_array[g], b_array[next], ldb_array[g],
                  beta_array[g], c_array[next], ldc_array[g]);
    }
  }
}

float* cblas_sgemm_alloc(CBLAS_IDENTIFIER identifier, int m, int n, int k) {
  if (m < 0 || n < 0 || k < 0) return nullptr;
  if (identifier != CblasAMatrix && identifier != CblasBMatrix) return nullptr;
  int rows = 0, cols = 0;
  PackedShape(identifier, m, n, k, &rows, &cols);
  // Rounded up to whole 64-byte lines, at least one, as aligned_alloc wants.
  const uint64_t bytes = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) * sizeof(float);
  const uint64_t rounded = (bytes / 64 + 1) * 64;
  return static_cast<float*>(std::aligned_alloc(64, static_cast<size_t>(rounded)));
}

void cblas_sgemm_pack(CBLAS_LAYOUT layout, CBLAS_IDENTIFIER identifier, CBLAS_TRANSPOSE trans,
                      int m, int n, int k, float alpha, const float* src, int ld, float* dest) {
  int rows = 0, cols = 0;
  PackedShape(identifier, m, n, k, &rows, &cols);
  // Element (i, j) of op(src): a row-major untransposed source is read by
  // rows, and each of transposing and column-major flips that once.
  const bool by_rows = (layout == CblasRowMajor) == (trans == CblasNoTrans);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const float v = by_rows ? src[static_cast<size_t>(i) * ld + j]
                              : src[static_cast<size_t>(j) * ld + i];
      const size_t at = layout == CblasRowMajor ? static_cast<size_t>(i) * cols + j
                                                : static_cast<size_t>(j) * rows + i;
      dest[at] = alpha * v;
    }
  }
}

void cblas_sgemm_compute(CBLAS_LAYOUT layout, int transa, int transb, int m, int n, int k,
                         const float* a, int lda, const float* b, int ldb, float beta, float* c,
                         int ldc) {
  if (transa == CblasPacked) {
    transa = CblasNoTrans;
    lda = DenseLd(layout, m, k);
  }
  if (transb == CblasPacked) {
    transb = CblasNoTrans;
    ldb = DenseLd(layout, k, n);
  }
  cblas_sgemm(layout, static_cast<CBLAS_TRANSPOSE>(transa), static_cast<CBLAS_TRANSPOSE>(transb), m,
              n, k, 1.0f, a, lda, b, ldb, beta, c, ldc);
}

void cblas_sgemm_free(float* dest) { std::free(dest); }

void vsMul(int n, const float* a, const float* b, float* y) {
  EachOf(n, a, b, y, [](float x, float z) { return x * z; });
}
void vsAdd(int n, const float* a, const float* b, float* y) {
  EachOf(n, a, b, y, [](float x, float z) { return x + z; });
}
void vsExp(int n, const float* a, float* y) {
  EachOf<float>(n, a, nullptr, y, [](float x, float) { return std::exp(x); });
}
void vsSqr(int n, const float* a, float* y) {
  EachOf<float>(n, a, nullptr, y, [](float x, float) { return x * x; });
}
void vdMul(int n, const double* a, const double* b, double* y) {
  EachOf(n, a, b, y, [](double x, double z) { return x * z; });
}
void vdAdd(int n, const double* a, const double* b, double* y) {
  EachOf(n, a, b, y, [](double x, double z) { return x + z; });
}
void vdExp(int n, const double* a, double* y) {
  EachOf<double>(n, a, nullptr, y, [](double x, double) { return std::exp(x); });
}
void vdSqr(int n, const double* a, double* y) {
  EachOf<double>(n, a, nullptr, y, [](double x, double) { return x * x; });
}
}
