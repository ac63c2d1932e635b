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

}  // namespace zur_eredi::mobile
