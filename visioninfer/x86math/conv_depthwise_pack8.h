#pragma once
// Depthwise convolutions over 8-lane channel blocks (see conv_utils.h): the
// padded blocked input {N, B, Hpad, Wpad, 8}, the blocked filter
// {1, B, kh, kw, 8} and the bias (C floats, or null) give the blocked output
// {N, B, Ho, Wo, 8}, whose Ho and Wo the caller has set. Each output vector
// starts at the bias, takes the taps in row-major order by fused
// multiply-adds and, with has_act, goes through the activation.

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// 3×3 filter, stride 1.
void conv_depthwise_3x3s1_m256(const TensorLite* input, TensorLite* output,
                               const TensorLite* filter, const TensorLite* bias, bool has_act,
                               ActivationType act_type);
// 3×3 filter, stride 2.
void conv_depthwise_3x3s2_m256(const TensorLite* input, TensorLite* output,
                               const TensorLite* filter, const TensorLite* bias, bool has_act,
                               ActivationType act_type);
// Any kh×kw filter, stride 1 and dilation 1.
void conv_depthwise_m256(const TensorLite* input, TensorLite* output, const TensorLite* filter,
                         const TensorLite* bias, bool has_act, ActivationType act_type);

}  // namespace varsok::lite::x86::math
