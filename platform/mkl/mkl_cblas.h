#pragma once
// The math library calls that OpenBLAS does not have, served over it: the
// grouped and packed single-precision products and the element-wise vector
// routines. Sizes are 32-bit, as in the code that calls them.

#include <cblas.h>

extern "C" {

// Which operand of a product a packed buffer holds.
typedef enum { CblasAMatrix = 161, CblasBMatrix = 162 } CBLAS_IDENTIFIER;
// Passed as a transpose argument of cblas_sgemm_compute: the operand is a
// buffer from cblas_sgemm_pack and its leading dimension is not read.
enum { CblasPacked = 151 };

// group_count groups; group g runs group_size[g] products that share the
// g-th entry of every per-group array, reading a_array, b_array and c_array
// on in order.
void cblas_sgemm_batch(CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE* transa_array,
                       const CBLAS_TRANSPOSE* transb_array, const int* m_array, const int* n_array,
                       const int* k_array, const float* alpha_array, const float** a_array,
                       const int* lda_array, const float** b_array, const int* ldb_array,
                       const float* beta_array, float** c_array, const int* ldc_array,
                       int group_count, const int* group_size);

// A buffer for op(A) (m × k) or op(B) (k × n) of one product; null when a
// size is negative or the buffer cannot be had.
float* cblas_sgemm_alloc(CBLAS_IDENTIFIER identifier, int m, int n, int k);
// Stores alpha · op(src) in dest, which came from cblas_sgemm_alloc with the
// same identifier and sizes.
void cblas_sgemm_pack(CBLAS_LAYOUT layout, CBLAS_IDENTIFIER identifier, CBLAS_TRANSPOSE trans,
                      int m, int n, int k, float alpha, const float* src, int ld, float* dest);
// C = op(A) · op(B) + beta · C; a transpose of CblasPacked takes that operand
// from its packed buffer (alpha folded in when it was packed).
void cblas_sgemm_compute(CBLAS_LAYOUT layout, int transa, int transb, int m, int n, int k,
                         const float* a, int lda, const float* b, int ldb, float beta, float* c,
                         int ldc);
void cblas_sgemm_free(float* dest);

// y[i] = a[i] · b[i], a[i] + b[i], exp(a[i]), a[i]²; n ≤ 0 does nothing and y
// may be a or b.
void vsMul(int n, const float* a, const float* b, float* y);
void vsAdd(int n, const float* a, const float* b, float* y);
void vsExp(int n, const float* a, float* y);
void vsSqr(int n, const float* a, float* y);
void vdMul(int n, const double* a, const double* b, double* y);
void vdAdd(int n, const double* a, const double* b, double* y);
void vdExp(int n, const double* a, double* y);
void vdSqr(int n, const double* a, double* y);

}
