#include "seqinfer/kernels/activation.h"

#include <cmath>

#include "seqinfer/kernels/vec_math.h"

namespace zur_eredi::mobile {
namespace {

float sigmoid1(float x) { return 1.0f / (std::exp(-x) + 1.0f); }

void relu(const Array<2, const float>& in, const Array<2, float>& out) {
  vec::map_rows(
      in, out, [](__m128 x) { return _mm_and_ps(x, _mm_cmpgt_ps(x, _mm_setzero_ps())); },
      [](float x) { return x > 0.0f ? x : 0.0f; });
}

void relu6(const Array<2, const float>& in, const Array<2, float>& out) {
  vec::map_rows(
      in, out,
      [](__m128 x) {
        __m128 pos = _mm_and_ps(x, _mm_cmpgt_ps(x, _mm_setzero_ps()));
        const __m128 six = _mm_set1_ps(6.0f);
        __m128 big = _mm_cmpge_ps(x, six);
        return _mm_or_ps(_mm_andnot_ps(big, pos), _mm_and_ps(big, six));
      },
      [](float x) { return x <= 0.0f ? 0.0f : (x < 6.0f ? x : 6.0f); });
}

__m128 abs4(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }

void softsign(const Array<2, const float>& in, const Array<2, float>& out) {
  vec::map_rows(
      in, out, [](__m128 x) { return _mm_div_ps(x, _mm_add_ps(abs4(x), _mm_set1_ps(1.0f))); },
      [](float x) { return x / (std::fabs(x) + 1.0f); });
}

float hsum(__m128 v) {
  alignas(16) float l[4];
  _mm_store_ps(l, v);
  return (l[0] + l[2]) + (l[1] + l[3]);
}

}  // namespace

void kesto_activation_fwd(KestoActivationType kind, const Array<2, const float>& input,
                          const Array<2, float>& output) {
  switch (kind) {
    case KestoActivationType::SIGMOID:
      vec::map_rows(input, output, vec::sigmoid4, sigmoid1);
      break;
    case KestoActivationType::TANH:
      vec::map_rows(input, output, vec::tanh4, [](float x) { return std::tanh(x); });
      break;
    case KestoActivationType::RELU:
      relu(input, output);
      break;
    case KestoActivationType::RELU6:
      relu6(input, output);
      break;
    case KestoActivationType::SOFTSIGN:
      softsign(input, output);
      break;
    case KestoActivationType::SOFTMAX:
      kesto_softmax(input, output);
      break;
    default:
      break;
  }
}

void kesto_softmax(const Array<2, const float>& input, const Array<2, float>& output) {
  const int64_t rows = output.rows();
  const int32_t cols = output.cols();
  if (rows <= 0 || cols <= 0) return;
  const int32_t vcols = cols & ~3;
  const __m128 floor64 = _mm_set1_ps(-64.0f);
  for (int64_t i = 0; i < rows; ++i) {
    const float* x = input.data() + i * input.ld();
    float* y = output.data() + i * output.ld();
    float m = -3.4028235e38f;
    for (int32_t j = 0; j < cols; ++j) m = x[j] > m ? x[j] : m;
    const __m128 mv = _mm_set1_ps(m);
    __m128 acc = _mm_setzero_ps();
    int32_t j = 0;
    for (; j < vcols; j += 4) {
      __m128 t = _mm_max_ps(_mm_sub_ps(_mm_loadu_ps(x + j), mv), floor64);
      __m128 e = vec::exp4(t);
      _mm_storeu_ps(y + j, e);
      acc = _mm_add_ps(acc, e);
    }
    float s = hsum(acc);
    for (; j < cols; ++j) {
      float t = x[j] - m;
      t = t > -64.0f ? t : -64.0f;
      y[j] = std::exp(t);
      s += y[j];
    }
    for (j = 0; j < cols; ++j) y[j] = y[j] / s;
  }
}

}  // namespace zur_eredi::mobile

namespace zur_eredi::xblas {

void xblas_sigmoid(int32_t rows, int32_t cols, const float* input, int32_t ldi, float* output,
                   int32_t ldo) {
  if (rows <= 0 || cols <= 0) return;
  mobile::vec::map_rows(mobile::make_matrix(input, rows, cols, ldi),
                        mobile::make_matrix(output, rows, cols, ldo), mobile::vec::sigmoid4,
                        mobile::sigmoid1);
}

namespace {
// Eight lanes over blocks of eight, one block of four into the first group,
// lanes combined as (0 + 2) + (1 + 3), then the tail one at a time.
template <typename F>
float lane_sum(const float* d, int32_t n, F term) {
  __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    a = _mm_add_ps(a, term(_mm_loadu_ps(d + i)));
    b = _mm_add_ps(b, term(_mm_loadu_ps(d + i + 4)));
  }
  if (i + 4 <= n) {
    a = _mm_add_ps(a, term(_mm_loadu_ps(d + i)));
    i += 4;
  }
  alignas(16) float l[4];
  _mm_store_ps(l, _mm_add_ps(a, b));
  float s = (l[0] + l[2]) + (l[1] + l[3]);
  for (; i < n; ++i) {
    _mm_store_ss(l, term(_mm_set_ss(d[i])));
    s += l[0];
  }
  return s;
}
}  // namespace

void xblas_layer_norm_gate(float* data, int32_t n, float epsilon) {
  if (n <= 0) return;
  const float sum = lane_sum(data, n, [](__m128 v) { return v; });
  const float mean = sum / static_cast<float>(n);
  const __m128 mv = _mm_set1_ps(mean);
  const float sq = lane_sum(data, n, [&](__m128 v) {
    __m128 d = _mm_sub_ps(v, mv);
    return _mm_mul_ps(d, d);
  });
  const float variance = sq / static_cast<float>(n);
  const float inverse = 1.0f / std::sqrt(variance + epsilon);
  for (int32_t i = 0; i < n; ++i) data[i] = (data[i] - mean) * inverse;
}

}  // namespace zur_eredi::xblas
