#pragma once
// The depthwise convolution over 4-lane channel blocks (see conv_utils.h),
// for any filter, strides and dilations. Each step is a separate multiply
// and add, so every product is rounded before it is summed.

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

void conv_depthwise_m128(const TensorLite* input, TensorLite* output, const TensorLite* filter,
                         const TensorLite* bias, int stride_h, int stride_w, int dilation_h,
                         int dilation_w, bool has_act, ActivationType act_type);

}  // namespace varsok::lite::x86::math
