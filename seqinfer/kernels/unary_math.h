// Element-wise functions of one float matrix besides the activation kinds:
// exponential, logarithm, softplus, the GELU forms, ELU, SELU, leaky ReLU,
// sine, cosine, gsu and mish, under the common element-wise contract.
#pragma once

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

void kesto_softsign(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_exp(const Array<2, const float>& in, const Array<2, float>& out);
// log(0) is -inf and a negative input NaN, in every column.
void kesto_log(const Array<2, const float>& in, const Array<2, float>& out);
// Equals x once x > 20, where log(1 + e^x) rounds to x anyway.
void kesto_softplus(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_gelu(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_gelu_accurate(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_elu(const Array<2, const float>& in, const Array<2, float>& out, float alpha);
void kesto_selu(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_leaky_relu(const Array<2, const float>& in, const Array<2, float>& out, float slope);
void kesto_sin(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_cos(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_gsu(const Array<2, const float>& in, const Array<2, float>& out);
void kesto_mish(const Array<2, const float>& in, const Array<2, float>& out);

}  // namespace zur_eredi::mobile
