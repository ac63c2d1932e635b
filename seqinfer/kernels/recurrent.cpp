#include "seqinfer/kernels/recurrent.h"

#include <cmath>

#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/vec_math.h"

namespace zur_eredi::mobile {

void kesto_lstm_unit(const Array<2, const float>& gates,
                     const Array<1, const float>& peephole_input,
                     const Array<1, const float>& peephole_forget,
                     const Array<1, const float>& peephole_output, const Array<2, float>& cell,
                     const Array<2, float>& output, float clip_upper, float clip_lower,
                     int32_t batch) {
  const int32_t n = peephole_input.size(0);
  const bool clip = static_cast<double>(clip_upper - clip_lower) > 1e-6;
  const int32_t vn = n & ~3;
  const float* pi = peephole_input.data();
  const float* pf = peephole_forget.data();
  const float* po = peephole_output.data();
  for (int32_t b = 0; b < batch; ++b) {
    const float* g = gates.data() + static_cast<int64_t>(4) * n * b;
    float* c = cell.data() + b * cell.ld();
    float* h = output.data() + static_cast<int64_t>(n) * b;
    int32_t j = 0;
    for (; j < vn; j += 4) {
      const __m128 cv = _mm_loadu_ps(c + j);
      const __m128 i =
          vec::sigmoid4(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(pi + j), cv), _mm_loadu_ps(g + n + j)));
      const __m128 f = vec::sigmoid4(
          _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(pf + j), cv), _mm_loadu_ps(g + 2 * n + j)));
      const __m128 cand = vec::tanh4(_mm_loadu_ps(g + j));
      __m128 cn = _mm_add_ps(_mm_mul_ps(cand, i), _mm_mul_ps(f, cv));
      if (clip) cn = _mm_min_ps(_mm_set1_ps(clip_upper), _mm_max_ps(_mm_set1_ps(clip_lower), cn));
      const __m128 o = vec::sigmoid4(
          _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(po + j), cn), _mm_loadu_ps(g + 3 * n + j)));
      _mm_storeu_ps(c + j, cn);
      _mm_storeu_ps(h + j, _mm_mul_ps(vec::tanh4(cn), o));
    }
    for (; j < n; ++j) {
      const float cv = c[j];
      const float i = 1.0f / (std::exp(-(pi[j] * cv + g[n + j])) + 1.0f);
      const float f = 1.0f / (std::exp(-(pf[j] * cv + g[2 * n + j])) + 1.0f);
      const float cand = std::tanh(g[j]);
      float cn = cand * i + f * cv;
      if (clip) cn = std::fmin(clip_upper, std::fmax(clip_lower, cn));
      const float o = 1.0f / (std::exp(-(po[j] * cn + g[3 * n + j])) + 1.0f);
      c[j] = cn;
      h[j] = std::tanh(cn) * o;
    }
  }
}

namespace {
// Truncation toward zero; NaN and out-of-range values give the most negative
// integer so that the range test refuses them.
int32_t id_of(float v) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}
}  // namespace

bool kesto_embedding(const Array<2, const float>& ids, const Tensor* table,
                     const Array<2, float>& output) {
  const int32_t V = table->size(0);
  const int32_t D = table->size(1);
  const int64_t W = table->view_cols();
  const int64_t R = ids.rows();
  const int32_t L = ids.cols();
  enum { kFloat, kCol, kRow } form;
  if (table->data_type() == KestoDataType::FLOAT32) {
    form = kFloat;
  } else if (table->data_type() == KestoDataType::INT8 &&
             table->_quantization_type == KestoQuantizationType::KESTO_COL) {
    form = kCol;
  } else if (table->data_type() == KestoDataType::INT8 &&
             table->_quantization_type == KestoQuantizationType::KESTO_ROW) {
    form = kRow;
  } else {
    return false;
  }
  if (R == 0) return true;
  const Array<1, const float> s = form == kFloat ? Array<1, const float>() : table->scale();
  for (int64_t r = 0; r < R; ++r) {
    for (int32_t k = 0; k < L; ++k) {
      const int32_t id = id_of(ids.row(r)[k]);
      if (id < 0 || id >= V) return false;
      float* dst = output.data() + r * output.ld() + static_cast<int64_t>(k) * D;
      if (D <= 0) continue;
      if (form == kFloat) {
        kesto_copy(make_matrix(dst, 1, D, output.ld()),
                   make_matrix(table->data<const float>() + id * W, 1, static_cast<int32_t>(W)));
        continue;
      }
      const int8_t* q = table->data<const int8_t>() + id * W;
      for (int32_t j = 0; j < D; ++j)
        dst[j] = static_cast<float>(q[j]) * (form == kCol ? s.data()[j] : s.data()[id]);
    }
  }
  return true;
}

}  // namespace zur_eredi::mobile
