/*
 * Converts tensors between NCHW and channel-blocked layout, adds zero borders, applies the fused
 * activations and validates the arguments of the blocked convolutions. The public pack, unpack and
 * padding functions are thin fronts for shared bodies that take the lane count, and the packing
 * and unpacking bodies move data through small vector transposes. Each of these bodies checks that
 * the source holds the elements it will read before it resizes the output. CheckBlockedConv does
 * the matching work for the convolution routines: it gathers sizes and pointers into one
 * BlockedConv, whose pointers those routines then use without further bounds checks.
 */
#include "visioninfer/x86math/conv_utils.h"

#include <cstring>
#include <limits>

#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// 8 rows of 8 floats, row r at rows[r], transposed into out[0..7]: out[i]
// holds element i of every row.
inline void Transpose8(const __m256 rows[8], __m256 out[8]) {
  // Interleaves neighbouring rows inside each 128-bit half. With rows a and b, t0 holds a0 b0 a1
  // b1 | a4 b4 a5 b5 and t1 holds a2 b2 a3 b3 | a6 b6 a7 b7.
  const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]);
  const __m256 t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
  const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]);
  const __m256 t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
  const __m256 t4 = _mm256_unpacklo_ps(rows[4], rows[5]);
  const __m256 t5 = _mm256_unpackhi_ps(rows[4], rows[5]);
  const __m256 t6 = _mm256_unpacklo_ps(rows[6], rows[7]);
  const __m256 t7 = _mm256_unpackhi_ps(rows[6], rows[7]);
  // Joins the pairs of four rows: s0 holds element 0 of rows 0 to 3 in its low half and element 4
  // in its high half. s1, s2 and s3 do the same for elements 1 and 5, 2 and 6, 3 and 7; s4 to s7
  // cover rows 4 to 7.
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  // The steps above stay within 128-bit halves, so the halves are paired last: 0x20 joins the two
  // low halves, giving elements 0 to 3, and 0x31 the two high ones, giving elements 4 to 7.
  out[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  out[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  out[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  out[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  out[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  out[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  out[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  out[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// `lanes` channel rows of `count` floats (row l at rows + l·row_stride) into
// count lane vectors at out: whole tiles by transposes, the rest one by one.
template <int L>
void BlockRows(const float* rows, int64_t row_stride, int64_t count, float* out) {
  int64_t s = 0;
  if constexpr (L == 8) {
    // A tile is taken while 8 whole positions remain, so no load passes the end of a row. With
    // count = 13, one tile covers positions 0 to 7 and the scalar loop below does the other 5.
    for (; s + 8 <= count; s += 8) {
      __m256 in[8], t[8];
      for (int l = 0; l < 8; ++l) in[l] = _mm256_loadu_ps(rows + l * row_stride + s);
      Transpose8(in, t);
      for (int i = 0; i < 8; ++i) _mm256_storeu_ps(out + (s + i) * 8, t[i]);
    }
  } else {
    for (; s + 4 <= count; s += 4) {
      __m128 r0 = _mm_loadu_ps(rows + s), r1 = _mm_loadu_ps(rows + row_stride + s);
      __m128 r2 = _mm_loadu_ps(rows + 2 * row_stride + s);
      __m128 r3 = _mm_loadu_ps(rows + 3 * row_stride + s);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_storeu_ps(out + s * 4, r0);
      _mm_storeu_ps(out + (s + 1) * 4, r1);
      _mm_storeu_ps(out + (s + 2) * 4, r2);
      _mm_storeu_ps(out + (s + 3) * 4, r3);
    }
  }
  // Also does all the work for rows shorter than one tile, such as a 3-wide filter row packed by
  // itself.
  for (; s < count; ++s) {
    for (int l = 0; l < L; ++l) out[s * L + l] = rows[l * row_stride + s];
  }
}

// The inverse: count lane vectors into L channel rows.
template <int L>
void UnblockRows(const float* in, int64_t count, float* rows, int64_t row_stride) {
  int64_t s = 0;
  if constexpr (L == 8) {
    for (; s + 8 <= count; s += 8) {
      __m256 v[8], t[8];
      for (int i = 0; i < 8; ++i) v[i] = _mm256_loadu_ps(in + (s + i) * 8);
      // A transpose undoes itself, so the routine that blocks the rows also unblocks them: t[l] is
      // lane l of the 8 positions.
      Transpose8(v, t);
      for (int l = 0; l < 8; ++l) _mm256_storeu_ps(rows + l * row_stride + s, t[l]);
    }
  } else {
    for (; s + 4 <= count; s += 4) {
      __m128 r0 = _mm_loadu_ps(in + s * 4), r1 = _mm_loadu_ps(in + (s + 1) * 4);
      __m128 r2 = _mm_loadu_ps(in + (s + 2) * 4), r3 = _mm_loadu_ps(in + (s + 3) * 4);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_storeu_ps(rows + s, r0);
      _mm_storeu_ps(rows + row_stride + s, r1);
      _mm_storeu_ps(rows + 2 * row_stride + s, r2);
      _mm_storeu_ps(rows + 3 * row_stride + s, r3);
    }
  }
  for (; s < count; ++s) {
    for (int l = 0; l < L; ++l) rows[l * row_stride + s] = in[s * L + l];
  }
}

int64_t Dim(const TensorLite& t, int i) { return t.dims()[i]; }

// The product of extents, failing where it passes 64 bits.
int64_t Count(const std::vector<int64_t>& extents) { return DDimLite(extents).production(); }

// Whether the last of `outputs` (at least 1) windows of `taps` taps, placed
// `step` apart with taps `dilation` apart, ends inside `extent`.
bool LastWindowInside(int64_t outputs, int64_t step, int64_t taps, int64_t dilation,
                      int64_t extent) {
  // Computed in 128 bits because the product of an extent and a step can pass 64. Five outputs at
  // step 2 with 3 taps at dilation 1 end at index 4·2 + 2·1 = 10, so the extent must be at least
  // 11.
  const __int128 end = static_cast<__int128>(outputs - 1) * step +
                       static_cast<__int128>(taps - 1) * dilation;
  return end < extent;
}

// Shared body of pack8_m256 and pack4_m128. A depthwise filter keeps its channels in dimension 0,
// so it is read as a single image with that many channels and comes out with a leading extent of
// 1.
template <int L>
void Pack(const TensorLite* input, TensorLite* output, int channel_num, bool is_filter) {
  Check(input != nullptr && output != nullptr && input != output && input->dims().size() == 4);
  const int64_t n = is_filter ? 1 : Dim(*input, 0);
  const int64_t c = is_filter ? Dim(*input, 0) : Dim(*input, 1);
  const int64_t h = Dim(*input, 2), w = Dim(*input, 3);
  Check(c % L == 0);
  const int64_t plane = h * w;
  // The source is read as channel_num·L planes per image, whatever its
  // channel count: only more planes than it holds would read past it.
  Check(channel_num >= 0 && Count({n, channel_num, L, h, w}) <= input->numel());
  const float* src = ElementsHolding<float>(*input, Count({n, channel_num, L, h, w}));
  output->Resize({n, channel_num, h, w, L});
  float* dst = output->mutable_data<float>();
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t b = 0; b < channel_num; ++b) {
      // Blocks are numbered through all images, and block k starts at source plane k·L. With 2
      // blocks of 8 per image, block 1 of image 1 is number 3 and starts at plane 24.
      const int64_t block = i * channel_num + b;
      BlockRows<L>(src + block * L * plane, plane, plane, dst + block * plane * L);
    }
  }
}

// Lane l of block b becomes channel b·L + l of the same image. The output is resized here from the
// blocked extents, so any shape it had before is replaced.
template <int L>
void Unpack(const TensorLite* input, TensorLite* output) {
  Check(input != nullptr && output != nullptr && input != output && input->dims().size() == 5);
  const int64_t n = Dim(*input, 0), blocks = Dim(*input, 1), h = Dim(*input, 2),
                w = Dim(*input, 3);
  const int64_t plane = h * w;
  const int64_t count = Count({n, blocks, h, w, L});
  Check(count <= input->numel());
  const float* src = ElementsHolding<float>(*input, count);
  output->Resize({n, blocks * L, h, w});
  float* dst = output->mutable_data<float>();
  for (int64_t block = 0; block < n * blocks; ++block) {
    UnblockRows<L>(src + block * plane * L, plane, dst + block * L * plane, plane);
  }
}

// Besides giving the answer, this enforces the rule the padding code relies on: exactly four
// entries, none negative. A negative one would turn into a huge byte count in memset.
bool NoPadding(const std::vector<int>& paddings) {
  Check(paddings.size() == 4);
  for (int p : paddings) Check(p >= 0);
  return paddings[0] == 0 && paddings[1] == 0 && paddings[2] == 0 && paddings[3] == 0;
}

// Zero border around planes of `width`-float positions (`lanes` floats each):
// the common body of the three padding routines.
void PadPlanes(const float* src, int64_t planes, int64_t h, int64_t w, int64_t lanes,
               const std::vector<int>& p, float* dst) {
  // Padded width in positions, from p as {top, bottom, left, right}. With w = 5, left 1 and right
  // 2 it is 8, which makes 64 floats per row at 8 lanes.
  const int64_t wp = w + p[2] + p[3];
  const int64_t row = w * lanes;
  // A padded plane of no value has nothing to write, and its storage may be none at all.
  if ((h + p[0] + p[1]) * wp * lanes == 0) return;
  for (int64_t k = 0; k < planes; ++k) {
    // The source position is worked out from k, while dst just runs on. Each plane must therefore
    // write exactly (h + top + bottom)·wp·lanes floats, or every later plane would be shifted.
    const float* in = src + k * h * row;
    std::memset(dst, 0, sizeof(float) * p[0] * wp * lanes);
    dst += p[0] * wp * lanes;
    for (int64_t y = 0; y < h; ++y) {
      std::memset(dst, 0, sizeof(float) * p[2] * lanes);
      // An input of no column has no block: its rows copy nothing.
      if (row > 0) std::memcpy(dst + p[2] * lanes, in + y * row, sizeof(float) * row);
      std::memset(dst + p[2] * lanes + row, 0, sizeof(float) * p[3] * lanes);
      dst += wp * lanes;
    }
    std::memset(dst, 0, sizeof(float) * p[1] * wp * lanes);
    dst += p[1] * wp * lanes;
  }
}

// Shared body of the three padding functions. One lane stands for a plain NCHW tensor of 4
// dimensions, more lanes for a blocked tensor of 5.
void PadBlocked(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings,
                int lanes) {
  Check(input != nullptr && output != nullptr);
  if (NoPadding(paddings)) {
    output->ShareDataWith(*input);
    return;
  }
  // Checked after the shortcut, so padding a tensor onto itself passes with all paddings 0 and
  // fails otherwise: the Resize below would change the tensor still being read.
  Check(input != output);
  const bool blocked = lanes > 1;
  Check(input->dims().size() == (blocked ? 5u : 4u));
  const int64_t n = Dim(*input, 0), b = Dim(*input, 1), h = Dim(*input, 2), w = Dim(*input, 3);
  const int64_t count = Count({n, b, h, w, lanes});
  Check(count <= input->numel());
  const float* src = ElementsHolding<float>(*input, count);
  const int64_t hp = h + paddings[0] + paddings[1], wp = w + paddings[2] + paddings[3];
  if (blocked) {
    output->Resize({n, b, hp, wp, lanes});
  } else {
    output->Resize({n, b, hp, wp});
  }
  PadPlanes(src, n * b, h, w, lanes, paddings, output->mutable_data<float>());
}

}  // namespace

void pack8_m256(const TensorLite* input, TensorLite* output, int channel_num, bool is_filter) {
  Pack<8>(input, output, channel_num, is_filter);
}

void pack4_m128(const TensorLite* input, TensorLite* output, int channel_num, bool is_filter) {
  Pack<4>(input, output, channel_num, is_filter);
}

void unpack8_m256(const TensorLite* input, TensorLite* output) { Unpack<8>(input, output); }

void unpack4_m128(const TensorLite* input, TensorLite* output) { Unpack<4>(input, output); }

void padding8_m256(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings) {
  PadBlocked(input, output, paddings, 8);
}

void padding4_m128(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings) {
  PadBlocked(input, output, paddings, 4);
}

void padding1_float(const TensorLite* input, TensorLite* output, const std::vector<int>& paddings) {
  PadBlocked(input, output, paddings, 1);
}

// Gives the layout of pack8_m256 followed by padding8_m256 without a tensor in between: each block
// is written top border first, then its rows with their left and right borders, then the bottom
// border.
void pack_padding8_m256(const TensorLite* input, TensorLite* output, int channel_num,
                        const std::vector<int>& paddings) {
  Check(input != nullptr && output != nullptr && input != output && input->dims().size() == 4);
  const int64_t n = Dim(*input, 0), c = Dim(*input, 1), h = Dim(*input, 2), w = Dim(*input, 3);
  Check(c % 8 == 0);
  // Called for its checks alone. The result is dropped because this function writes its output
  // even when there is nothing to pad.
  NoPadding(paddings);
  const int64_t hp = h + paddings[0] + paddings[1], wp = w + paddings[2] + paddings[3];
  // Blocks are read from channel_num·8 planes per image.
  Check(channel_num >= 0 && Count({n, channel_num, 8, h, w}) <= input->numel());
  const float* src = ElementsHolding<float>(*input, Count({n, channel_num, 8, h, w}));
  output->Resize({n, channel_num, hp, wp, 8});
  float* dst = output->mutable_data<float>();
  // Border sizes in floats: 1 row on top of a padded width of 10 is 1·10·8 = 80.
  const int64_t top = paddings[0] * wp * 8, bottom = paddings[1] * wp * 8;
  for (int64_t block = 0; block < n * channel_num; ++block) {
    const float* plane = src + block * 8 * h * w;
    std::memset(dst, 0, sizeof(float) * top);
    dst += top;
    for (int64_t y = 0; y < h; ++y) {
      std::memset(dst, 0, sizeof(float) * paddings[2] * 8);
      // Blocks row y of 8 channels. The same row of the next channel lies a whole plane, h·w
      // floats, further on, while w positions are converted per call.
      BlockRows<8>(plane + y * w, h * w, w, dst + paddings[2] * 8);
      std::memset(dst + (paddings[2] + w) * 8, 0, sizeof(float) * paddings[3] * 8);
      dst += wp * 8;
    }
    std::memset(dst, 0, sizeof(float) * bottom);
    dst += bottom;
  }
}

// The order of the operands matters: max_ps returns its second operand when either is NaN, so a
// NaN input gives 0. With kRelu6, 7.5 becomes 6 and -2 becomes 0.
__m256 activation8_m256(__m256 input, ActivationType act_type) {
  const __m256 zero = _mm256_setzero_ps();
  if (act_type == ActivationType::kRelu) return _mm256_max_ps(input, zero);
  if (act_type == ActivationType::kRelu6) {
    return _mm256_min_ps(_mm256_max_ps(input, zero), _mm256_set1_ps(6.0f));
  }
  CheckFailed();
}

__m128 activation4_m128(__m128 input, ActivationType act_type) {
  const __m128 zero = _mm_setzero_ps();
  if (act_type == ActivationType::kRelu) return _mm_max_ps(input, zero);
  if (act_type == ActivationType::kRelu6) {
    return _mm_min_ps(_mm_max_ps(input, zero), _mm_set1_ps(6.0f));
  }
  CheckFailed();
}

float activation1_float(float input, ActivationType act_type) {
  // Written as the vector forms compute it, so a NaN gives the same result.
  const float relu = input > 0.0f ? input : 0.0f;
  if (act_type == ActivationType::kRelu) return relu;
  if (act_type == ActivationType::kRelu6) return relu < 6.0f ? relu : 6.0f;
  CheckFailed();
}

// Gathers what a blocked routine needs into one struct and fails where the routine would address
// memory outside a tensor. The routines index straight from the result, so a change to how they
// place windows or taps has to be matched here.
BlockedConv CheckBlockedConv(const TensorLite* input, TensorLite* output, const TensorLite* filter,
                             const TensorLite* bias, int lanes, int stride_h, int stride_w,
                             int dilation_h, int dilation_w, int window) {
  Check(input != nullptr && output != nullptr && filter != nullptr);
  Check(input->dims().size() == 5 && output->dims().size() == 5 && filter->dims().size() == 5);
  // Negative steps would place windows before the plane.
  Check(stride_h >= 0 && stride_w >= 0 && dilation_h >= 0 && dilation_w >= 0);
  // Value-initialised, so that the input, filter and bias pointers stay null when the branches
  // below do not set them.
  BlockedConv c{};
  c.n = Dim(*input, 0);
  c.blocks = Dim(*input, 1);
  c.hpad = Dim(*input, 2);
  c.wpad = Dim(*input, 3);
  c.kh = Dim(*filter, 2);
  c.kw = Dim(*filter, 3);
  c.ho = Dim(*output, 2);
  c.wo = Dim(*output, 3);
  // Negative extents would index before the tensors.
  Check(c.n >= 0 && c.blocks >= 0 && c.ho >= 0 && c.wo >= 0 && c.kh >= 0 && c.kw >= 0);
  c.filter_step = Count({c.kh, c.kw});
  // A fixed window replaces the filter's own extents in the bounds checks, but not in filter_step,
  // which still comes from kh·kw.
  const int64_t wh = window > 0 ? window : c.kh, ww = window > 0 ? window : c.kw;
  // The output is written for every image and block of the input; an
  // output of no vector reads nothing, and neither does a window of no tap.
  const int64_t written = Count({c.n, c.blocks, c.ho, c.wo, lanes});
  Check(written <= output->numel());
  if (written > 0) {
    if (wh > 0 && ww > 0) {
      // The last window must end inside the padded plane.
      Check(LastWindowInside(c.ho, stride_h, wh, dilation_h, c.hpad));
      Check(LastWindowInside(c.wo, stride_w, ww, dilation_w, c.wpad));
      // The whole padded input is required, not just the part under the windows, since planes are
      // found by their full hpad·wpad size.
      const int64_t planes = Count({c.n, c.blocks, c.hpad, c.wpad, lanes});
      Check(planes <= input->numel());
      c.input = ElementsHolding<float>(*input, planes);
    }
    // The last block's taps end wh·ww vectors after its filter starts.
    const int64_t taps = Count({c.blocks - 1, c.filter_step}) + wh * ww;
    // Two blocks of a 3×3 filter need 1·9 + 9 = 18 vectors, or 144 floats at 8 lanes. With window
    // 3 over a 5×5 filter, two blocks need 25 + 9 = 34 vectors.
    Check(Count({taps, lanes}) <= filter->numel());
    c.filter = ElementsHolding<float>(*filter, taps * lanes);
    // The bias holds one float per channel, which is blocks·lanes, and is read in its plain order
    // because lane l of block b is channel b·lanes + l.
    if (bias != nullptr) Check(bias->numel() >= c.blocks * lanes);
    c.bias = bias == nullptr ? nullptr : ElementsHolding<float>(*bias, c.blocks * lanes);
  }
  // Taken outside the branch, so an output without any vector goes through mutable_data as well.
  c.output = output->mutable_data<float>();
  return c;
}

void CheckDepthwiseActivation(const BlockedConv& conv, bool has_act, ActivationType act_type) {
  // Needs the BlockedConv from CheckBlockedConv, whose extents decide whether anything is
  // computed. Without has_act the activation type is ignored, whatever its value.
  if (conv.empty()) return;
  Check(!has_act || act_type == ActivationType::kRelu || act_type == ActivationType::kRelu6);
}

}  // namespace varsok::lite::x86::math
