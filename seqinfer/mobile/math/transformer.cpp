/*
 * Ranks scores, runs attention head by head, and enlarges state tensors while keeping what they
 * hold. Both attention routines scale the query in place, clear the output columns that belong to
 * no head, then cut strided views for each head and chain three steps: product with the keys,
 * softmax, product with the values. The score matrix passes between those steps, so their order is
 * fixed. The three resize functions share one helper that saves, reallocates and clears, and
 * differ in their shape checks and in where they put the old values back.
 */
#include "seqinfer/mobile/math/transformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

void kesto_top_k(const float* values, int32_t n, int32_t k, int32_t* indices, float* top) {
  // Indices are sorted instead of values, so the input stays untouched. For values 2, NaN, 5, 5
  // and k = 3 the indices come out as 3, 2, 0.
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // A strict order even with NaN: numbers by value, NaN below them, ties by
  // the larger index.
  const auto before = [values](int32_t a, int32_t b) {
    const float x = values[a], y = values[b];
    const bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx != ny) return ny;
    if (!nx && x != y) return x > y;
    // Equal numbers and pairs of NaN both end here. Distinct indices never compare as equivalent,
    // so the result does not depend on how the sort treats ties.
    return a > b;
  };
  // Keeps the middle iterator inside the vector. A k above n fills just the first n entries of
  // both outputs, and a negative one writes nothing.
  k = std::clamp(k, 0, n);
  std::partial_sort(order.begin(), order.begin() + k, order.end(), before);
  for (int32_t i = 0; i < k; ++i) {
    indices[i] = order[i];
    top[i] = values[order[i]];
  }
}

void kesto_zero_uncovered_heads(const Array<2, float>& out, int32_t heads, int32_t width) {
  if (heads <= 0) return;
  // Integer division drops the remainder: width 10 with 4 heads gives 2 columns each, 8 covered,
  // so columns 8 and 9 are cleared.
  const int64_t covered = int64_t{heads} * (width / heads);
  const int64_t end = std::min<int64_t>(width, out.cols());
  if (out.rows() > 0 && covered < end)
    kesto_zero(make_matrix(out.data() + covered, static_cast<int32_t>(out.rows()),
                           static_cast<int32_t>(end - covered), out.ld()));
}

void kesto_multihead_attention_func(const Array<2, float>& q, const Array<2, const float>& k,
                                    const Array<2, const float>& v, const Array<2, float>& scores,
                                    const Array<2, float>* value_tmp, int32_t H, int32_t M,
                                    int32_t B, const Array<2, float>& out) {
  const int32_t d = H / M;
  const int32_t m = q.rows() / B;
  // Scaling q before the product equals scaling the scores after it. The caller's q stays changed,
  // so passing the same q again would scale it twice.
  kesto_scale(q, q, 1.0f / std::sqrt(static_cast<float>(d)));
  kesto_zero_uncovered_heads(out, M, H);
  for (int32_t b = 0; b < B; ++b)
    for (int32_t h = 0; h < M; ++h) {
      const int64_t c = int64_t{h} * d;
      const Array<2, const float> qbh = make_matrix<const float>(q.row(b * m) + c, m, d, q.ld());
      const Array<2, float> obh = make_matrix(out.row(b * m) + c, m, d, out.ld());
      // Whether the pointer is set picks the branch; the array behind it is not read.
      if (value_tmp) {
        const int32_t n = k.rows() / B;
        const Array<2, const float> kbh = make_matrix(k.row(b * n) + c, n, d, k.ld());
        const Array<2, const float> vbh = make_matrix(v.row(b * n) + c, n, d, v.ld());
        // Each beam and head reuses the same corner of scores, so what remains afterwards are the
        // weights of the last head of the last beam.
        const Array<2, float> s = make_matrix(scores.data(), m, n, scores.ld());
        kesto_gemm(qbh, false, kbh, true, s, 1.0f, 0.0f, nullptr);
        kesto_softmax(s, s);
        kesto_gemm(s, false, vbh, false, obh, 1.0f, 0.0f, nullptr);
      } else {
        const int32_t T = k.rows();
        const Array<2, const float> kh = make_matrix(k.data() + c, T, d, k.ld());
        // Values are stored transposed here, so a head's share is d consecutive rows instead of d
        // columns, and the last product transposes them back.
        const Array<2, const float> vh = make_matrix(v.row(static_cast<int32_t>(c)), d, T, v.ld());
        // Here every beam and head has a block of its own, so all weights survive the call. With T
        // = 5, head 2 starts at column 10.
        const Array<2, float> s =
            make_matrix(scores.row(b * m) + int64_t{h} * T, m, T, scores.ld());
        kesto_gemm(qbh, false, kh, true, s, 1.0f, 0.0f, nullptr);
        kesto_softmax(s, s);
        kesto_gemm(s, false, vh, true, obh, 1.0f, 0.0f, nullptr);
      }
    }
}

template <bool Scale, bool Mask>
void kesto_multihead_attention(const Array<2, float>& query, const Array<2, const float>& key,
                               const Array<2, const float>& value_t, const Array<2, float>& scores,
                               int H, const Array<2, float>& output, int query_offset,
                               int look_ahead) {
  const int32_t dh = query.cols() / H;
  const auto Tq = static_cast<int32_t>(scores.rows());
  const int32_t Tk = scores.cols();
  if constexpr (Scale) {
    if (query.rows() > 0 && query.cols() > 0)
      kesto_scale(query, query, 1.0f / std::sqrt(static_cast<float>(dh)));
  }
  if (Tq > 0)
    kesto_zero_uncovered_heads(make_matrix(output.data(), Tq, output.cols(), output.ld()), H,
                               query.cols());
  // With more heads than query columns dh is 0. No column is covered then, so the step above has
  // already cleared the output across the query's width.
  if (Tq <= 0 || dh <= 0) return;
  // Wrapping 32-bit sum: a first hidden column that comes out negative is a
  // huge unsigned one and hides nothing.
  const uint32_t m = static_cast<uint32_t>(query_offset) + static_cast<uint32_t>(look_ahead) + 1u;
  for (int32_t i = 0; i < H; ++i) {
    const int64_t c = int64_t{i} * dh;
    const Array<2, float> oh = make_matrix(output.data() + c, Tq, dh, output.ld());
    if (Tk <= 0) {
      // Nothing to attend to: the weighted sum over no keys.
      for (int32_t j = 0; j < Tq; ++j) std::fill(oh.row(j), oh.row(j) + dh, 0.0f);
      continue;
    }
    const Array<2, const float> qh = make_matrix<const float>(query.data() + c, Tq, dh, query.ld());
    const Array<2, const float> kh = make_matrix(key.data() + c, Tk, dh, key.ld());
    const Array<2, const float> vh = make_matrix(value_t.row(c), dh, Tk, value_t.ld());
    kesto_gemm(qh, false, kh, true, scores, 1.0f, 0.0f, nullptr);
    if constexpr (Mask) {
      // The product above overwrites scores for each head, so the mask must be laid again each
      // time, and before the softmax, which shares the weight among the visible keys.
      for (int32_t j = 0; j < Tq; ++j) {
        const uint32_t first = static_cast<uint32_t>(j) + m;
        // With offset 3 and look-ahead 1, m is 5: given 6 keys, row 0 hides key 5 and row 1 hides
        // none. The test also keeps the fill from starting past the row's end.
        if (first < static_cast<uint32_t>(Tk))
          std::fill(scores.row(j) + first, scores.row(j) + Tk,
                    std::numeric_limits<float>::lowest());
      }
    }
    kesto_softmax(scores, scores);
    kesto_gemm(scores, false, vh, true, oh, 1.0f, 0.0f, nullptr);
  }
}

// The template's body is in this source file, so other sources can link only to the combinations
// instantiated here.
template void kesto_multihead_attention<true, true>(const Array<2, float>&,
                                                    const Array<2, const float>&,
                                                    const Array<2, const float>&,
                                                    const Array<2, float>&, int,
                                                    const Array<2, float>&, int, int);
template void kesto_multihead_attention<true, false>(const Array<2, float>&,
                                                     const Array<2, const float>&,
                                                     const Array<2, const float>&,
                                                     const Array<2, float>&, int,
                                                     const Array<2, float>&, int, int);

namespace {

// Saves the state's floats in a buffer of the engine's own (its lack of
// memory reported, not thrown), gives the state the new shape and memory,
// and hands both to `place`, which puts the old contents where they belong.
template <class Place>
bool grow_state(Tensor* state, const Shape& shape, Place place) {
  // Copied because the state's shape is overwritten below, while the placing step still needs the
  // old layout.
  const Shape old = state->_shape;
  const int64_t old_size = old.count();
  // Growth is strict in element count: going from 2 x 3 to 3 x 2 is refused, as is an unchanged
  // shape.
  KESTO_CHECK_AS(shape.count() > old_size, "new_shape.size() > old_shape.size()", false);
  Buffer tmp_buffer(sizeof(float) * static_cast<uint64_t>(old_size));
  // An empty state has nothing to save.
  KESTO_CHECK_AS(old_size == 0 || tmp_buffer.ptr() != nullptr, "tmp_buffer.ptr() != nullptr",
                 false);
  if (old_size > 0) std::memcpy(tmp_buffer.ptr(), state->ptr(), sizeof(float) * old_size);
  state->_shape = shape;
  if (!state->_buffer->resize(sizeof(float) * static_cast<uint64_t>(shape.count()))) return false;
  state->_buffer->commit();
  KESTO_CHECK(state->ptr() != nullptr, false);
  float* data = state->data<float>();
  // Clears the whole new area first, so cells that the placing step does not reach read as zero.
  std::fill(data, data + shape.count(), 0.0f);
  place(static_cast<const float*>(tmp_buffer.ptr()), old, data);
  return true;
}

}  // namespace

bool kesto_resize_states_row(Tensor* state, const Shape& shape) {
  return grow_state(state, shape, [](const float* old, const Shape& s, float* to) {
    // One flat copy suffices because added rows follow the old ones. This relies on the caller
    // keeping the column count.
    std::memcpy(to, old, sizeof(float) * s.count());
  });
}

bool kesto_resize_states_col(Tensor* state, const Shape& shape) {
  KESTO_CHECK(state->_shape._ndim == 2 && shape._ndim == 2 &&
                  shape._dims[0] == state->_shape._dims[0] &&
                  shape._dims[1] >= state->_shape._dims[1],
              false);
  return grow_state(state, shape, [&shape](const float* old, const Shape& s, float* to) {
    // Growing 2 x 3 to 2 x 5 moves row 1 from element 3 to element 5 and leaves the last two
    // columns zero.
    const int64_t cols = s._dims[1];
    for (int64_t r = 0; r < s._dims[0]; ++r)
      std::memcpy(to + r * shape._dims[1], old + r * cols, sizeof(float) * cols);
  });
}

bool kesto_resize_states_skip(Tensor* state, const Shape& shape, int32_t groups, int32_t blocks) {
  const int64_t parts = int64_t{groups} * blocks;
  // The test for positive parts comes first, so the remainders are never taken by zero.
  KESTO_CHECK(parts > 0 && state->_shape._ndim == 2 && shape._ndim == 2 &&
                  shape._dims[1] == state->_shape._dims[1] && state->_shape._dims[0] % parts == 0 &&
                  shape._dims[0] % parts == 0 && shape._dims[0] >= state->_shape._dims[0],
              false);
  return grow_state(state, shape, [&](const float* old, const Shape& s, float* to) {
    const int64_t width = s._dims[1];
    // With 2 groups of 2 blocks, growing 8 rows to 12 makes each block 3 rows instead of 2: block
    // 1 moves from row 2 to row 3, and each block's third row stays zero.
    const int64_t old_height = s._dims[0] / parts, new_height = shape._dims[0] / parts;
    for (int64_t p = 0; p < parts; ++p)
      std::memcpy(to + p * new_height * width, old + p * old_height * width,
                  sizeof(float) * old_height * width);
  });
}

}  // namespace zur_eredi::mobile
