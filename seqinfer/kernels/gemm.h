// Matrix products C = alpha * op(A) * op(B) + beta * C for float, int8 and
// bit-plane weights, and the per-graph scratch they share. Float products go
// to the platform BLAS; int8 weights multiply activations quantised per row.
#pragma once

#include <cstdint>
#include <memory>

#include "seqinfer/core/array.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/bitplane_gemm.h"

namespace zur_eredi::mobile {

// Work runs on the calling thread; the type only keeps the call shape.
struct ThreadPool {};

struct GemmContext {
  std::unique_ptr<Buffer> _gemm_workspace = std::make_unique<Buffer>();
  std::unique_ptr<ThreadPool> _thread_pool = std::make_unique<ThreadPool>();
};

void kesto_gemm(const Array<2, const float>& A, bool trans_a, const Array<2, const float>& B,
                bool trans_b, const Array<2, float>& C, float alpha, float beta, ThreadPool* pool);
// c (1 x N) = alpha · a (1 x K) · op(B) + beta · c, for a product that is
// one row by its nature (one query of one attention head): a matrix-vector
// product that reads B where it lies, where the general product would first
// pack all of B. Its sums run in another order than the general product's,
// so rows that a caller may also multiply together do not come here.
void kesto_gemm_row(const Array<2, const float>& a, const Array<2, const float>& B, bool trans_b,
                    const Array<2, float>& c, float alpha, float beta);
// Wrapping 32-bit arithmetic; the flag is not used.
void kesto_gemm(const Array<2, const int8_t>& A, bool trans_a, const Array<2, const int8_t>& B,
                bool trans_b, const Array<2, int32_t>& C, int32_t alpha, int32_t beta,
                ThreadPool* pool, bool flag);

// Q = F quantised per row to -127..127, S[i] = the factor back to row i. A
// NaN gives the code 0 and leaves the row's maximum; an infinity makes the
// maximum infinite, so every code of its row is 0 and the factor infinite.
void kesto_float_to_fix_row(const Array<2, const float>& F, const Array<2, int8_t>& Q,
                            const Array<1, float>& S);
void kesto_int_to_float(const Array<2, const int32_t>& P, const Array<2, float>& Y,
                        const Array<1, const float>& col_scales,
                        const Array<1, const float>& row_scales, float alpha, float beta);

// Bytes of the int8 workspace for an r x c float operand and a C of the given size.
uint64_t int8_workspace_bytes(int64_t r, int64_t c, int64_t c_rows, int64_t c_cols);

void kesto_gemm_int8(const Array<2, const float>& A, bool trans_a, const Array<2, const int8_t>& B,
                     bool trans_b, const Array<2, float>& C, float alpha, float beta,
                     const Array<1, const float>& b_col_scales, KestoQuantizationType qt,
                     void* workspace, ThreadPool* pool, bool flag);
void kesto_gemm_int8(const Array<2, const int8_t>& A, bool trans_a, const Array<2, const float>& B,
                     bool trans_b, const Array<2, float>& C, float alpha, float beta,
                     const Array<1, const float>& a_row_scales, KestoQuantizationType qt,
                     void* workspace, ThreadPool* pool);

// By W's data type. The int8 path needs the activations as stored rows of
// the output (A untransposed here, B transposed in the weights-first form)
// and refuses the other layout with a report. False also for bit-plane
// weights without a quantisation parameter and for unsupported kinds.
bool kesto_gemm_wrapper(const Array<2, const float>& A, bool trans_a, const Tensor* W, bool trans_w,
                        const Array<2, float>& C, float alpha, float beta,
                        std::unique_ptr<GemmContext>& gemm_context,
                        const InQuantParam* in_quant_param);
bool kesto_gemm_wrapper(const Tensor* W, bool trans_w, const Array<2, const float>& B, bool trans_b,
                        const Array<2, float>& C, float alpha, float beta,
                        std::unique_ptr<GemmContext>& gemm_context,
                        const InQuantParam* in_quant_param);

}  // namespace zur_eredi::mobile
