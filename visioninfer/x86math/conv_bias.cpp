/*
 * Adds one bias value per channel to contiguous blocks of size elements and passes each sum
 * through an activation. The three public functions share one loop template and differ in the
 * lambda they hand it, so a change to the loop affects them all.
 */
#include "visioninfer/x86math/conv_bias.h"

#include <cstdint>

namespace varsok::lite::x86::math {

namespace {

template <typename G>
void BiasAdd(const float* input, const float* bias, float* output, int num, int channels, int size,
             G g) {
  if (num <= 0 || channels <= 0) return;
  for (int n = 0; n < num; ++n) {
    for (int c = 0; c < channels; ++c) {
      // Widened before multiplying, so large blobs do not overflow int. With 3 channels and size
      // 4, n = 1, c = 2 starts at 20.
      const int64_t base = (static_cast<int64_t>(n) * channels + c) * size;
      // The bias read once per block: the output may alias it as far as the
      // compiler knows, which would reload it for every element.
      const float b = bias[c];
      const float* in = input + base;
      float* out = output + base;
      for (int s = 0; s < size; ++s) out[s] = g(in[s] + b);
    }
  }
}

}  // namespace

void bias_add_broadcast(const float* input, const float* bias, float* output, int num, int channels,
                        int size) {
  BiasAdd(input, bias, output, num, channels, size, [](float v) { return v; });
}

void bias_add_relu_broadcast(const float* input, const float* bias, float* output, int num,
                             int channels, int size) {
  BiasAdd(input, bias, output, num, channels, size, [](float v) { return v > 0 ? v : 0.0f; });
}

void bias_add_relu6_broadcast(const float* input, const float* bias, float* output, int num,
                              int channels, int size) {
  BiasAdd(input, bias, output, num, channels, size, [](float v) {
    // The lower bound comes first so that a NaN becomes 0; compared with 6 first, it would become
    // 6.
    const float t = v > 0 ? v : 0.0f;
    return t < 6.0f ? t : 6.0f;
  });
}

}  // namespace varsok::lite::x86::math
