// Layer normalisation eight values at a time.
#include <immintrin.h>

#include "visioninfer/jit/anchors.h"
#include "visioninfer/jit/cpu_info.h"
#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/intrinsic.h"

namespace varsok::lite::jit::more::intrinsic {
namespace {

// Folds the upper half onto the lower, then adds the pairs. Float addition depends on order, so
// another grouping can change the last bits of mean and variance.
VISIONINFER_AVX float Reduce(__m256 a) {
  alignas(32) float l[8];
  _mm256_store_ps(l, a);
  return ((l[0] + l[4]) + (l[1] + l[5])) + ((l[2] + l[6]) + (l[3] + l[7]));
}

VISIONINFER_AVX __m256 Combine(__m256 a, __m256 b, bool multiply) {
  return multiply ? _mm256_mul_ps(a, b) : _mm256_add_ps(a, b);
}

// The whole blocks multiplied by (or added to) v, then the overlapping last
// one saved before and written after, so every value of out takes v once.
VISIONINFER_AVX void Apply(float* out, const float* v, int full, int rest, int right,
                           bool multiply) {
  __m256 tail = _mm256_setzero_ps();
  // Read before the loop changes the overlap. With right = 11 the tail covers values 3 to 10 and
  // the loop rewrites 0 to 7; storing from the saved copy leaves 3 to 7 scaled once, not twice.
  if (rest > 0) tail = _mm256_loadu_ps(out + right - 8);
  for (int j = 0; j < full; j += 8) {
    _mm256_storeu_ps(out + j, Combine(_mm256_loadu_ps(out + j), _mm256_loadu_ps(v + j), multiply));
  }
  if (rest > 0) {
    _mm256_storeu_ps(out + right - 8, Combine(tail, _mm256_loadu_ps(v + right - 8), multiply));
  }
}

}  // namespace

// Normalises `height` rows of `right` values, leaving one mean and one variance per row in mean
// and var. scale and bias, when given, hold `right` values shared by the rows; null skips that
// step.
VISIONINFER_AVX void LayerNorm(float* x, float* out, float* mean, float* var, const float* scale,
                               const float* bias, int height, float epsilon, int right) {
  const int rest = right % 8, full = right - rest;
  const float r = static_cast<float>(1.0f / right);
  // Lanes 8 − rest … 7 of the last block are the row's own remaining values.
  alignas(32) int32_t lanes[8];
  // For right = 11, rest is 3 and the last block loads values 3 to 10; lanes 5 to 7 are kept,
  // which are values 8 to 10.
  for (int l = 0; l < 8; ++l) lanes[l] = l >= 8 - rest ? -1 : 0;
  const __m256 mask = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<__m256i*>(lanes)));
  for (int i = 0; i < height; ++i) {
    // Widened before multiplying, so the offset of a late row does not overflow int.
    const float* xr = x + static_cast<int64_t>(i) * right;
    float* o = out + static_cast<int64_t>(i) * right;
    __m256 sum = _mm256_setzero_ps();
    for (int j = 0; j < full; j += 8) sum = _mm256_add_ps(sum, _mm256_loadu_ps(xr + j));
    // Without the mask the values shared with the previous block would count twice in the sum.
    if (rest > 0) sum = _mm256_add_ps(sum, _mm256_and_ps(mask, _mm256_loadu_ps(xr + right - 8)));
    mean[i] = Reduce(sum) * r;
    const __m256 m = _mm256_set1_ps(mean[i]);
    __m256 sq = _mm256_setzero_ps();
    for (int j = 0; j < full; j += 8) {
      const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(xr + j), m);
      sq = _mm256_add_ps(sq, _mm256_mul_ps(d, d));
    }
    if (rest > 0) {
      const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(xr + right - 8), m);
      sq = _mm256_add_ps(sq, _mm256_and_ps(mask, _mm256_mul_ps(d, d)));
    }
    // The squares are divided by the full count, not by one less, and the stored variance does not
    // include epsilon.
    var[i] = Reduce(sq) * r;
    // A positive epsilon keeps the divisor above zero for a row of equal values, whose variance is
    // 0.
    const __m256 sigma = _mm256_sqrt_ps(_mm256_set1_ps(var[i] + epsilon));
    for (int j = 0; j < full; j += 8) {
      _mm256_storeu_ps(o + j, _mm256_div_ps(_mm256_sub_ps(_mm256_loadu_ps(xr + j), m), sigma));
    }
    if (rest > 0) {
      // No mask is needed: the overlap is computed again from the input and gets the same result.
      _mm256_storeu_ps(o + right - 8,
                       _mm256_div_ps(_mm256_sub_ps(_mm256_loadu_ps(xr + right - 8), m), sigma));
    }
    // Scale goes before bias, giving normalised * scale + bias; swapping them would scale the bias
    // too.
    if (scale != nullptr) Apply(o, scale, full, rest, right, true);
    if (bias != nullptr) Apply(o, bias, full, rest, right, false);
  }
}

namespace {

class LayerNormKernel : public KernelMore<LayerNormTuple<float>> {
 public:
  LayerNormKernel() : KernelMore(LayerNorm) {}
  const char* ImplType() const override { return "Intrinsic"; }
  bool CanBeUsed(const int& right) const override {
    // A row shorter than 8 would make right - 8 negative and the last block start ahead of it.
    return x86::MayIUse(x86::isa_avx) && right > 7;
  }
};

// The comma operator calls the reference anchor first, then inserts the kernel; the initialiser
// runs while the library loads.
const bool kRegistered = (LiteTouchJitKernelReg_kLayerNorm_refer_CPUPlace_(),
                          JitKernelRegistrarFunctor<KernelPool, CPUPlace, LayerNormKernel>()(
                              KernelKey(kLayerNorm, CPUPlace())));

}  // namespace
}  // namespace varsok::lite::jit::more::intrinsic

int LiteTouchJitKernelReg_kLayerNorm_intrinsic_CPUPlace_() { return 0; }
