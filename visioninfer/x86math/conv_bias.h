#pragma once
// The bias step after a convolution's matrix product, per channel over
// blocks [num][channels][size], with an optional relu or relu clipped at 6.

namespace varsok::lite::x86::math {

// output[(n·channels + c)·size + s] = g(input[...] + bias[c]), g the
// identity, relu, or relu clipped at 6; a NaN sum gives 0 in the clipped
// forms. Input and output may be one array.
void bias_add_broadcast(const float* input, const float* bias, float* output, int num, int channels,
                        int size);
void bias_add_relu_broadcast(const float* input, const float* bias, float* output, int num,
                             int channels, int size);
void bias_add_relu6_broadcast(const float* input, const float* bias, float* output, int num,
                              int channels, int size);

}  // namespace varsok::lite::x86::math
