// Four-wide single-precision approximations shared by the kernels: the
// exponential E, the hyperbolic tangent T and the natural logarithm L. The
// scalar tail columns of every kernel use the C library instead.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

#include "seqinfer/core/array.h"

namespace zur_eredi::mobile::vec {

// Writes e^x as 2^n * e^r with n the integer nearest to x / ln 2, so the polynomial only has to
// cover a small r. For x = -1, n = -1 and r = -0.3069; e^r is about 0.7358, and halving it gives
// 0.3679.
inline __m128 exp4(__m128 x) {
  // The upper bound keeps n at 127 or less, the largest exponent of a finite float. At the lower
  // bound n is -127, which makes the exponent field and hence the result zero.
  x = _mm_min_ps(x, _mm_set1_ps(88.37626f));
  x = _mm_max_ps(x, _mm_set1_ps(-88.37626f));
  __m128 f = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.442695f)), _mm_set1_ps(0.5f));
  __m128 n = _mm_cvtepi32_ps(_mm_cvttps_epi32(f));
  // Truncation rounds negative values up, so 1 is taken off where that happened, turning it into a
  // floor: f = -0.94 truncates to 0 and is corrected to -1.
  n = _mm_sub_ps(n, _mm_and_ps(_mm_cmpgt_ps(n, f), _mm_set1_ps(1.0f)));
  // ln 2 is subtracted in two parts, a short one and a small correction, to keep the low bits of
  // r.
  __m128 r = _mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.6933594f)));
  r = _mm_sub_ps(r, _mm_mul_ps(n, _mm_set1_ps(-0.00021219444f)));
  __m128 p = _mm_set1_ps(0.00019875691f);
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.0013981999f));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.008333452f));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.041665796f));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.16666666f));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.5f));
  __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p, _mm_mul_ps(r, r)), r), _mm_set1_ps(1.0f));
  // Builds 2^n directly: n shifted into the exponent field and added to the bits of 1.0f.
  __m128i e = _mm_add_epi32(_mm_slli_epi32(_mm_cvttps_epi32(n), 23), _mm_set1_epi32(0x3f800000));
  return _mm_mul_ps(y, _mm_castsi128_ps(e));
}

// A quotient of an odd polynomial p and an even one q in x, which keeps the result odd. All of q's
// coefficients are positive, so the divisor cannot be zero.
inline __m128 tanh4(__m128 x) {
  // Beyond 9 in magnitude tanh is 1 to float precision, and the polynomials are kept from growing
  // outside their range.
  x = _mm_min_ps(x, _mm_set1_ps(9.0f));
  x = _mm_max_ps(x, _mm_set1_ps(-9.0f));
  const __m128 z = _mm_mul_ps(x, x);
  __m128 p = _mm_set1_ps(-2.7607684e-16f);
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(2.000188e-13f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-8.604672e-11f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(5.1222973e-8f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.48572235e-5f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(0.00063726195f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(0.0048935246f));
  p = _mm_mul_ps(p, x);
  __m128 q = _mm_set1_ps(1.1982584e-6f);
  q = _mm_add_ps(_mm_mul_ps(q, z), _mm_set1_ps(0.00011853471f));
  q = _mm_add_ps(_mm_mul_ps(q, z), _mm_set1_ps(0.0022684347f));
  q = _mm_add_ps(_mm_mul_ps(q, z), _mm_set1_ps(0.004893525f));
  return _mm_div_ps(p, q);
}

// Zero (either sign), negative and NaN inputs give NaN; the scalar columns
// that use the library's logf give -inf for zero instead.
inline __m128 log4(__m128 x) {
  const __m128 invalid = _mm_or_ps(_mm_cmple_ps(x, _mm_setzero_ps()), _mm_cmpunord_ps(x, x));
  // Raises subnormal inputs to the smallest normal float, because the exponent extraction below
  // relies on a normalised mantissa.
  x = _mm_max_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00800000)));
  __m128i bits = _mm_castps_si128(x);
  __m128 k = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
  // The mantissa is rebuilt in [0.5, 1) rather than [1, 2), so the exponent goes up by one to
  // match.
  k = _mm_add_ps(k, _mm_set1_ps(1.0f));
  bits = _mm_and_si128(bits, _mm_set1_epi32(static_cast<int32_t>(0x807fffff)));
  bits = _mm_or_si128(bits, _mm_set1_epi32(0x3f000000));
  __m128 m = _mm_castsi128_ps(bits);
  // A mantissa below √½ is doubled and k lowered, which keeps r near zero. For x = 8, k = 4 and m
  // = 0.5 become k = 3 and r = 0, leaving 3 * ln 2 = 2.0794.
  const __m128 small = _mm_cmplt_ps(m, _mm_set1_ps(0.70710677f));
  k = _mm_sub_ps(k, _mm_and_ps(small, _mm_set1_ps(1.0f)));
  __m128 r = _mm_sub_ps(_mm_add_ps(m, _mm_and_ps(small, m)), _mm_set1_ps(1.0f));
  const __m128 z = _mm_mul_ps(r, r);
  __m128 y = _mm_set1_ps(0.070376836f);
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(-0.1151461f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(0.116769984f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(-0.12420141f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(0.14249323f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(-0.16668057f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(0.20000714f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(-0.24999994f));
  y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(0.3333333f));
  y = _mm_mul_ps(_mm_mul_ps(y, r), z);
  // The small part of k * ln 2 is added first and the large part last, so the small terms are not
  // rounded away early.
  __m128 res = _mm_mul_ps(k, _mm_set1_ps(-0.00021219444f));
  res = _mm_add_ps(res, y);
  res = _mm_sub_ps(res, _mm_mul_ps(_mm_set1_ps(0.5f), z));
  res = _mm_add_ps(res, r);
  res = _mm_add_ps(res, _mm_mul_ps(k, _mm_set1_ps(0.6933594f)));
  return _mm_or_ps(res, invalid);  // all bits set: NaN
}

// Computes 1 / (1 + e^-x) from the fast reciprocal estimate. The clamp in exp4 keeps d finite; an
// infinite d would have estimate 0, and 0 * inf below would give NaN.
inline __m128 sigmoid4(__m128 x) {
  const __m128 d = _mm_add_ps(exp4(_mm_sub_ps(_mm_setzero_ps(), x)), _mm_set1_ps(1.0f));
  const __m128 rho = _mm_rcp_ps(d);
  // One Newton step, 2ρ - ρ²d, roughly doubles the correct bits: for d = 2 an estimate of 0.4999
  // becomes 0.49999998.
  return _mm_sub_ps(_mm_add_ps(rho, rho), _mm_mul_ps(_mm_mul_ps(rho, rho), d));
}

// Runs `vf` over the first 4*floor(C/4) columns of every output row and `sf`
// over the rest; the output fixes the extent and may be the input view.
template <typename VF, typename SF>
inline void map_rows(const Array<2, const float>& in, const Array<2, float>& out, VF vf, SF sf) {
  const int64_t rows = out.rows();
  const int32_t cols = out.cols();
  if (rows <= 0 || cols <= 0) return;
  const int32_t vcols = cols & ~3;
  for (int64_t i = 0; i < rows; ++i) {
    // Input and output step by their own strides. Each group is loaded before it is stored at the
    // same columns, which is what allows in-place use.
    const float* x = in.data() + i * in.ld();
    float* y = out.data() + i * out.ld();
    int32_t j = 0;
    for (; j < vcols; j += 4) _mm_storeu_ps(y + j, vf(_mm_loadu_ps(x + j)));
    for (; j < cols; ++j) y[j] = sf(x[j]);
  }
}

}  // namespace zur_eredi::mobile::vec
