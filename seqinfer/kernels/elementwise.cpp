/*
 * Applies four-lane SSE arithmetic to rows of float matrices, and adds sums, a norm, an argmax and
 * a triangular mask. The two-operand operators funnel through combine into zip_rows and differ
 * only in how the second operand is fetched: by cell, by column or by row. There the output's rows
 * and columns drive the walk, so the operands must be at least that large. The sums and argmax
 * take their extent from the input instead, and the output vector must have room for it.
 */
#include "seqinfer/kernels/elementwise.h"

#include <cmath>
#include <cstring>

#include "seqinfer/kernels/vec_math.h"

namespace zur_eredi::mobile {
namespace {

// Two-input form of the row walk: vf takes (a, b, j) four columns at a time.
template <typename VF, typename SF>
void zip_rows(const Mat& out, VF vf, SF sf) {
  const int64_t rows = out.rows();
  const int32_t cols = out.cols();
  if (rows <= 0 || cols <= 0) return;
  // Clearing the low two bits rounds down to a multiple of four: 10 columns give 8, so two vector
  // steps run and sf handles columns 8 and 9.
  const int32_t vcols = cols & ~3;
  for (int64_t i = 0; i < rows; ++i) {
    float* y = out.data() + i * out.ld();
    int32_t j = 0;
    // Four inputs are loaded before their four results are stored, so out may be the very matrix
    // an input views, as kesto_ff_hidden does when it adds a bias in place.
    for (; j < vcols; j += 4) _mm_storeu_ps(y + j, vf(i, j));
    for (; j < cols; ++j) y[j] = sf(i, j);
  }
}

// out(i, j) = op(in(i, j), second(i, j)); s4 gives four columns of the
// second operand, s1 one.
template <typename S4, typename S1, typename Op>
void combine(const CMat& in, const Mat& out, S4 s4, S1 s1, Op op) {
  zip_rows(
      out, [&](int64_t i, int32_t j) { return op(_mm_loadu_ps(in.row(i) + j), s4(i, j)); },
      [&](int64_t i, int32_t j) {
        // The tail runs the same vector op on lane 0, so one lambda serves both paths. The upper
        // lanes hold zeros, and whatever op makes of them (0/0 in a division) is dropped, since
        // only lane 0 is stored.
        float r;
        _mm_store_ss(&r, op(_mm_set_ss(in.row(i)[j]), _mm_set_ss(s1(i, j))));
        return r;
      });
}

// Each operand is addressed through its own row(), so the strides of a, b and out may differ.
template <typename Op>
void binary(const CMat& a, const CMat& b, const Mat& out, Op op) {
  combine(
      a, out, [&](int64_t i, int32_t j) { return _mm_loadu_ps(b.row(i) + j); },
      [&](int64_t i, int32_t j) { return b.row(i)[j]; }, op);
}

// v is indexed by column and reused for each row, so it needs out.cols() entries.
template <typename Op>
void with_row_vec(const CMat& in, const CVec& v, const Mat& out, Op op) {
  combine(
      in, out, [&](int64_t, int32_t j) { return _mm_loadu_ps(v.data() + j); },
      [&](int64_t, int32_t j) { return v.data()[j]; }, op);
}

// v is indexed by row and its entry is spread over four lanes, so it needs out.rows() entries.
template <typename Op>
void with_col_vec(const CMat& in, const CVec& v, const Mat& out, Op op) {
  combine(
      in, out, [&](int64_t i, int32_t) { return _mm_set1_ps(v.data()[i]); },
      [&](int64_t i, int32_t) { return v.data()[i]; }, op);
}

}  // namespace

void kesto_add(const CMat& a, const CMat& b, const Mat& out) {
  binary(a, b, out, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}
void kesto_mul(const CMat& a, const CMat& b, const Mat& out) {
  binary(a, b, out, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}
// A zero divisor is not caught: it yields an infinity, or a NaN for 0/0.
void kesto_div(const CMat& a, const CMat& b, const Mat& out) {
  binary(a, b, out, [](__m128 x, __m128 y) { return _mm_div_ps(x, y); });
}
void kesto_add_bias(const CMat& in, const CVec& bias, const Mat& out) {
  with_row_vec(in, bias, out, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}
void kesto_mul_vec(const CMat& in, const CVec& v, const Mat& out) {
  with_row_vec(in, v, out, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}
// Uses zip_rows directly because the logarithm has separate vector and scalar forms, while combine
// runs one op for both. In a tail column, an input of -1 with a prior of 0.5 gives -1 + 0.693 =
// -0.307.
void kesto_sub_prior(const CMat& in, const CVec& prior, const Mat& out) {
  zip_rows(
      out,
      [&](int64_t i, int32_t j) {
        return _mm_sub_ps(_mm_loadu_ps(in.row(i) + j), vec::log4(_mm_loadu_ps(prior.data() + j)));
      },
      [&](int64_t i, int32_t j) { return in.row(i)[j] - std::log(prior.data()[j]); });
}
void kesto_add_vec_col(const CMat& in, const CVec& v, const Mat& out) {
  with_col_vec(in, v, out, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}
// A channel is a row here, so this is the per-row vector addition under another name.
void kesto_add_channel_bias(const CMat& in, const CVec& bias, const Mat& out) {
  kesto_add_vec_col(in, bias, out);
}
// The SSE helpers handle floats only, so complex values take a plain loop. The bias is read once
// per output row, before the columns.
void kesto_add_channel_bias(const Array<2, const complex64>& in,
                            const Array<1, const complex64>& bias, const Array<2, complex64>& out) {
  const int64_t rows = out.rows();
  const int32_t cols = out.cols();
  for (int64_t r = 0; r < rows; ++r) {
    const complex64 b = bias.data()[r];
    const complex64* x = in.row(r);
    complex64* y = out.row(r);
    for (int32_t c = 0; c < cols; ++c) y[c] = x[c] + b;
  }
}
void kesto_mul_vec_col(const CMat& in, const CVec& v, const Mat& out) {
  with_col_vec(in, v, out, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}
void kesto_div_vec_col(const CMat& in, const CVec& v, const Mat& out) {
  with_col_vec(in, v, out, [](__m128 x, __m128 y) { return _mm_div_ps(x, y); });
}
void kesto_scale(const CMat& in, const Mat& out, float s) {
  const __m128 sv = _mm_set1_ps(s);
  vec::map_rows(
      in, out, [&](__m128 x) { return _mm_mul_ps(x, sv); }, [&](float x) { return x * s; });
}
// The upper bound is applied first, then the lower. With limits 0 and 6, 7.5 becomes 6, -2 becomes
// 0 and a NaN becomes 6. If lower exceeds upper, each cell ends as lower.
void kesto_limit(const CMat& in, const Mat& out, float lower, float upper) {
  const __m128 lo = _mm_set1_ps(lower), hi = _mm_set1_ps(upper);
  // minps/maxps return the second operand for NaN, as the scalar form below.
  vec::map_rows(
      in, out, [&](__m128 x) { return _mm_max_ps(_mm_min_ps(x, hi), lo); },
      [&](float x) {
        float m = x < upper ? x : upper;
        return m > lower ? m : lower;
      });
}
void kesto_row_mul(const CMat&, const CVec&, const Mat&) {}

// Collapses the rows to one total per column, added in row order: {1, 2} over {3, 4} gives {4, 6}.
// With no rows the totals are still written, as zeros.
void kesto_reduce_sum_row(const CMat& in, const Vec& out) {
  const int64_t rows = in.rows();
  const int32_t cols = in.cols();
  if (rows <= 0) {
    for (int32_t j = 0; j < cols; ++j) out.data()[j] = 0.0f;
    return;
  }
  for (int32_t j = 0; j < cols; ++j) {
    float s = 0.0f;
    for (int64_t i = 0; i < rows; ++i) s += in.row(i)[j];
    out.data()[j] = s;
  }
}

// Gives one total per row: {1, 2} over {3, 4} gives {3, 7}. A row without columns totals 0;
// without rows, out is left untouched.
void kesto_reduce_sum_col(const CMat& in, const Vec& out) {
  const int64_t rows = in.rows();
  const int32_t cols = in.cols();
  if (rows <= 0) return;
  for (int64_t i = 0; i < rows; ++i) {
    const float* x = in.row(i);
    float s = 0.0f;
    int32_t j = 0;
    if (cols >= 4) {
      // Two accumulators take alternate groups of four, so the additions do not run left to right
      // and the last bits can differ from a plain loop. For 14 columns, one step covers 0 to 7,
      // the single group below covers 8 to 11, and the tail adds 12 and 13.
      __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
      for (; j + 8 <= cols; j += 8) {
        a = _mm_add_ps(a, _mm_loadu_ps(x + j));
        b = _mm_add_ps(b, _mm_loadu_ps(x + j + 4));
      }
      if (j + 4 <= cols) {
        a = _mm_add_ps(a, _mm_loadu_ps(x + j));
        j += 4;
      }
      alignas(16) float l[4];
      _mm_store_ps(l, _mm_add_ps(a, b));
      s = (l[0] + l[1]) + (l[2] + l[3]);
    }
    for (; j < cols; ++j) s += x[j];
    out.data()[i] = s;
  }
}

// Squares are summed over the whole matrix in single precision: {3, 4} gives 5, while an element
// beyond about 1.8e19 overflows its square and makes the result infinite.
float kesto_norm2(const CMat& in) {
  const int64_t rows = in.rows();
  const int32_t cols = in.cols();
  if (rows == 0 || cols == 0) return 0.0f;
  float s = 0.0f;
  for (int64_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) s += in.row(i)[j] * in.row(i)[j];
  return std::sqrt(s);
}

// Axis 0 writes the best column of each row, axis 1 the best row of each column; another axis
// writes nothing. The strict comparison keeps the first of equal values, so {2, 5, 5} gives 1. A
// NaN in first place stays the winner, and a later NaN is never chosen. Indices are stored as
// floats, exact up to 2^24.
void kesto_argmax(const CMat& in, int32_t axis, const Vec& out) {
  const int64_t rows = in.rows();
  const int32_t cols = in.cols();
  if (axis == 0) {
    for (int64_t i = 0; i < rows; ++i) {
      int32_t best = 0;
      if (cols >= 2) {
        float v = in.row(i)[0];
        for (int32_t j = 1; j < cols; ++j)
          if (in.row(i)[j] > v) {
            v = in.row(i)[j];
            best = j;
          }
      }
      out.data()[i] = static_cast<float>(best);
    }
  } else if (axis == 1) {
    for (int32_t j = 0; j < cols; ++j) {
      int64_t best = 0;
      if (rows >= 2) {
        float v = in.row(0)[j];
        for (int64_t i = 1; i < rows; ++i)
          if (in.row(i)[j] > v) {
            v = in.row(i)[j];
            best = i;
          }
      }
      out.data()[j] = static_cast<float>(best);
    }
  }
}

void kesto_triangle_matrix_mask(bool upper, int32_t k, const Array<2, bool>& mask) {
  const int64_t rows = mask.rows();
  const int32_t cols = mask.cols();
  if (rows <= 0 || cols <= 0) return;
  // One call can clear the whole mask only when no gap lies between rows; otherwise each row is
  // cleared by itself, leaving the padding alone.
  if (mask.contiguous()) {
    std::memset(mask.data(), 0, rows * cols);
  } else {
    for (int64_t i = 0; i < rows; ++i) std::memset(mask.row(i), 0, cols);
  }
  const auto n = static_cast<int32_t>(rows);
  if (upper) {
    for (int32_t r = 0; r < n; ++r) {
      // The sum is widened to 64 bits so that a large k cannot overflow. For a 3 x 3 upper mask
      // with k = 1, row 0 sets columns 1 and 2, row 1 sets column 2, and row 2 stays false.
      const int64_t start = static_cast<int64_t>(r) + k;
      if (start < 0 || start >= n) continue;
      for (int64_t c = start; c < n && c < cols; ++c) mask.row(r)[c] = true;
    }
  } else {
    for (int32_t c = 0; c < n && c < cols; ++c) {
      const int64_t start = static_cast<int64_t>(c) + k;
      if (start < 0 || start >= n) continue;
      for (int64_t r = start; r < n; ++r) mask.row(r)[c] = true;
    }
  }
}

}  // namespace zur_eredi::mobile
