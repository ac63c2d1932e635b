// Factories of the vocoders and synthesis signal operators, and the integer
// kernels the vocoder's fast products use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

Operator* create_wavernn_op(const OperatorConfig& config);
Operator* create_overlap_and_add_op(const OperatorConfig& config);
Operator* create_lpcnet_sample_op(const OperatorConfig& config);
Operator* create_duration_to_score_op(const OperatorConfig& config);
Operator* create_duration_to_se_op(const OperatorConfig& config);
Operator* create_upsample_by_phone_duration_op(const OperatorConfig& config);
Operator* create_upsample_op(const OperatorConfig& config);
Operator* create_tts_mel_normalize_op(const OperatorConfig& config);
Operator* create_round_significant_layer_op(const OperatorConfig& config);
Operator* create_period_sum_op(const OperatorConfig& config);
Operator* create_period_avg_op(const OperatorConfig& config);
Operator* create_gst_attention_op(const OperatorConfig& config);
Operator* create_melrnn_op(const OperatorConfig& config);
Operator* create_tp_ar_decoder_op(const OperatorConfig& config);
Operator* create_tp_ar_decoder_v2_op(const OperatorConfig& config);
Operator* create_tp_ar_decoder_infullres_op(const OperatorConfig& config);
Operator* create_tp_ar_decoder_fullcov_op(const OperatorConfig& config);
Operator* create_liptransfer_rnn_op(const OperatorConfig& config);

// Scatters a 3 × 3 transposed convolution's columns into the first NHWC
// image (zeroed first): row y·in_w + x holds, for kernel tap (i, j) as block
// i·3 + j, the C values added at (y·s_h − p_h + i, x·s_w − p_w + j); taps
// outside the image are dropped. in_h = (H + p_h − 2) / s_h + 1 rows of
// input pixels, in_w likewise.
void kesto_col2im_nhwc(const Array<2, const float>& col, const Array<4, float>& image, int32_t pad_h,
                       int32_t pad_w, int32_t stride_h, int32_t stride_w);

// x cut toward zero to `digits` significant decimal digits (0 acts as 1);
// NaN, infinities and magnitudes up to 1e-8 pass unchanged.
float kesto_round_significant(float x, int32_t digits);

// Each row of L values into L·step: value k·step + j lies (j − (step − 1)/2)
// output steps from x_k, on the line to x_(k−1) left of the centre and to
// x_(k+1) right of it; the ends are held flat, so one value is repeated.
void kesto_upsample_linear(const Array<2, const float>& in, const Array<2, float>& out, int32_t step);

// True when w is a block-sparse [K, M] matrix whose products with a vector
// of `held` values into M outputs stay in bounds: K a multiple of 4 and no
// more than `held`, M of 16, one count and that many indices below K for
// each group of 16 outputs, and exactly the listed entries' weights.
bool kesto_sparse32_valid(const Sparse32View& w, int32_t held, int32_t M);
// y (M values) = w·x (K values) for a valid w: y[i] = diag[i]·x[i mod K],
// plus each listed index's 16 weights times its x into its group.
void kesto_sparse32_gemv(const Sparse32View& w, const float* x, float* y);
// A μ-law class (0 .. 255) as a 16-bit linear value over `divisor`, rounded.
float kesto_mulaw_expand(float x, float divisor);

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
// Re-lays the int8 R × W matrix of a weight's first two extents (W even),
// whatever its rank, as the left halves of all rows, then the right halves;
// false, untouched, when it holds no such matrix or no scratch is to be had.
bool kesto_reorder_for_async(Tensor* w);

// One half of the vocoder's recurrent update, n units: gates = cond + bias
// + c_prev·w_c + f_prev·w_f + c_cur·w_cur, then, blocks [u, r, e] of 3n,
// h = (1 − u)·tanh(r·rec_e + gates_e) + u·h.
void kesto_wavernn_unit(const float* cond, const float* rec, float c_prev, const float* w_c, float f_prev,
                        const float* w_f, const float* bias, float c_cur, const float* w_cur, float* gates,
                        float* h, int32_t n);

}  // namespace zur_eredi::mobile
