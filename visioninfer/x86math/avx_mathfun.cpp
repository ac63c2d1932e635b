// The single-precision exponential, logarithm, sine and cosine of the
// classic Cephes library on eight lanes; the integer steps run on the two
// 128-bit halves, so AVX suffices.
#include "visioninfer/x86math/avx_mathfun.h"

#include <cstdint>
#include <initializer_list>

namespace varsok::lite {
namespace {

inline __m256 Splat(float v) { return _mm256_set1_ps(v); }
inline __m256 Bits(uint32_t v) {
  return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(v)));
}

// The cast leaves the upper half undefined until the insert fills it with hi.
inline __m256i Join(__m128i lo, __m128i hi) {
  return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
inline __m128i Lo(__m256i v) { return _mm256_castsi256_si128(v); }
inline __m128i Hi(__m256i v) { return _mm256_extractf128_si256(v, 1); }

// Integer steps, half by half.
inline __m256i AddI(__m256i a, __m256i b) {
  return Join(_mm_add_epi32(Lo(a), Lo(b)), _mm_add_epi32(Hi(a), Hi(b)));
}
inline __m256i SubI(__m256i a, __m256i b) {
  return Join(_mm_sub_epi32(Lo(a), Lo(b)), _mm_sub_epi32(Hi(a), Hi(b)));
}
inline __m256i AndI(__m256i a, __m256i b) {
  return Join(_mm_and_si128(Lo(a), Lo(b)), _mm_and_si128(Hi(a), Hi(b)));
}
inline __m256i AndNotI(__m256i a, __m256i b) {
  return Join(_mm_andnot_si128(Lo(a), Lo(b)), _mm_andnot_si128(Hi(a), Hi(b)));
}
inline __m256i EqI(__m256i a, __m256i b) {
  return Join(_mm_cmpeq_epi32(Lo(a), Lo(b)), _mm_cmpeq_epi32(Hi(a), Hi(b)));
}
template <int kShift>
inline __m256i ShlI(__m256i a) {
  return Join(_mm_slli_epi32(Lo(a), kShift), _mm_slli_epi32(Hi(a), kShift));
}
template <int kShift>
inline __m256i ShrI(__m256i a) {
  return Join(_mm_srli_epi32(Lo(a), kShift), _mm_srli_epi32(Hi(a), kShift));
}
inline __m256i I(int v) { return _mm256_set1_epi32(v); }

// The shared octant reduction of sine and cosine: j, and |x| reduced.
struct Octant {
  __m256i j;
  __m256 z;
};

// ax must be non-negative, so the callers strip the sign first. Truncating ax · 4/π and rounding
// odd results up to even leaves z within about ±π/4, the range of both polynomials. For ax = 2,
// 2.546 truncates to 2, 3 & ~1 is 2, and z = 2 − 1.5708 = 0.4292.
Octant Reduce(__m256 ax) {
  __m256i j = _mm256_cvttps_epi32(_mm256_mul_ps(ax, Splat(1.27323954473516f)));
  j = AndI(AddI(j, I(1)), I(~1));
  const __m256 y = _mm256_cvtepi32_ps(j);
  // π/4 is subtracted in three parts, largest first. The first has few significant bits, so its
  // product with a moderate y is exact and the cancellation keeps digits that a single rounded π/4
  // would lose.
  __m256 z = _mm256_sub_ps(ax, _mm256_mul_ps(y, Splat(0.78515625f)));
  z = _mm256_sub_ps(z, _mm256_mul_ps(y, Splat(2.4187564849853515625e-4f)));
  z = _mm256_sub_ps(z, _mm256_mul_ps(y, Splat(3.77489497744594108e-8f)));
  return {j, z};
}

__m256 CosPoly(__m256 z) {
  const __m256 zz = _mm256_mul_ps(z, z);
  __m256 y = Splat(2.443315711809948e-5f);
  y = _mm256_add_ps(_mm256_mul_ps(y, zz), Splat(-1.388731625493765e-3f));
  y = _mm256_add_ps(_mm256_mul_ps(y, zz), Splat(4.166664568298827e-2f));
  y = _mm256_mul_ps(_mm256_mul_ps(y, zz), zz);
  y = _mm256_sub_ps(y, _mm256_mul_ps(zz, Splat(0.5f)));
  return _mm256_add_ps(y, Splat(1.0f));
}

__m256 SinPoly(__m256 z) {
  const __m256 zz = _mm256_mul_ps(z, z);
  __m256 y = Splat(-1.9515295891e-4f);
  y = _mm256_add_ps(_mm256_mul_ps(y, zz), Splat(8.3321608736e-3f));
  y = _mm256_add_ps(_mm256_mul_ps(y, zz), Splat(-1.6666654611e-1f));
  y = _mm256_mul_ps(_mm256_mul_ps(y, zz), z);
  return _mm256_add_ps(y, z);
}

const __m256 kSign = Bits(0x80000000u);

}  // namespace

// Writes x as n · ln 2 + r with n the nearest integer, then scales a polynomial for e^r by 2^n.
// For x = 1, fx starts at 1.94, n = 1, r = 0.3069, and 1.3591 · 2 gives 2.7183.
__m256 exp256_ps(__m256 x) {
  const __m256 high = Bits(0x42B0C0A5u);
  // min returns its second operand for a NaN lane: e^NaN is e^high.
  x = _mm256_min_ps(x, high);
  // The two clamps hold n within ±127, so the biased exponent built at the end stays in 0 to 254
  // and cannot spell infinity.
  x = _mm256_max_ps(x, _mm256_xor_ps(high, kSign));
  __m256 fx = _mm256_add_ps(_mm256_mul_ps(x, Splat(1.44269504088896341f)), Splat(0.5f));
  const __m256 floor = _mm256_floor_ps(fx);
  const __m256 above = _mm256_and_ps(_mm256_cmp_ps(floor, fx, _CMP_GT_OS), Splat(1.0f));
  fx = _mm256_sub_ps(floor, above);
  // ln 2 is split in two: 0.693359375 has so few bits that its product with fx is exact, and the
  // next line corrects the remainder.
  x = _mm256_sub_ps(x, _mm256_mul_ps(fx, Splat(0.693359375f)));
  x = _mm256_sub_ps(x, _mm256_mul_ps(fx, Splat(-2.12194440e-4f)));
  const __m256 z = _mm256_mul_ps(x, x);
  __m256 y = Splat(1.9875691500e-4f);
  for (float c : {1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 0.5f}) {
    y = _mm256_add_ps(_mm256_mul_ps(y, x), Splat(c));
  }
  y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(y, z), x), Splat(1.0f));
  // The bias 127 is added and the sum shifted into the exponent field, which makes the bit pattern
  // of 2^n. For x below about −87.7, n is −127, the field is 0 and the result is exactly 0.
  const __m256i n = ShlI<23>(AddI(_mm256_cvttps_epi32(fx), I(127)));
  return _mm256_mul_ps(y, _mm256_castsi256_ps(n));
}

// Splits x into m · 2^fe, m from 0.5 up to 1, and adds fe · ln 2 to a polynomial for ln m. For x =
// 10, m = 0.625 and fe = 4 are adjusted to 1.25 and 3, and 0.2231 + 2.0794 = 2.3026. Positive
// infinity gives about 88.72.
__m256 log256_ps(__m256 x) {
  const __m256 invalid = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LE_OS);
  // max returns its second operand for a NaN lane: subnormals and NaN count
  // as the smallest normal float.
  x = _mm256_max_ps(x, Bits(0x00800000u));
  __m256i e = ShrI<23>(_mm256_castps_si256(x));
  x = _mm256_and_ps(x, Bits(~0x7f800000u));
  x = _mm256_or_ps(x, Splat(0.5f));
  e = SubI(e, I(127));
  __m256 fe = _mm256_add_ps(_mm256_cvtepi32_ps(e), Splat(1.0f));
  const __m256 small = _mm256_cmp_ps(x, Splat(0.707106781186547524f), _CMP_LT_OS);
  // tmp must be taken before 1 is subtracted: where m < √½, x ends as 2m − 1 and fe drops by one,
  // elsewhere x is m − 1. That keeps the polynomial's argument between about −0.29 and 0.41.
  const __m256 tmp = _mm256_and_ps(x, small);
  x = _mm256_sub_ps(x, Splat(1.0f));
  fe = _mm256_sub_ps(fe, _mm256_and_ps(Splat(1.0f), small));
  x = _mm256_add_ps(x, tmp);
  const __m256 z = _mm256_mul_ps(x, x);
  __m256 y = Splat(7.0376836292e-2f);
  for (float c : {-1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                  -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f}) {
    y = _mm256_add_ps(_mm256_mul_ps(y, x), Splat(c));
  }
  y = _mm256_mul_ps(_mm256_mul_ps(y, x), z);
  y = _mm256_add_ps(y, _mm256_mul_ps(fe, Splat(-2.12194440e-4f)));
  y = _mm256_sub_ps(y, _mm256_mul_ps(z, Splat(0.5f)));
  x = _mm256_add_ps(x, y);
  x = _mm256_add_ps(x, _mm256_mul_ps(fe, Splat(0.693359375f)));
  // ORing in an all-ones mask makes the lane NaN, so zero gives NaN like a negative input, not
  // minus infinity.
  return _mm256_or_ps(x, invalid);
}

__m256 sin256_ps(__m256 x) {
  __m256 sign = _mm256_and_ps(x, kSign);
  const Octant o = Reduce(_mm256_andnot_ps(kSign, x));
  // Bit 2 of j marks the half turns in which sine is negated; the shift by 29 moves it to the sign
  // bit.
  sign = _mm256_xor_ps(sign, _mm256_castsi256_ps(ShlI<29>(AndI(o.j, I(4)))));
  // j = 0 or 4 (mod 8) takes the sine polynomial, 2 or 6 the cosine one. Both are computed for
  // each lane and one is masked off.
  const __m256 use_sin = _mm256_castsi256_ps(EqI(AndI(o.j, I(2)), I(0)));
  const __m256 y =
      _mm256_or_ps(_mm256_and_ps(use_sin, SinPoly(o.z)), _mm256_andnot_ps(use_sin, CosPoly(o.z)));
  return _mm256_xor_ps(y, sign);
}

__m256 cos256_ps(__m256 x) {
  const Octant o = Reduce(_mm256_andnot_ps(kSign, x));
  // Moving j back by 2 lets cosine use sine's tests with the sign bit inverted. For x = 2, j goes
  // from 2 to 0, so the sign is set and the result is −sin 0.4292 = −0.4161.
  const __m256i j = SubI(o.j, I(2));
  const __m256 sign = _mm256_castsi256_ps(ShlI<29>(AndNotI(j, I(4))));
  const __m256 use_sin = _mm256_castsi256_ps(EqI(AndI(j, I(2)), I(0)));
  const __m256 y =
      _mm256_or_ps(_mm256_and_ps(use_sin, SinPoly(o.z)), _mm256_andnot_ps(use_sin, CosPoly(o.z)));
  return _mm256_xor_ps(y, sign);
}

void sincos256_ps(__m256 x, __m256* s, __m256* c) {
  __m256 sin_sign = _mm256_and_ps(x, kSign);
  const Octant o = Reduce(_mm256_andnot_ps(kSign, x));
  sin_sign = _mm256_xor_ps(sin_sign, _mm256_castsi256_ps(ShlI<29>(AndI(o.j, I(4)))));
  const __m256 cos_sign = _mm256_castsi256_ps(ShlI<29>(AndNotI(SubI(o.j, I(2)), I(4))));
  const __m256 use_sin = _mm256_castsi256_ps(EqI(AndI(o.j, I(2)), I(0)));
  const __m256 sp = SinPoly(o.z), cp = CosPoly(o.z);
  const __m256 sine = _mm256_or_ps(_mm256_and_ps(use_sin, sp), _mm256_andnot_ps(use_sin, cp));
  // Subtracting 2 flips bit 1 of j, so the cosine takes whichever polynomial the sine did not.
  const __m256 cosine = _mm256_or_ps(_mm256_and_ps(use_sin, cp), _mm256_andnot_ps(use_sin, sp));
  _mm256_storeu_ps(reinterpret_cast<float*>(s), _mm256_xor_ps(sine, sin_sign));
  _mm256_storeu_ps(reinterpret_cast<float*>(c), _mm256_xor_ps(cosine, cos_sign));
}

namespace x86::math::detail {

__m256 Exp(__m256 x) { return exp256_ps(x); }

namespace forward::avx {

__m256 Relu(__m256 x) { return _mm256_max_ps(x, _mm256_setzero_ps()); }

__m256 Sigmoid(__m256 x) {
  // max returns its second operand for NaN, so a NaN lane becomes −40 and gives about 4e-18. The
  // upper bound stops the result at about 0.9999977.
  const __m256 t = _mm256_min_ps(_mm256_max_ps(x, Splat(-40.0f)), Splat(13.0f));
  return _mm256_div_ps(Splat(1.0f),
                       _mm256_add_ps(Splat(1.0f), Exp(_mm256_sub_ps(_mm256_setzero_ps(), t))));
}

__m256 Tanh(__m256 x) {
  // Large positive x needs no bound here, as Exp clamps its own argument and the result settles at
  // 1. A NaN lane takes the 40 and gives −1.
  const __m256 t = _mm256_min_ps(_mm256_mul_ps(Splat(-2.0f), x), Splat(40.0f));
  return _mm256_sub_ps(_mm256_div_ps(Splat(2.0f), _mm256_add_ps(Splat(1.0f), Exp(t))), Splat(1.0f));
}

__m256 Identity(__m256 x) { return x; }

}  // namespace forward::avx

namespace backward::avx {

__m256 Relu(__m256 a, __m256 b) {
  const __m256 on = _mm256_and_ps(_mm256_cmp_ps(b, _mm256_setzero_ps(), _CMP_GT_OS), Splat(1.0f));
  return _mm256_mul_ps(a, on);
}

// b is the sigmoid's output, not its input: the derivative is b(1 − b), so b = 0.5 passes on a
// quarter of a.
__m256 Sigmoid(__m256 a, __m256 b) {
  return _mm256_mul_ps(_mm256_mul_ps(a, b), _mm256_sub_ps(Splat(1.0f), b));
}

// b is again the output, tanh' being 1 − tanh².
__m256 Tanh(__m256 a, __m256 b) {
  return _mm256_mul_ps(_mm256_sub_ps(Splat(1.0f), _mm256_mul_ps(b, b)), a);
}

__m256 Identity(__m256 a, __m256) { return a; }

}  // namespace backward::avx
}  // namespace x86::math::detail
}  // namespace varsok::lite
