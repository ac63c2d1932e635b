#include "seqinfer/mobile/math/fft.h"

#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"

namespace zur_eredi::mobile {
namespace {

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

// The complex transform of plan.n points from `in` (any buffer not a
// scratch of the plan); the result is in the returned scratch.
complex64* transform(FftPlan& plan, const complex64* in, float sign) {
  const int32_t n = plan.n;
  const std::vector<int32_t>& f = plan.factors;
  const int32_t stages = f[0];
  const int32_t p = f[2 + 2 * (stages - 1)];
  const int32_t u = n / p;
  complex64* src = plan.scratch_a.data();
  complex64* dst = plan.scratch_b.data();
  for (int32_t g = 0; g < u; ++g) small_dft(in + g, u, p, sign, src + int64_t{g} * p);
  const complex64* tw = plan.twiddles.data();
  int32_t w = p;
  const int32_t quarter = n / 4;
  for (int32_t stage = stages - 2; stage >= 0; --stage) {
    const int32_t groups = n / (4 * w);
    for (int32_t a = 0; a < groups; ++a)
      for (int32_t k = 0; k < w; ++k) {
        complex64 v[4];
        for (int r = 0; r < 4; ++r) v[r] = src[int64_t{a} * w + k + int64_t{r} * quarter];
        for (int r = 1; r < 4; ++r) {
          const complex64 t = tw[int64_t{r - 1} * w + k];
          v[r] *= sign < 0 ? t : std::conj(t);
        }
        complex64 out[4];
        small_dft(v, 1, 4, sign, out);
        for (int s = 0; s < 4; ++s) dst[int64_t{a} * 4 * w + k + int64_t{s} * w] = out[s];
      }
    tw += int64_t{3} * w;
    w *= 4;
    std::swap(src, dst);
  }
  return src;
}

}  // namespace

bool is_power_of_two(int64_t n) { return n >= 1 && (n & (n - 1)) == 0; }

bool make_fft_plan(int32_t n, FftPlan* plan) {
  // Only powers of two factor into the radices the passes implement.
  KESTO_CHECK_AS(is_power_of_two(n) && n <= (1 << 24), "_nfft is a power of two", false);
  plan->n = n;
  const std::vector<int32_t> pairs = factorise(n);
  const int32_t stages = static_cast<int32_t>(pairs.size() / 2);
  plan->factors.assign(2, 0);
  plan->factors[0] = stages;
  plan->factors[1] = stages > 0 ? n / pairs[pairs.size() - 2] : 1;
  plan->factors.insert(plan->factors.end(), pairs.begin(), pairs.end());
  plan->twiddles.clear();
  // Tables in the order the passes run: the second-to-last pair first.
  for (int32_t s = stages - 2; s >= 0; --s) {
    const int32_t p = pairs[2 * s], w = pairs[2 * s + 1];
    const int32_t d = n / (p * w);
    for (int32_t r = 1; r < p; ++r)
      for (int32_t k = 0; k < w; ++k) {
        const float theta =
            ((static_cast<float>(r) * (static_cast<float>(d) * -6.2831855f)) *
             static_cast<float>(k)) /
            static_cast<float>(n);
        plan->twiddles.emplace_back(std::cos(theta), std::sin(theta));
      }
  }
  plan->scratch_a.assign(n, {});
  plan->scratch_b.assign(n, {});
  plan->input.assign(n, {});
  return true;
}

bool make_ifft_plan(int32_t n, IFftPlan* plan) {
  KESTO_CHECK_AS(is_power_of_two(n) && n >= 2 && n <= (1 << 24), "_nfft is a power of two",
                 false);
  plan->n = n;
  const int32_t c = n / 2;
  if (!make_fft_plan(c, &plan->half)) return false;
  plan->super_twiddles.clear();
  if (n > 3)
    for (int32_t j = 0; j < c / 2; ++j) {
      const float phi =
          (static_cast<float>(j + 1) / static_cast<float>(c) + 0.5f) * -3.1415927f;
      plan->super_twiddles.emplace_back(std::cos(phi), std::sin(phi));
    }
  plan->scratch.assign(n, {});
  return true;
}

void kesto_rfft(FftPlan& plan, const float* x, complex64* out) {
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
  // The first pass reads the frame as complex values from a buffer of
  // its own, apart from the two it alternates between.
  complex64* in = plan.input.data();
  for (int32_t j = 0; j < n; ++j) in[j] = {x[j], 0.0f};
  const complex64* X = transform(plan, in, -1.0f);
  std::memcpy(out, X, sizeof(complex64) * (n / 2 + 1));
}

void kesto_irfft(IFftPlan& plan, const complex64* X, float* y) {
  const int32_t n = plan.n, c = n / 2;
  complex64* Z = plan.scratch.data();
  Z[0] = {(X[0].real() + X[c].real()) * 0.5f, (X[0].real() - X[c].real()) * 0.5f};
  for (int32_t k = 1; k <= c / 2; ++k) {
    const complex64 F = X[k], H = std::conj(X[c - k]);
    const complex64 e = F + H, d = F - H;
    const complex64 o = d * std::conj(plan.super_twiddles[k - 1]);
    Z[k] = (e + o) * 0.5f;
    Z[c - k] = std::conj(e - o) * 0.5f;
  }
  const float scale = 1.0f / static_cast<float>(c);
  if (c == 1) {
    y[0] = Z[0].real();
    y[1] = Z[0].imag();
    return;
  }
  const complex64* z = c == 2 ? nullptr : transform(plan.half, Z, 1.0f);
  for (int32_t j = 0; j < c; ++j) {
    const complex64 v = c == 2 ? (j == 0 ? Z[0] + Z[1] : Z[0] - Z[1]) * scale : z[j] * scale;
    y[2 * j] = v.real();
    y[2 * j + 1] = v.imag();
  }
}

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
