/*
 * Computes the 4-lane depthwise convolution one output vector at a time. The tensors are checked
 * first, then the distance of each tap from its window's start is tabulated once and reused at
 * every output position, so the inner loop has no stride or dilation arithmetic.
 */
#include "visioninfer/x86math/conv_depthwise_pack4.h"

#include <immintrin.h>

#include <vector>

#include "visioninfer/x86math/conv_utils.h"

namespace varsok::lite::x86::math {

void conv_depthwise_m128(const TensorLite* input, TensorLite* output, const TensorLite* filter,
                         const TensorLite* bias, int stride_h, int stride_w, int dilation_h,
                         int dilation_w, bool has_act, ActivationType act_type) {
  constexpr int kLanes = 4;
  const BlockedConv c = CheckBlockedConv(input, output, filter, bias, kLanes, stride_h, stride_w,
                                         dilation_h, dilation_w);
  CheckDepthwiseActivation(c, has_act, act_type);
  if (c.empty()) return;
  const int64_t taps = c.filter_step;
  std::vector<int64_t> offset(static_cast<size_t>(taps));
  for (int64_t i = 0; i < c.kh; ++i) {
    for (int64_t j = 0; j < c.kw; ++j) {
      // Distance in floats from the window's first position to tap (i, j): in a padded plane 10
      // wide with dilation 2 both ways, tap (1, 2) lies (1·2·10 + 2·2)·4 = 96 floats on.
      offset[i * c.kw + j] = (i * dilation_h * c.wpad + j * dilation_w) * kLanes;
    }
  }
  float* out = c.output;
  for (int64_t n = 0; n < c.n; ++n) {
    for (int64_t b = 0; b < c.blocks; ++b) {
      // Offsets, not pointers: without a tap the input is not looked at.
      const int64_t plane = (n * c.blocks + b) * c.hpad * c.wpad * kLanes;
      const float* w = c.filter + b * taps * kLanes;
      const __m128 bias_v =
          c.bias == nullptr ? _mm_setzero_ps() : _mm_loadu_ps(c.bias + b * kLanes);
      for (int64_t oh = 0; oh < c.ho; ++oh) {
        for (int64_t ow = 0; ow < c.wo; ++ow) {
          const int64_t window = plane + (oh * stride_h * c.wpad + ow * stride_w) * kLanes;
          __m128 acc = bias_v;
          // A filter of no tap skips this loop, leaving the bias, or 0 without one, as the sum.
          for (int64_t t = 0; t < taps; ++t) {
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(c.input + window + offset[t]),
                                             _mm_loadu_ps(w + t * kLanes)));
          }
          if (has_act) acc = activation4_m128(acc, act_type);
          _mm_storeu_ps(out, acc);
          out += kLanes;
        }
      }
    }
  }
}

}  // namespace varsok::lite::x86::math
