#include "seqinfer/mobile/math/fft.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "seqinfer/core/error_reporter.h"

namespace zur_eredi::mobile {
namespace {

constexpr int kFactorSlots = 64;
// Above this many points every group count and sub-length of the passes is
// a multiple of 4, so that the passes take four butterflies at a time.
constexpr int32_t kLargestScalar = 8;

// The stages of n: radix 8 for 8, else 4 while it divides, an odd rest
// whole, else 2. Pairs (radix, remaining length) in the order found.
std::vector<int32_t> factorise(int32_t n) {
  std::vector<int32_t> pairs;
  int32_t m = n;
  while (m > 1) {
    const int32_t p = m == 8 ? 8 : m % 4 == 0 ? 4 : m % 2 != 0 ? m : 2;
    pairs.push_back(p);
    pairs.push_back(m / p);
    m /= p;
  }
  return pairs;
}

// Each array of the block starts 16 bytes aligned.
constexpr size_t aligned16(size_t bytes) { return (bytes + 15) & ~size_t{15}; }
constexpr size_t complex_bytes(int64_t count) {
  return aligned16(sizeof(complex64) * static_cast<size_t>(count));
}

void* allocate_block(size_t bytes) {
  return ::operator new (bytes, std::align_val_t{16}, std::nothrow);
}

// Fills the factor array and the twiddle tables of a complex transform of
// n points.
void fill_passes(int32_t n, int32_t* factors, complex64* twiddles) {
  const std::vector<int32_t> pairs = factorise(n);
  const int32_t stages = static_cast<int32_t>(pairs.size() / 2);
  std::fill(factors, factors + kFactorSlots, 0);
  factors[0] = stages;
  factors[1] = stages > 0 ? n / pairs[pairs.size() - 2] : 1;
  std::copy(pairs.begin(), pairs.end(), factors + 2);
  complex64* tw = twiddles;
  // Tables in the order the passes run: the second-to-last pair first.
  for (int32_t s = stages - 2; s >= 0; --s) {
    const int32_t p = pairs[2 * s], w = pairs[2 * s + 1];
    const int32_t d = n / (p * w);
    for (int32_t r = 1; r < p; ++r)
      for (int32_t k = 0; k < w; ++k) {
        const float theta = ((static_cast<float>(r) * (static_cast<float>(d) * -6.2831855f)) *
                             static_cast<float>(k)) /
                            static_cast<float>(n);
        *tw++ = complex64(std::cos(theta), std::sin(theta));
      }
  }
}

// Radix-p DFT of p values `stride` apart, sign −1 forward, +1 inverse.
void small_dft(const complex64* in, int64_t stride, int32_t p, float sign, complex64* out) {
  if (p == 2) {
    out[0] = in[0] + in[stride];
    out[1] = in[0] - in[stride];
    return;
  }
  if (p == 4) {
    const complex64 a = in[0], b = in[stride], c = in[2 * stride], d = in[3 * stride];
    const complex64 s0 = a + c, s1 = a - c, s2 = b + d, s3 = b - d;
    // ±i·s3: −i forward, +i inverse.
    const complex64 r3(-sign * s3.imag(), sign * s3.real());
    out[0] = s0 + s2;
    out[1] = s1 + r3;
    out[2] = s0 - s2;
    out[3] = s1 - r3;
    return;
  }
  // Radix 8: two radix-4 halves and the eighth roots, 1/√2 in single
  // precision.
  constexpr float h = 0.70710677f;
  complex64 even[4], odd[4];
  small_dft(in, 2 * stride, 4, sign, even);
  small_dft(in + stride, 2 * stride, 4, sign, odd);
  const complex64 roots[4] = {{1.0f, 0.0f}, {h, sign * h}, {0.0f, sign}, {-h, sign * h}};
  for (int k = 0; k < 4; ++k) {
    const complex64 t = roots[k] * odd[k];
    out[k] = even[k] + t;
    out[k + 4] = even[k] - t;
  }
}

// The passes of one transform: the plan's factors and twiddles, the size,
// the direction, and the factor the last pass applies (1/n inverse, none
// forward).
struct Passes {
  const int32_t* factors;
  const complex64* twiddles;
  int32_t n;
  float sign;
  bool scaled;
  float scale;

  int32_t stages() const { return factors[0]; }
  int32_t first_radix() const { return factors[2 + 2 * (stages() - 1)]; }
};

void scale_values(complex64* v, int32_t count, float scale) {
  for (int32_t k = 0; k < count; ++k) v[k] *= scale;
}

// First pass, one group at a time: p values n / p apart into p
// consecutive slots. Real frames enter as complex values of imaginary 0.
template <typename In>
void scalar_first_pass(const Passes& ps, const In* in, complex64* dst, bool last) {
  const int32_t p = ps.first_radix(), u = ps.n / p;
  for (int32_t g = 0; g < u; ++g) {
    complex64* out = dst + int64_t{g} * p;
    if constexpr (std::is_same_v<In, float>) {
      complex64 v[8];
      for (int32_t j = 0; j < p; ++j) v[j] = complex64(in[g + int64_t{u} * j], 0.0f);
      small_dft(v, 1, p, ps.sign, out);
    } else {
      small_dft(in + g, u, p, ps.sign, out);
    }
    if (last && ps.scaled) scale_values(out, p, ps.scale);
  }
}

// One radix-4 pass of sub-length w, one butterfly at a time.
void scalar_radix4_pass(const Passes& ps, const complex64* tw, int32_t w, const complex64* src,
                        complex64* dst, bool last) {
  const int32_t n = ps.n, quarter = n / 4, groups = n / (4 * w);
  for (int32_t a = 0; a < groups; ++a)
    for (int32_t k = 0; k < w; ++k) {
      complex64 v[4];
      for (int r = 0; r < 4; ++r) v[r] = src[int64_t{a} * w + k + int64_t{r} * quarter];
      for (int r = 1; r < 4; ++r) {
        const complex64 t = tw[int64_t{r - 1} * w + k];
        v[r] *= ps.sign < 0 ? t : std::conj(t);
      }
      complex64 out[4];
      small_dft(v, 1, 4, ps.sign, out);
      if (last && ps.scaled) scale_values(out, 4, ps.scale);
      for (int s = 0; s < 4; ++s) dst[int64_t{a} * 4 * w + k + int64_t{s} * w] = out[s];
    }
}

// Four complex values, real parts in one vector and imaginary parts in
// the other. Every operation below is the scalar one lane by lane, in the
// same order, so both forms give the same values.
struct V4 {
  __m128 re, im;
};

inline V4 load4(const complex64* p) {
  const float* f = reinterpret_cast<const float*>(p);
  const __m128 lo = _mm_loadu_ps(f), hi = _mm_loadu_ps(f + 4);
  return {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)),
          _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
}

inline void store4(complex64* p, const V4& v) {
  float* f = reinterpret_cast<float*>(p);
  _mm_storeu_ps(f, _mm_unpacklo_ps(v.re, v.im));
  _mm_storeu_ps(f + 4, _mm_unpackhi_ps(v.re, v.im));
}

inline V4 operator+(const V4& a, const V4& b) {
  return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)};
}
inline V4 operator-(const V4& a, const V4& b) {
  return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)};
}
// (a.re·t.re − a.im·t.im, a.re·t.im + a.im·t.re), as a complex product.
inline V4 operator*(const V4& a, const V4& t) {
  return {_mm_sub_ps(_mm_mul_ps(a.re, t.re), _mm_mul_ps(a.im, t.im)),
          _mm_add_ps(_mm_mul_ps(a.re, t.im), _mm_mul_ps(a.im, t.re))};
}
inline V4 conj(const V4& a) { return {a.re, _mm_xor_ps(a.im, _mm_set1_ps(-0.0f))}; }
inline V4 broadcast(complex64 c) { return {_mm_set1_ps(c.real()), _mm_set1_ps(c.imag())}; }
inline V4 scaled(const V4& a, __m128 s) { return {_mm_mul_ps(a.re, s), _mm_mul_ps(a.im, s)}; }

// Four radix-4 butterflies: the DFT of a, b, c, d, sign −1 or +1.
inline void dft4(const V4& a, const V4& b, const V4& c, const V4& d, float sign, V4* out) {
  const V4 s0 = a + c, s1 = a - c, s2 = b + d, s3 = b - d;
  out[0] = s0 + s2;
  out[2] = s0 - s2;
  if (sign < 0) {
    out[1] = {_mm_add_ps(s1.re, s3.im), _mm_sub_ps(s1.im, s3.re)};
    out[3] = {_mm_sub_ps(s1.re, s3.im), _mm_add_ps(s1.im, s3.re)};
  } else {
    out[1] = {_mm_sub_ps(s1.re, s3.im), _mm_add_ps(s1.im, s3.re)};
    out[3] = {_mm_add_ps(s1.re, s3.im), _mm_sub_ps(s1.im, s3.re)};
  }
}

// Four radix-8 butterflies over v[0..7].
inline void dft8(const V4* v, float sign, V4* out) {
  constexpr float h = 0.70710677f;
  V4 even[4], odd[4];
  dft4(v[0], v[2], v[4], v[6], sign, even);
  dft4(v[1], v[3], v[5], v[7], sign, odd);
  const complex64 roots[4] = {{1.0f, 0.0f}, {h, sign * h}, {0.0f, sign}, {-h, sign * h}};
  for (int k = 0; k < 4; ++k) {
    const V4 t = broadcast(roots[k]) * odd[k];
    out[k] = even[k] + t;
    out[k + 4] = even[k] - t;
  }
}

// Forward butterflies of four groups of real values v[0..3]: the imaginary
// parts are zero, so only the real operands are combined.
inline void real_dft4(const __m128* v, V4* out) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 s0 = _mm_add_ps(v[0], v[2]), s1 = _mm_sub_ps(v[0], v[2]);
  const __m128 s2 = _mm_add_ps(v[1], v[3]), s3 = _mm_sub_ps(v[1], v[3]);
  out[0] = {_mm_add_ps(s0, s2), zero};
  out[1] = {s1, _mm_sub_ps(zero, s3)};
  out[2] = {_mm_sub_ps(s0, s2), zero};
  out[3] = {s1, s3};
}

// Forward radix-8 butterflies of four groups of real values v[0..7].
inline void real_dft8(const __m128* v, V4* out) {
  const __m128 h = _mm_set1_ps(0.70710677f);
  const __m128 ev[4] = {v[0], v[2], v[4], v[6]}, ov[4] = {v[1], v[3], v[5], v[7]};
  V4 even[4], odd[4];
  real_dft4(ev, even);
  real_dft4(ov, odd);
  // odd[k] times e^(−2πi·k/8): k = 0 and 2 are exact, 1 and 3 take 1/√2.
  const __m128 ht1 = _mm_mul_ps(h, odd[3].re), ht3 = _mm_mul_ps(h, odd[3].im);
  const __m128 both = _mm_add_ps(ht3, ht1);
  const __m128 neg_both = _mm_sub_ps(_mm_setzero_ps(), both);
  const V4 t[4] = {{odd[0].re, _mm_setzero_ps()},
                   {_mm_sub_ps(ht1, ht3), neg_both},
                   {_mm_setzero_ps(), _mm_sub_ps(_mm_setzero_ps(), odd[2].re)},
                   {_mm_sub_ps(ht3, ht1), neg_both}};
  for (int k = 0; k < 4; ++k) {
    out[k] = even[k] + t[k];
    out[k + 4] = even[k] - t[k];
  }
}

// Group g + i's p results go to dst + (g + i)·p, i = 0..3: out[k] holds
// result k of the four groups.
inline void store_groups(complex64* dst, const V4* out, int32_t p) {
  float* f = reinterpret_cast<float*>(dst);
  for (int32_t k = 0; k < p; k += 2) {
    const __m128 lo0 = _mm_unpacklo_ps(out[k].re, out[k].im);
    const __m128 hi0 = _mm_unpackhi_ps(out[k].re, out[k].im);
    const __m128 lo1 = _mm_unpacklo_ps(out[k + 1].re, out[k + 1].im);
    const __m128 hi1 = _mm_unpackhi_ps(out[k + 1].re, out[k + 1].im);
    _mm_storeu_ps(f + 2 * k, _mm_movelh_ps(lo0, lo1));
    _mm_storeu_ps(f + 2 * (p + k), _mm_movehl_ps(lo1, lo0));
    _mm_storeu_ps(f + 2 * (2 * p + k), _mm_movelh_ps(hi0, hi1));
    _mm_storeu_ps(f + 2 * (3 * p + k), _mm_movehl_ps(hi1, hi0));
  }
}

// First pass, four groups at a time (radix 4 or 8).
template <typename In>
void vector_first_pass(const Passes& ps, const In* in, complex64* dst, bool last) {
  const int32_t p = ps.first_radix(), u = ps.n / p;
  const __m128 s = _mm_set1_ps(ps.scale);
  for (int32_t g = 0; g < u; g += 4) {
    V4 out[8];
    if constexpr (std::is_same_v<In, float>) {
      __m128 v[8];
      for (int32_t j = 0; j < p; ++j) v[j] = _mm_loadu_ps(in + g + int64_t{u} * j);
      if (p == 8) {
        real_dft8(v, out);
      } else {
        real_dft4(v, out);
      }
    } else {
      V4 v[8];
      for (int32_t j = 0; j < p; ++j) v[j] = load4(in + g + int64_t{u} * j);
      if (p == 8) {
        dft8(v, ps.sign, out);
      } else {
        dft4(v[0], v[1], v[2], v[3], ps.sign, out);
      }
    }
    if (last && ps.scaled)
      for (int32_t k = 0; k < p; ++k) out[k] = scaled(out[k], s);
    store_groups(dst + int64_t{g} * p, out, p);
  }
}

// One radix-4 pass of sub-length w, four butterflies (k .. k + 3) at a time.
void vector_radix4_pass(const Passes& ps, const complex64* tw, int32_t w, const complex64* src,
                        complex64* dst, bool last) {
  const int64_t quarter = ps.n / 4;
  const int32_t groups = ps.n / (4 * w);
  const __m128 s = _mm_set1_ps(ps.scale);
  for (int32_t a = 0; a < groups; ++a)
    for (int32_t k = 0; k < w; k += 4) {
      const complex64* in = src + int64_t{a} * w + k;
      V4 t1 = load4(tw + k), t2 = load4(tw + w + k), t3 = load4(tw + 2 * int64_t{w} + k);
      if (ps.sign > 0) {
        t1 = conj(t1);
        t2 = conj(t2);
        t3 = conj(t3);
      }
      V4 out[4];
      dft4(load4(in), load4(in + quarter) * t1, load4(in + 2 * quarter) * t2,
           load4(in + 3 * quarter) * t3, ps.sign, out);
      complex64* o = dst + int64_t{a} * 4 * w + k;
      for (int r = 0; r < 4; ++r)
        store4(o + int64_t{r} * w, last && ps.scaled ? scaled(out[r], s) : out[r]);
    }
}

// Runs every pass from `in`; the passes write `first` and `second` in
// turns, the first pass `first`. Gives the buffer the last pass wrote.
template <typename In>
complex64* run_passes(const Passes& ps, const In* in, complex64* first, complex64* second,
                      bool vector) {
  const int32_t stages = ps.stages();
  const bool wide = vector && ps.n > kLargestScalar;
  if (wide) {
    vector_first_pass(ps, in, first, stages == 1);
  } else {
    scalar_first_pass(ps, in, first, stages == 1);
  }
  complex64* src = first;
  complex64* dst = second;
  const complex64* tw = ps.twiddles;
  int32_t w = ps.first_radix();
  for (int32_t stage = stages - 2; stage >= 0; --stage) {
    const bool last = stage == 0;
    if (wide) {
      vector_radix4_pass(ps, tw, w, src, dst, last);
    } else {
      scalar_radix4_pass(ps, tw, w, src, dst, last);
    }
    tw += int64_t{3} * w;
    w *= 4;
    std::swap(src, dst);
  }
  return src;
}

void rfft(FftPlan& plan, const float* x, complex64* out, bool vector) {
  const int32_t n = plan.n;
  if (n == 1) {
    out[0] = {x[0], 0.0f};
    return;
  }
  if (n == 2) {
    out[0] = {x[0] + x[1], 0.0f};
    out[1] = {x[0] - x[1], 0.0f};
    return;
  }
  const Passes ps{plan.factors, plan.twiddles, n, -1.0f, false, 1.0f};
  const complex64* X = run_passes(ps, x, plan.scratch_a, plan.scratch_b, vector);
  std::memcpy(out, X, sizeof(complex64) * (n / 2 + 1));
}

void irfft(IFftPlan& plan, const complex64* X, float* y, bool vector) {
  const int32_t c = plan.c;
  complex64* Z = plan.scratch;
  Z[0] = {(X[0].real() + X[c].real()) * 0.5f, (X[0].real() - X[c].real()) * 0.5f};
  for (int32_t k = 1; k <= c / 2; ++k) {
    const complex64 F = X[k], H = std::conj(X[c - k]);
    const complex64 e = F + H, d = F - H;
    const complex64 o = d * std::conj(plan.super_twiddles[k - 1]);
    Z[k] = (e + o) * 0.5f;
    Z[c - k] = std::conj(e - o) * 0.5f;
  }
  if (c == 1) {
    y[0] = Z[0].real();
    y[1] = Z[0].imag();
    return;
  }
  // The output row is the pass buffer the last pass writes.
  auto* out = reinterpret_cast<complex64*>(y);
  complex64* other = plan.scratch + c;
  const Passes ps{plan.factors, plan.twiddles, c, 1.0f, true, 1.0f / static_cast<float>(c)};
  const bool odd_passes = ps.stages() % 2 == 1;
  run_passes(ps, static_cast<const complex64*>(Z), odd_passes ? out : other,
             odd_passes ? other : out, vector);
}

}  // namespace

void FftPlanDeleter::operator()(FftPlan* plan) const noexcept {
  if (!plan) return;
  plan->~FftPlan();
  ::operator delete (plan, std::align_val_t{16});
}

void FftPlanDeleter::operator()(IFftPlan* plan) const noexcept {
  if (!plan) return;
  plan->~IFftPlan();
  ::operator delete (plan, std::align_val_t{16});
}

bool is_power_of_two(int64_t n) { return n >= 1 && (n & (n - 1)) == 0; }

FftPlanPtr make_fft_plan(int32_t n) {
  // Only powers of two factor into the radices the passes implement.
  KESTO_CHECK_AS(is_power_of_two(n), "_nfft is a power of two", nullptr);
  const size_t head = aligned16(sizeof(FftPlan));
  const size_t factors = aligned16(sizeof(int32_t) * kFactorSlots);
  const size_t table = complex_bytes(n);
  void* block = allocate_block(head + factors + 3 * table);
  KESTO_CHECK_AS(block != nullptr, "fft plan allocated", nullptr);
  auto* bytes = static_cast<unsigned char*>(block);
  FftPlanPtr plan(new (block) FftPlan);
  plan->n = n;
  plan->factors = reinterpret_cast<int32_t*>(bytes + head);
  plan->twiddles = reinterpret_cast<complex64*>(bytes + head + factors);
  plan->scratch_a = reinterpret_cast<complex64*>(bytes + head + factors + table);
  plan->scratch_b = reinterpret_cast<complex64*>(bytes + head + factors + 2 * table);
  std::memset(bytes + head + factors, 0, 3 * table);
  fill_passes(n, plan->factors, plan->twiddles);
  return plan;
}

IFftPlanPtr make_ifft_plan(int32_t n) {
  KESTO_CHECK_AS(is_power_of_two(n) && n >= 2, "_nfft is a power of two", nullptr);
  const int32_t c = n / 2;
  const size_t head = aligned16(sizeof(IFftPlan));
  const size_t factors = aligned16(sizeof(int32_t) * kFactorSlots);
  const size_t table = complex_bytes(c), supers = complex_bytes(c / 2);
  const size_t scratch = complex_bytes(n);
  void* block = allocate_block(head + factors + table + supers + scratch);
  KESTO_CHECK_AS(block != nullptr, "fft plan allocated", nullptr);
  auto* bytes = static_cast<unsigned char*>(block);
  IFftPlanPtr plan(new (block) IFftPlan);
  plan->n = n;
  plan->c = c;
  plan->factors = reinterpret_cast<int32_t*>(bytes + head);
  plan->twiddles = reinterpret_cast<complex64*>(bytes + head + factors);
  plan->super_twiddles = reinterpret_cast<complex64*>(bytes + head + factors + table);
  plan->scratch = reinterpret_cast<complex64*>(bytes + head + factors + table + supers);
  std::memset(bytes + head + factors, 0, table + supers + scratch);
  fill_passes(c, plan->factors, plan->twiddles);
  if (n > 3)
    for (int32_t j = 0; j < c / 2; ++j) {
      const float phi = (static_cast<float>(j + 1) / static_cast<float>(c) + 0.5f) * -3.1415927f;
      plan->super_twiddles[j] = complex64(std::cos(phi), std::sin(phi));
    }
  return plan;
}

void kesto_rfft(FftPlan& plan, const float* x, complex64* out) { rfft(plan, x, out, true); }
void kesto_irfft(IFftPlan& plan, const complex64* X, float* y) { irfft(plan, X, y, true); }
void kesto_rfft_scalar(FftPlan& plan, const float* x, complex64* out) { rfft(plan, x, out, false); }
void kesto_irfft_scalar(IFftPlan& plan, const complex64* X, float* y) { irfft(plan, X, y, false); }

std::vector<float> fft_window(int32_t n, int32_t w, bool librosa, bool periodic) {
  constexpr double kTwoPi = 6.283185307179586, kPi = 3.141592653589793;
  std::vector<float> c(n, 0.0f);
  if (librosa) {
    const int32_t o = (n - w) / 2;
    for (int32_t i = 0; i < w; ++i)
      c[o + i] = static_cast<float>(std::cos((i * kTwoPi) / w - kPi) * 0.5 + 0.5);
    return c;
  }
  const int32_t D = periodic ? w : w - 1;
  for (int32_t i = 0; i < w; ++i)
    // One symmetric sample has no period: it passes unweighted.
    c[i] = D == 0 ? 1.0f
                  : static_cast<float>(0.5400000214576721 -
                                       0.4599999785423279 * std::cos(i * (kTwoPi / D)));
  return c;
}

int64_t wpe_state_complex(int32_t channels, int32_t bins) {
  return int64_t{channels} * bins * (10 * int64_t{channels} + 12);
}

void kesto_wpe(complex64* y, int32_t frames, int32_t channels, int32_t bins, complex64* state,
               float miu) {
  const int32_t C = channels, taps = 10 * C;
  complex64* filters = state;
  complex64* buffers = state + int64_t{taps} * C * bins;
  std::vector<complex64> err(C);
  for (int32_t t = 0; t < frames; ++t)
    for (int32_t f = 0; f < bins; ++f) {
      complex64* G = filters + int64_t{f} * taps * C;
      complex64* b = buffers + int64_t{f} * 12 * C;
      for (int32_t ch = 0; ch < C; ++ch) {
        complex64 sum = 0.0f;
        for (int32_t j = 0; j < taps; ++j) sum += G[int64_t{j} * C + ch] * b[j];
        err[ch] = y[(int64_t{t} * C + ch) * bins + f] - sum;
      }
      float power_im = 0.0f, power_re = 0.0f;
      for (int32_t ch = 0; ch < C; ++ch) {
        power_im += err[ch].imag() * err[ch].imag();
        power_re += err[ch].real() * err[ch].real();
      }
      float energy_re = 0.0f, energy_im = 0.0f;
      for (int32_t j = 0; j < taps; ++j) {
        energy_re += b[j].real() * b[j].real();
        energy_im += b[j].imag() * b[j].imag();
      }
      const float P = power_im + power_re, E = energy_re + energy_im;
      const float step = miu / std::sqrt(E * (0.5f * P) + 1e-9f);
      for (int32_t ch = 0; ch < C; ++ch) {
        const complex64 se = step * err[ch];
        for (int32_t j = 0; j < taps; ++j) G[int64_t{j} * C + ch] += se * std::conj(b[j]);
      }
      for (int32_t j = 0; j < taps; ++j) b[j] = b[j + C];
      for (int32_t ch = 0; ch < C; ++ch) {
        complex64& v = y[(int64_t{t} * C + ch) * bins + f];
        b[taps + ch] = v;
        v = err[ch];
      }
    }
}

}  // namespace zur_eredi::mobile
