// Kernels the transformer-style decoders share: beam candidate selection,
// multi-head attention for one newest position per beam, and the growth of
// 2-D state tensors that keeps their contents.
#pragma once

#include <cstdint>

#include "seqinfer/core/array.h"
#include "seqinfer/core/tensor.h"

namespace zur_eredi::mobile {

// The k largest of values[0 .. n) in descending order with their indices;
// of equal values the larger index comes first, and NaN ranks below every
// number. k must not exceed n.
void kesto_top_k(const float* values, int32_t n, int32_t k, int32_t* indices, float* top);

// Heads of width / heads columns each that do not split the width leave
// its last columns to no head: their context is zero, not what the output
// held. Zeroes those columns of every row of `out`.
void kesto_zero_uncovered_heads(const Array<2, float>& out, int32_t heads, int32_t width);

// Scaled dot-product attention, heads of width H / M side by side. q's rows
// form B equal groups, one per beam; q is scaled in place by 1/sqrt(H/M).
// With `value_tmp` (self-attention) k and v are [B·n, H] views, beam b's
// queries attending to its own n rows, and scores is [rows of q / B, n].
// Without it (memory attention) k is [T, H] and v the transposed values
// [H, T], shared by all beams, and scores is [rows of q, M·T]. Output
// columns from M · (H / M) to H, which no head covers, are zero.
void kesto_multihead_attention_func(const Array<2, float>& q, const Array<2, const float>& k,
                                    const Array<2, const float>& v, const Array<2, float>& scores,
                                    const Array<2, float>* value_tmp, int32_t H, int32_t M,
                                    int32_t B, const Array<2, float>& out);

// Scaled dot-product attention over projected rows, heads of width
// D / H side by side (D = query columns). Tq and Tk come from scores
// [Tq, Tk]; `value_t` holds the values transposed, [D, >= Tk], the layout of
// the callers' value caches. With Scale the query is multiplied in place by
// 1/sqrt(D / H); with Mask query j sees keys 0 .. j + offset + look_ahead,
// the rest set to the lowest float (the first hidden column compared as an
// unsigned 32-bit number, so a negative one hides nothing). Output columns
// from H * (D / H) on, which no head covers, are zero; scores ends with the
// last head's weights.
template <bool Scale, bool Mask>
void kesto_multihead_attention(const Array<2, float>& query, const Array<2, const float>& key,
                               const Array<2, const float>& value_t, const Array<2, float>& scores,
                               int H, const Array<2, float>& output, int query_offset,
                               int look_ahead);

// Grow a FLOAT32 2-D state to `shape` (more elements than it holds) keeping
// its contents: the old rows first (row); each row's old values at the start
// of the row, the row count unchanged (col); or the old G x K sub-blocks of
// equal height each at the start of its new sub-block (skip). False after a
// report when the shape does not grow or memory is lacking.
bool kesto_resize_states_row(Tensor* state, const Shape& shape);
bool kesto_resize_states_col(Tensor* state, const Shape& shape);
bool kesto_resize_states_skip(Tensor* state, const Shape& shape, int32_t groups, int32_t blocks);

}  // namespace zur_eredi::mobile
