#pragma once
// Channel-blocked tensors for the depthwise convolution: an NCHW tensor of
// C = B·L channels as {N, B, H, W, L}, the L floats of one position forming
// one vector (L = 8 in 256-bit vectors, L = 4 in 128-bit vectors); a
// depthwise filter {C, 1, kh, kw} as {1, B, kh, kw, L}. Paddings are
// {top, bottom, left, right}. Built with AVX2 and FMA: callers must run on
// a processor that has them.

#include <immintrin.h>

#include <vector>

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// Blocks an NCHW tensor (or, with is_filter, a depthwise filter) into
// `channel_num` blocks of 8 (4) lanes; the channel count must divide by the
// lane count. The source is read as channel_num·lanes planes per image.
void pack8_m256(const TensorLite* input, TensorLite* output, int channel_num, bool is_filter);
void pack4_m128(const TensorLite* input, TensorLite* output, int channel_num, bool is_filter);

// A blocked tensor back into NCHW {N, B·L, H, W}.
void unpack8_m256(const TensorLite* input, TensorLite* output);
void unpack4_m128(const TensorLite* input, TensorLite* output);

// A zero border around a blocked (padding1_float: NCHW) tensor. With all
// paddings 0 the output shares the input's buffer instead of a copy.
void padding8_m256(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings);
void padding4_m128(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings);
void padding1_float(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings);

// Blocking into 8 lanes and the zero border in one pass; always writes the
// output, also without padding.
void pack_padding8_m256(const TensorLite* input, TensorLite* output, int channel_num,
                        const std::vector<int>& paddings);

// Relu (kRelu) or relu clipped at 6 (kRelu6), lane by lane; any other type
// fails the check.
__m256 activation8_m256(__m256 input, ActivationType act_type);
__m128 activation4_m128(__m128 input, ActivationType act_type);
float activation1_float(float input, ActivationType act_type);

// Sizes and data of one blocked depthwise convolution, checked only for what
// the routines address: the three tensors have 5 dimensions; the input, the
// filter, the bias and the output hold the lane vectors read or written;
// every window of the output lies inside the padded input for the given
// steps (not negative). `window` is 0 for a window of the filter's kh×kw,
// or the side of a fixed square window, whose taps are the first of each
// block's filter: the filter's kh·kw is then only the distance between the
// blocks' filters. The output's floats come from its mutable_data.
struct BlockedConv {
  int64_t n, blocks, hpad, wpad, kh, kw, ho, wo;
  int64_t filter_step;  // lane vectors from one block's filter to the next
  const float* input;
  const float* filter;
  const float* bias;  // null without a bias
  float* output;

  // No output vector: nothing is read, and the data pointers may be null.
  bool empty() const { return n * blocks * ho * wo == 0; }
};
BlockedConv CheckBlockedConv(const TensorLite* input, TensorLite* output, const TensorLite* filter,
                             const TensorLite* bias, int lanes, int stride_h, int stride_w,
                             int dilation_h, int dilation_w, int window = 0);

// Fails the check unless a fused activation, when asked for, is one the
// routines above compute; asked once the convolution has an output vector,
// so an empty output computes nothing and fails nothing.
void CheckDepthwiseActivation(const BlockedConv& conv, bool has_act, ActivationType act_type);

}  // namespace varsok::lite::x86::math
