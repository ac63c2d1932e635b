// Factories of the vocoders and synthesis signal operators, and the integer
// kernels the vocoder's fast products use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

Operator* create_wavernn_op(const OperatorConfig& config);
Operator* create_overlap_and_add_op(const OperatorConfig& config);

// c = a × w for an int8 w stored one row of K values per output: a is
// quantised per row, and when K is a multiple of 16 the bytes meet the
// weights as unsigned values (a + 128), adjacent pair products summed with
// 16-bit saturation, and `bias` (128 × each row's sum, see
// kesto_collect_bias) taken off again. Other widths are exact.
bool kesto_gemm_fast(const Array<2, const float>& a, const Tensor* w, const Array<2, float>& c,
                     std::unique_ptr<GemmContext>& gemm_context, const std::vector<int32_t>& bias);

// Per row of the int8 w as laid out, 128 × the sum of its values.
void kesto_collect_bias(const Tensor* w, std::vector<int32_t>& bias);
// The same over the first or the second half of each row's columns.
void kesto_collect_half_bias(const Tensor* w, std::vector<int32_t>& bias, bool first_half);
// Re-lays an int8 R × W matrix (W even) as the left halves of all rows, then
// the right halves; false, untouched, when it is not such a matrix or no
// scratch is to be had.
bool kesto_reorder_for_async(Tensor* w);

// One half of the vocoder's recurrent update, n units: gates = cond + bias
// + c_prev·w_c + f_prev·w_f + c_cur·w_cur, then, blocks [u, r, e] of 3n,
// h = (1 − u)·tanh(r·rec_e + gates_e) + u·h.
void kesto_wavernn_unit(const float* cond, const float* rec, float c_prev, const float* w_c, float f_prev,
                        const float* w_f, const float* bias, float c_cur, const float* w_cur, float* gates,
                        float* h, int32_t n);

}  // namespace zur_eredi::mobile
