// Element-wise arithmetic on float matrices, row and column vectors, and the
// reductions and masks the operators combine around their products. Same
// contract as the activations: the output fixes the extent; nothing checks.
#pragma once

#include <cstdint>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

using CMat = Array<2, const float>;
using Mat = Array<2, float>;
using CVec = Array<1, const float>;
using Vec = Array<1, float>;

void kesto_add(const CMat& a, const CMat& b, const Mat& out);
void kesto_mul(const CMat& a, const CMat& b, const Mat& out);
void kesto_div(const CMat& a, const CMat& b, const Mat& out);
void kesto_add_bias(const CMat& in, const CVec& bias, const Mat& out);
void kesto_mul_vec(const CMat& in, const CVec& v, const Mat& out);
void kesto_sub_prior(const CMat& in, const CVec& prior, const Mat& out);
void kesto_add_vec_col(const CMat& in, const CVec& v, const Mat& out);
void kesto_mul_vec_col(const CMat& in, const CVec& v, const Mat& out);
void kesto_div_vec_col(const CMat& in, const CVec& v, const Mat& out);
void kesto_scale(const CMat& in, const Mat& out, float s);
// out[r][c] = in[r][c] + bias[r]: one bias per channel row of an image.
void kesto_add_channel_bias(const CMat& in, const CVec& bias, const Mat& out);
void kesto_add_channel_bias(const Array<2, const complex64>& in,
                            const Array<1, const complex64>& bias, const Array<2, complex64>& out);
void kesto_limit(const CMat& in, const Mat& out, float lower, float upper);
// Part of the kernel interface with no effect; nothing calls it.
void kesto_row_mul(const CMat& in, const CVec& v, const Mat& out);

void kesto_reduce_sum_row(const CMat& in, const Vec& out);
void kesto_reduce_sum_col(const CMat& in, const Vec& out);
float kesto_norm2(const CMat& in);
void kesto_argmax(const CMat& in, int32_t axis, const Vec& out);
void kesto_triangle_matrix_mask(bool upper, int32_t k, const Array<2, bool>& mask);

}  // namespace zur_eredi::mobile
