/*
 * Applies one mathematical function to each element of a float matrix. Every public kernel hands
 * map_rows a four-wide form and a scalar form of the same formula; the first covers the columns up
 * to a multiple of four, the second the rest. The vector forms build on the approximations of
 * vec_math.h and the local sine and cosine, the scalar ones on the C library, so equal inputs in
 * different columns can differ slightly in the result. No state is kept between calls.
 */
#include "seqinfer/kernels/unary_math.h"

#include <cmath>

#include "seqinfer/kernels/vec_math.h"

namespace zur_eredi::mobile {
namespace {

using vec::exp4;
using vec::log4;
using vec::map_rows;
using vec::tanh4;

// Clears the sign bit, the only bit set in -0.0f, so -0 becomes +0 as well.
__m128 abs4(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
// Takes a where the mask is set and b elsewhere. Each mask lane must be all ones or all zeros, as
// the SSE comparisons give, or the bits of both would mix.
__m128 select4(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Shared range reduction of the four-wide sine and cosine.
struct TrigReduced {
  __m128i j;
  __m128 z, r, sin_poly, cos_poly;
};

// Splits a into j eighths of a turn plus a rest r within about π/4 of zero, and evaluates both
// polynomials in r. The input must not be negative, since the conversion truncates toward zero.
// For a = 3, 3 * 4/π = 3.82 truncates to 3, j becomes 4 and r = 3 - π = -0.1416.
TrigReduced trig_reduce(__m128 a) {
  TrigReduced t;
  __m128i j = _mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(1.2732395f)));
  // Rounds an odd octant up to the next even one, which centres r on zero: 3 becomes 4, while 4
  // becomes 5 and then 4 again.
  j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
  const __m128 y = _mm_cvtepi32_ps(j);
  // π/4 is subtracted in three parts. The first has few significant bits, so its product with a
  // moderate y is exact and the cancellation loses little precision.
  __m128 r = _mm_add_ps(a, _mm_mul_ps(y, _mm_set1_ps(-0.78515625f)));
  r = _mm_add_ps(r, _mm_mul_ps(y, _mm_set1_ps(-0.00024187565f)));
  r = _mm_add_ps(r, _mm_mul_ps(y, _mm_set1_ps(-3.774895e-8f)));
  const __m128 z = _mm_mul_ps(r, r);
  __m128 c = _mm_set1_ps(2.4433157e-5f);
  c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(-0.0013887316f));
  c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(0.041666646f));
  c = _mm_mul_ps(_mm_mul_ps(c, z), z);
  c = _mm_add_ps(_mm_sub_ps(c, _mm_mul_ps(z, _mm_set1_ps(0.5f))), _mm_set1_ps(1.0f));
  __m128 s = _mm_set1_ps(-0.00019515296f);
  s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(0.008332161f));
  s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(-0.16666655f));
  s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), r), r);
  t.j = j;
  t.z = z;
  t.r = r;
  t.sin_poly = s;
  t.cos_poly = c;
  return t;
}

// Works on |x| and puts the sign back at the end, as sine is odd. For x = 3, j = 4 picks the sine
// polynomial, about -0.1411, and flips it to 0.1411.
__m128 sin4(__m128 x) {
  __m128 sign = _mm_and_ps(x, _mm_set1_ps(-0.0f));
  TrigReduced t = trig_reduce(abs4(x));
  // Bit 2 of j marks the second half turn; shifting it by 29 moves it onto the float sign bit,
  // where it combines with the sign of x.
  sign =
      _mm_xor_ps(sign, _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(t.j, _mm_set1_epi32(4)), 29)));
  // In the quarters where j has bit 1 set, the sine of the angle is the cosine of the rest.
  const __m128 use_cos =
      _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(t.j, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
  return _mm_xor_ps(select4(use_cos, t.cos_poly, t.sin_poly), sign);
}

// The sign of x is dropped because cosine is even. Moving j back by 2 lets the quarter tests
// follow the sine's pattern: for x = 3, j2 = 2 picks the cosine polynomial and negates it, giving
// about -0.99.
__m128 cos4(__m128 x) {
  TrigReduced t = trig_reduce(abs4(x));
  const __m128i j2 = _mm_sub_epi32(t.j, _mm_set1_epi32(2));
  const __m128 use_cos =
      _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j2, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
  // The sign flips where bit 2 of j2 is clear. For j = 0, j2 is -2, which has that bit set, so
  // cos(0) stays +1.
  const __m128 negate =
      _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j2, _mm_set1_epi32(4)), _mm_setzero_si128()));
  const __m128 v = select4(use_cos, t.cos_poly, t.sin_poly);
  return _mm_xor_ps(v, _mm_and_ps(negate, _mm_set1_ps(-0.0f)));
}

}  // namespace

// The divisor is at least 1, so x = 0 gives 0 without a special case.
void kesto_softsign(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out, [](__m128 x) { return _mm_div_ps(x, _mm_add_ps(abs4(x), _mm_set1_ps(1.0f))); },
      [](float x) { return x / (std::fabs(x) + 1.0f); });
}

// Vector columns level off at about 2.4e38, where exp4 clamps its argument, while tail columns can
// reach +inf.
void kesto_exp(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(in, out, exp4, [](float x) { return std::exp(x); });
}

void kesto_log(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(in, out, log4, [](float x) { return std::log(x); });
}

// The vector columns saturate where exp4 clamps its argument (88.37626); the
// scalar columns reach +inf once expf overflows.
void kesto_softplus(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out, [](__m128 x) { return log4(_mm_add_ps(exp4(x), _mm_set1_ps(1.0f))); },
      [](float x) { return std::log(std::exp(x) + 1.0f); });
}

// The tanh form of GELU: x * (1 + tanh(u)) / 2 with u = 0.79788 * (x + 0.044715 * x^3). For x = 1,
// u is 0.8336, its tanh 0.6824 and the result about 0.8412.
void kesto_gelu(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out,
      [](__m128 x) {
        __m128 u = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(x, x), x), _mm_set1_ps(0.044715f));
        u = _mm_mul_ps(_mm_add_ps(u, x), _mm_set1_ps(0.7978846f));
        __m128 t = _mm_max_ps(_mm_min_ps(u, _mm_set1_ps(16.0f)), _mm_set1_ps(-16.0f));
        return _mm_mul_ps(_mm_mul_ps(_mm_add_ps(tanh4(t), _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f)),
                          x);
      },
      [](float x) {
        const double u = (std::pow(static_cast<double>(x), 3.0) * 0.044715 + x) *
                         static_cast<double>(0.7978846f);
        float t = static_cast<float>(u);
        // The bounds matter for the exponential below: at x = -30, u is near -987, so without them
        // e would be infinite and the quotient NaN.
        t = t < 16.0f ? t : 16.0f;
        t = t > -16.0f ? t : -16.0f;
        const double e = std::exp(-2.0 * t);
        const auto h = static_cast<float>((1.0 - e) / (e + 1.0));
        const auto g = static_cast<float>((h + 1.0) * 0.5);
        return g * x;
      });
}

// The error-function form of GELU, x * (1 + erf(x / √2)) / 2, with erf taken as 1 - q * e^(-z²)
// and q a polynomial in tau. For x = -1, erf is about -0.6827 and the result about -0.1587.
void kesto_gelu_accurate(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out,
      [](__m128 x) {
        const __m128 z = _mm_div_ps(x, _mm_set1_ps(1.4142135f));
        // The approximation holds for arguments of zero or more, so it is evaluated at |z| and
        // sigma restores the sign, erf being odd.
        const __m128 a = abs4(z);
        const __m128 e = exp4(_mm_sub_ps(_mm_setzero_ps(), _mm_mul_ps(a, a)));
        const __m128 tau =
            _mm_div_ps(_mm_set1_ps(1.0f),
                       _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(0.3275911f)), _mm_set1_ps(1.0f)));
        __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0614054f), tau), _mm_set1_ps(-1.4531521f));
        q = _mm_add_ps(_mm_mul_ps(q, tau), _mm_set1_ps(1.4214138f));
        q = _mm_add_ps(_mm_mul_ps(q, tau), _mm_set1_ps(-0.28449672f));
        q = _mm_add_ps(_mm_mul_ps(q, tau), _mm_set1_ps(0.2548296f));
        q = _mm_mul_ps(q, tau);
        const __m128 sigma =
            select4(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_set1_ps(-1.0f), _mm_set1_ps(1.0f));
        const __m128 y = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(e, q)), sigma);
        return _mm_mul_ps(_mm_mul_ps(_mm_add_ps(y, _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f)), x);
      },
      [](float x) {
        const auto z = static_cast<float>(static_cast<double>(x) / 1.4142135623);
        const auto tau =
            static_cast<float>(1.0 / (static_cast<double>(std::fabs(z) * 0.3275911f) + 1.0));
        float q = 1.0614054f * tau - 1.4531521f;
        q = q * tau + 1.4214138f;
        q = q * tau - 0.28449672f;
        q = q * tau + 0.2548296f;
        q = q * tau;
        const float e = std::exp(-(z * z));
        const float sigma = x >= 0.0f ? 1.0f : -1.0f;
        const float y = (1.0f - e * q) * sigma;
        const auto g = static_cast<float>((y + 1.0) * 0.5);
        return g * x;
      });
}

// Vector lanes compute the exponential branch for every x and then select; exp4's clamp keeps the
// discarded values finite for a finite alpha. With alpha = 1, x = -1 gives about -0.632.
void kesto_elu(const Array<2, const float>& in, const Array<2, float>& out, float alpha) {
  const __m128 av = _mm_set1_ps(alpha);
  map_rows(
      in, out,
      [&](__m128 x) {
        const __m128 neg = _mm_mul_ps(_mm_sub_ps(exp4(x), _mm_set1_ps(1.0f)), av);
        return select4(_mm_cmpgt_ps(x, _mm_setzero_ps()), x, neg);
      },
      [&](float x) { return x > 0.0f ? x : (std::exp(x) - 1.0f) * alpha; });
}

// 1.7580993 is the usual SELU alpha 1.6732632 already multiplied by the scale 1.050701, so large
// negative inputs level off near -1.7581.
void kesto_selu(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out,
      [](__m128 x) {
        const __m128 neg =
            _mm_mul_ps(_mm_sub_ps(exp4(x), _mm_set1_ps(1.0f)), _mm_set1_ps(1.7580993f));
        return select4(_mm_cmpge_ps(x, _mm_setzero_ps()), _mm_mul_ps(x, _mm_set1_ps(1.050701f)),
                       neg);
      },
      [](float x) { return x >= 0.0f ? 1.050701f * x : (std::exp(x) - 1.0f) * 1.7580993f; });
}

// The two forms test zero differently, which does not matter for a finite slope, since both
// branches give zero there.
void kesto_leaky_relu(const Array<2, const float>& in, const Array<2, float>& out, float slope) {
  const __m128 sv = _mm_set1_ps(slope);
  map_rows(
      in, out,
      [&](__m128 x) { return select4(_mm_cmpgt_ps(x, _mm_setzero_ps()), x, _mm_mul_ps(sv, x)); },
      [&](float x) { return x >= 0.0f ? x : x * slope; });
}

void kesto_sin(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(in, out, sin4, [](float x) { return std::sin(x); });
}

void kesto_cos(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(in, out, cos4, [](float x) { return std::cos(x); });
}

// Softsign moved from (-1, 1) to (0, 1): x = 1 gives 0.75 and x = -1 gives 0.25.
void kesto_gsu(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out,
      [](__m128 x) {
        const __m128 s = _mm_div_ps(x, _mm_add_ps(abs4(x), _mm_set1_ps(1.0f)));
        return _mm_add_ps(_mm_mul_ps(s, _mm_set1_ps(0.5f)), _mm_set1_ps(0.5f));
      },
      [](float x) { return (x / (std::fabs(x) + 1.0f)) * 0.5f + 0.5f; });
}

void kesto_mish(const Array<2, const float>& in, const Array<2, float>& out) {
  map_rows(
      in, out,
      [](__m128 x) {
        const __m128 p = log4(_mm_add_ps(exp4(x), _mm_set1_ps(1.0f)));
        return _mm_mul_ps(tanh4(p), x);
      },
      [](float x) { return std::tanh(std::log(std::exp(x) + 1.0f)) * x; });
}

}  // namespace zur_eredi::mobile
