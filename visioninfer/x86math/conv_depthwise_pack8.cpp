/*
 * Computes depthwise convolutions on vectors of 8 channels, with a tiled path for 3×3 filters at
 * stride 1 or 2 and a plain loop for other filters at unit steps. Each entry point has
 * CheckBlockedConv validate the tensors and collect sizes and pointers, checks the activation, and
 * returns early when there is no output vector. The 3×3 entries then hand one image and block at a
 * time to Plane3x3, which cuts every output row into tiles for Tile3x3.
 */
#include "visioninfer/x86math/conv_depthwise_pack8.h"

#include <immintrin.h>

#include <vector>

#include "visioninfer/x86math/conv_utils.h"

namespace varsok::lite::x86::math {

namespace {

constexpr int kLanes = 8;

// A missing bias becomes a zero vector, so the loops need no separate path for it. Block b takes
// the floats from b·8 to b·8 + 7.
__m256 BiasOf(const BlockedConv& c, int64_t b) {
  return c.bias == nullptr ? _mm256_setzero_ps() : _mm256_loadu_ps(c.bias + b * kLanes);
}

// T neighbouring output columns of one row of a 3×3 convolution with column
// step S: rows r0..r2 point at the first input column of the tile. Every
// column sums bias + row 0 (c, c+1, c+2) + row 1 + row 2 in that order, so a
// column's value does not depend on the tile it falls in; each input vector
// is loaded once for the tile.
template <int T, int S>
void Tile3x3(const float* r0, const float* r1, const float* r2, const __m256 w[9], __m256 bias,
             bool has_act, ActivationType act_type, float* out) {
  // Input columns under the tile: the last window starts (T - 1)·S columns in and is 3 wide. T = 4
  // with S = 2 gives 9 columns, the last output column using x[6] to x[8]; T = 8 with S = 1 gives
  // 10. Loading more would read beyond what the window check in CheckBlockedConv covers.
  constexpr int kIn = (T - 1) * S + 3;
  __m256 acc[T];
  for (int t = 0; t < T; ++t) acc[t] = bias;
  const float* rows[3] = {r0, r1, r2};
  for (int r = 0; r < 3; ++r) {
    __m256 x[kIn];
    for (int i = 0; i < kIn; ++i) x[i] = _mm256_loadu_ps(rows[r] + i * kLanes);
    for (int t = 0; t < T; ++t) {
      acc[t] = _mm256_fmadd_ps(x[t * S], w[r * 3], acc[t]);
      acc[t] = _mm256_fmadd_ps(x[t * S + 1], w[r * 3 + 1], acc[t]);
      acc[t] = _mm256_fmadd_ps(x[t * S + 2], w[r * 3 + 2], acc[t]);
    }
  }
  for (int t = 0; t < T; ++t) {
    if (has_act) acc[t] = activation8_m256(acc[t], act_type);
    _mm256_storeu_ps(out + t * kLanes, acc[t]);
  }
}

// One plane of a 3×3 convolution with stride S; tiles of 8 (stride 1 only),
// 4, 2, then single columns.
template <int S>
void Plane3x3(const BlockedConv& c, int64_t n, int64_t b, bool has_act, ActivationType act_type) {
  const float* in = c.input + (n * c.blocks + b) * c.hpad * c.wpad * kLanes;
  float* out = c.output + (n * c.blocks + b) * c.ho * c.wo * kLanes;
  __m256 w[9];
  for (int t = 0; t < 9; ++t) {
    // filter_step separates the filters of neighbouring blocks, while the nine taps are the first
    // nine vectors of the block's filter. For a 3×3 filter the step is 9, so block 2 starts at
    // vector 18.
    w[t] = _mm256_loadu_ps(c.filter + (b * c.filter_step + t) * kLanes);
  }
  const __m256 bias = BiasOf(c, b);
  for (int64_t oh = 0; oh < c.ho; ++oh) {
    const float* r0 = in + oh * S * c.wpad * kLanes;
    const float* r1 = r0 + c.wpad * kLanes;
    const float* r2 = r1 + c.wpad * kLanes;
    int64_t ow = 0;
    // The tile size travels as a type so that it can be a template argument. Each call moves out
    // and ow on together; out is not reset between rows, as the tiles of a row fill exactly wo
    // vectors.
    auto step = [&](auto tile) {
      constexpr int T = decltype(tile)::value;
      const int64_t at = ow * S * kLanes;
      Tile3x3<T, S>(r0 + at, r1 + at, r2 + at, w, bias, has_act, act_type, out);
      out += T * kLanes;
      ow += T;
    };
    // Each loop leaves fewer columns than its tile size, so the row is covered once and no tile
    // passes its end. 15 columns become 8, 4, 2 and 1 at stride 1, and 4, 4, 4, 2 and 1 at stride
    // 2.
    if constexpr (S == 1) {
      while (c.wo - ow >= 8) step(std::integral_constant<int, 8>{});
    }
    while (c.wo - ow >= 4) step(std::integral_constant<int, 4>{});
    while (c.wo - ow >= 2) step(std::integral_constant<int, 2>{});
    while (c.wo - ow >= 1) step(std::integral_constant<int, 1>{});
  }
}

}  // namespace

void conv_depthwise_3x3s1_m256(const TensorLite* input, TensorLite* output,
                               const TensorLite* filter, const TensorLite* bias, bool has_act,
                               ActivationType act_type) {
  const BlockedConv c = CheckBlockedConv(input, output, filter, bias, kLanes, 1, 1, 1, 1, 3);
  CheckDepthwiseActivation(c, has_act, act_type);
  if (c.empty()) return;
  // k numbers the planes through all images: with 3 blocks per image, k = 5 is block 2 of image 1.
  for (int64_t k = 0; k < c.n * c.blocks; ++k) {
    Plane3x3<1>(c, k / c.blocks, k % c.blocks, has_act, act_type);
  }
}

void conv_depthwise_3x3s2_m256(const TensorLite* input, TensorLite* output,
                               const TensorLite* filter, const TensorLite* bias, bool has_act,
                               ActivationType act_type) {
  const BlockedConv c = CheckBlockedConv(input, output, filter, bias, kLanes, 2, 2, 1, 1, 3);
  CheckDepthwiseActivation(c, has_act, act_type);
  if (c.empty()) return;
  for (int64_t n = 0; n < c.n; ++n) {
    for (int64_t b = 0; b < c.blocks; ++b) Plane3x3<2>(c, n, b, has_act, act_type);
  }
}

// Works on one output vector at a time through a table of tap offsets. It sums in the same order
// and with the same fused steps as Tile3x3, so a 3×3 filter at stride 1 gets the same sums from
// either path.
void conv_depthwise_m256(const TensorLite* input, TensorLite* output, const TensorLite* filter,
                         const TensorLite* bias, bool has_act, ActivationType act_type) {
  const BlockedConv c = CheckBlockedConv(input, output, filter, bias, kLanes, 1, 1, 1, 1);
  CheckDepthwiseActivation(c, has_act, act_type);
  if (c.empty()) return;
  const int64_t taps = c.filter_step;
  std::vector<int64_t> offset(static_cast<size_t>(taps));
  for (int64_t i = 0; i < c.kh; ++i) {
    for (int64_t j = 0; j < c.kw; ++j) offset[i * c.kw + j] = (i * c.wpad + j) * kLanes;
  }
  float* out = c.output;
  for (int64_t n = 0; n < c.n; ++n) {
    for (int64_t b = 0; b < c.blocks; ++b) {
      // Offsets, not pointers: without a tap the input is not looked at.
      const int64_t plane = (n * c.blocks + b) * c.hpad * c.wpad * kLanes;
      const float* w = c.filter + b * taps * kLanes;
      const __m256 bias_v = BiasOf(c, b);
      for (int64_t oh = 0; oh < c.ho; ++oh) {
        for (int64_t ow = 0; ow < c.wo; ++ow) {
          const int64_t window = plane + (oh * c.wpad + ow) * kLanes;
          __m256 acc = bias_v;
          for (int64_t t = 0; t < taps; ++t) {
            acc = _mm256_fmadd_ps(_mm256_loadu_ps(c.input + window + offset[t]),
                                  _mm256_loadu_ps(w + t * kLanes), acc);
          }
          if (has_act) acc = activation8_m256(acc, act_type);
          _mm256_storeu_ps(out, acc);
          out += kLanes;
        }
      }
    }
  }
}

}  // namespace varsok::lite::x86::math
