// Factories of the sequence normalisations ("batch_norm", "layer_norm") and
// the folded batch-norm kernel; each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_batch_norm_op(const OperatorConfig& config);
Operator* create_layer_norm_op(const OperatorConfig& config);

// y[r][j] = x[r][j]·gamma[j] + beta[j] over y's rows and columns, the product
// rounded before the sum; x and y keep their own row strides.
void kesto_batch_norm(const Array<2, const float>& x, const Array<1, const float>& gamma,
                      const Array<1, const float>& beta, const Array<2, float>& y);

// One row of F values to zero mean and unit population variance, divided
// by sqrt(variance + epsilon), then y[j] = that·scale[j] + shift[j]; y may
// be x.
void layer_norm_row(const float* x, float* y, int32_t F, float epsilon, const float* scale,
                    const float* shift);

}  // namespace zur_eredi::mobile
