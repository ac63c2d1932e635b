// Activations under the common element-wise contract: the output view fixes
// rows and columns, inputs are read at their own leading dimension, the
// output may be the input view, and the first 4*floor(C/4) columns of a row
// take the four-wide approximations while the rest use the C library.
#pragma once

#include <cstdint>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile {

enum class KestoActivationType : int32_t {
  NO_ACTIVATION_TYPE = 0,
  SIGMOID = 1,
  TANH = 2,
  RELU = 3,
  RELU6 = 4,
  SOFTSIGN = 5,
  SOFTMAX = 6,
};

// Kinds outside 1..6 leave the output as it was.
void kesto_activation_fwd(KestoActivationType kind, const Array<2, const float>& input,
                          const Array<2, float>& output);
void kesto_softmax(const Array<2, const float>& input, const Array<2, float>& output);

}  // namespace zur_eredi::mobile

namespace zur_eredi::xblas {

void xblas_sigmoid(int32_t rows, int32_t cols, const float* input, int32_t ldi, float* output,
                   int32_t ldo);
// Zero mean and unit variance in place; no gain, bias or clamp.
void xblas_layer_norm_gate(float* data, int32_t n, float epsilon);

}  // namespace zur_eredi::xblas
