// Factories of the complex-valued layers of multi-microphone models
// ("complex_abs", "complex_full", "complex_linear", "complex_image_conv")
// and of the direction-of-arrival features ("add_doa_feat",
// "apply_doa_feat"). A complex element is a float real part followed by a
// float imaginary part. Each class lives in its own source.
#pragma once

#include <cstdint>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_complex_abs_op(const OperatorConfig& config);
Operator* create_complex_full_op(const OperatorConfig& config);
Operator* create_complex_linear_op(const OperatorConfig& config);
Operator* create_complex_image_conv_op(const OperatorConfig& config);
Operator* create_add_doa_feat_op(const OperatorConfig& config);
Operator* create_apply_doa_feat_op(const OperatorConfig& config);

// The "dsp_mock" rounding of `count` complex values `stride` apart: m is the
// largest |re| or |im| among them (at least 1.1920929e-7) and each part v
// becomes trunc(v·levels / m)·(m / levels).
void kesto_dsp_mock_round(complex64* first, int64_t count, int64_t stride, float levels);

// y = x·W for M rows of n complex values against the planar, transposed
// weights that tensor_complex_optimize leaves (COMPLEX64, or COMPLEX_INT8
// with each row of x quantised to 8 bits first): one real GEMM over the
// stacked real and imaginary planes, with ws as its scratch. False when ws
// cannot grow. An 8-bit integer sum returns to float times the row factor
// and then the column scale (`row_then_column`), or times their product,
// formed first (`joint`).
enum class Int8Rescale { row_then_column, joint };
bool kesto_complex_product(Buffer* ws, const complex64* x, int64_t M, int64_t n, const Tensor* w,
                           complex64* y, Int8Rescale rescale = Int8Rescale::row_then_column);

}  // namespace zur_eredi::mobile
