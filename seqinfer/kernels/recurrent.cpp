/*
 * Advances two peephole LSTM variants by one step and fills matrices with rows looked up from
 * float or INT8 tables. The LSTM steps walk batch rows one at a time, handling columns four wide
 * through the vec approximations and finishing the last n % 4 with the C library. Both overwrite
 * the cell, which carries state from one call to the next, so a sequence has to be fed in time
 * order. The lookups check the table's type first and then each id just before its row is read,
 * which means a refused id can leave earlier results behind.
 */
#include "seqinfer/kernels/recurrent.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/vec_math.h"

namespace zur_eredi::mobile {

// The extent n comes from peephole_input alone, so the other two peepholes must be at least that
// long. With gates, peepholes and clipping all zero and a cell value of 1, i = f = 0.5 and cand =
// 0, so the cell becomes 0.5 and the output tanh(0.5) * 0.5, about 0.231.
void kesto_lstm_unit(const Array<2, const float>& gates,
                     const Array<1, const float>& peephole_input,
                     const Array<1, const float>& peephole_forget,
                     const Array<1, const float>& peephole_output, const Array<2, float>& cell,
                     const Array<2, float>& output, float clip_upper, float clip_lower,
                     int32_t batch) {
  const int32_t n = peephole_input.size(0);
  // Equal bounds switch clipping off: 0 and 0 leave the cell unbounded, while 3 and -3 differ by 6
  // and clamp it.
  const bool clip = static_cast<double>(clip_upper - clip_lower) > 1e-6;
  // Rounds n down to a multiple of 4: for n = 10 the vector loop takes columns 0 to 7 and the
  // scalar loop 8 and 9.
  const int32_t vn = n & ~3;
  const float* pi = peephole_input.data();
  const float* pf = peephole_forget.data();
  const float* po = peephole_output.data();
  for (int32_t b = 0; b < batch; ++b) {
    // Gate and output rows are packed and stepped by n, whereas the cell keeps its own stride. The
    // 64-bit factor keeps the offset from overflowing for large batches.
    const float* g = gates.data() + static_cast<int64_t>(4) * n * b;
    float* c = cell.data() + b * cell.ld();
    float* h = output.data() + static_cast<int64_t>(n) * b;
    int32_t j = 0;
    for (; j < vn; j += 4) {
      // The old cell value is loaded once before anything is stored, because the input gate, the
      // forget gate and the carried term all need it and c is overwritten below.
      const __m128 cv = _mm_loadu_ps(c + j);
      const __m128 i =
          vec::sigmoid4(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(pi + j), cv), _mm_loadu_ps(g + n + j)));
      const __m128 f = vec::sigmoid4(
          _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(pf + j), cv), _mm_loadu_ps(g + 2 * n + j)));
      const __m128 cand = vec::tanh4(_mm_loadu_ps(g + j));
      __m128 cn = _mm_add_ps(_mm_mul_ps(cand, i), _mm_mul_ps(f, cv));
      // Clamping comes before the output gate and the store, so the peephole, the output and the
      // next step all see the clipped cell.
      if (clip) cn = _mm_min_ps(_mm_set1_ps(clip_upper), _mm_max_ps(_mm_set1_ps(clip_lower), cn));
      // Unlike the other two gates, the output gate peeps at the new cell cn, so it cannot be
      // computed earlier.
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
// Eight table bytes sign-extended to 32 bits in two groups of four (with the
// x86-64 base's SSE2 only), converted and scaled.
inline void dequantize8(const int8_t* q, __m128 lo_scale, __m128 hi_scale, float* dst) {
  // Loads exactly 8 bytes, so a full group at the end of a row does not read past it.
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
  // Pairing a byte with itself puts it in the high half of a word, and the arithmetic shift then
  // brings it down with its sign: 0xFE becomes 0xFEFE, then 0xFFFE, which is -2. The next two
  // lines repeat this from 16 to 32 bits.
  const __m128i words = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
  const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
  const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
  _mm_storeu_ps(dst, _mm_mul_ps(_mm_cvtepi32_ps(lo), lo_scale));
  _mm_storeu_ps(dst + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), hi_scale));
}

// Truncation toward zero; NaN and out-of-range values give the most negative
// integer so that the range test refuses them.
int32_t id_of(float v) {
  // The test is written as a negation so that NaN, which fails both comparisons, also takes this
  // return. The cast below would be undefined for such values.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}
}  // namespace

// Ids arrive as floats and are truncated, so 2.9 selects row 2. The table form is settled once up
// front, so an unsupported table is refused even when there are no id rows.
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
  // Only the quantised forms read a scale. By column it must hold at least D entries, by row one
  // for each id that can occur.
  const Array<1, const float> s = form == kFloat ? Array<1, const float>() : table->scale();
  for (int64_t r = 0; r < R; ++r) {
    for (int32_t k = 0; k < L; ++k) {
      const int32_t id = id_of(ids.row(r)[k]);
      if (id < 0 || id >= V) return false;
      float* dst = output.data() + r * output.ld() + static_cast<int64_t>(k) * D;
      // Sits after the range test, so a bad id is still refused when the table has no columns.
      if (D <= 0) continue;
      if (form == kFloat) {
        kesto_copy(make_matrix(dst, 1, D, output.ld()),
                   make_matrix(table->data<const float>() + id * W, 1, static_cast<int32_t>(W)));
        continue;
      }
      const int8_t* q = table->data<const int8_t>() + id * W;
      int32_t j = 0;
      if (form == kCol) {
        // Each column has its own scale, so every group of eight loads two fresh scale vectors: q
        // = -2 in a column of scale 0.5 gives -1.
        const float* scale = s.data();
        for (; j + 8 <= D; j += 8)
          dequantize8(q + j, _mm_loadu_ps(scale + j), _mm_loadu_ps(scale + j + 4), dst + j);
        for (; j < D; ++j) dst[j] = static_cast<float>(q[j]) * scale[j];
      } else {
        // The whole row shares the scale stored at its id, so one broadcast vector serves both
        // halves of each group.
        const float scale = s.data()[id];
        const __m128 v = _mm_set1_ps(scale);
        for (; j + 8 <= D; j += 8) dequantize8(q + j, v, v, dst + j);
        for (; j < D; ++j) dst[j] = static_cast<float>(q[j]) * scale;
      }
    }
  }
  return true;
}

namespace {

// Logistic function for the tail columns; it uses the library exponential, so its last bits can
// differ from sigmoid4.
float sigmoid1(float z) { return 1.0f / (1.0f + std::exp(-z)); }

// y = a·x + b element by element, four lanes at a time, then the tail.
inline __m128 affine4(const float* a, const float* x, const float* b, int32_t k) {
  return _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(x + k)), _mm_loadu_ps(b + k));
}

}  // namespace

// Each row takes two sweeps, because the output gate depends on the new cell and normalisation
// needs the complete block of n values. The first sweep produces the cell, the raw output gate and
// tanh of the cell; the second turns these into the output. Every peephole, scale and shift must
// hold at least n values, with n taken from peephole_i.
void kesto_lstm_with_layer_norm_unit(
    const Array<2, float>& gates, const Array<2, float>& cell,
    const Array<1, const float>& peephole_i, const Array<1, const float>& scale_i,
    const Array<1, const float>& shift_i, const Array<1, const float>& peephole_f,
    const Array<1, const float>& scale_f, const Array<1, const float>& shift_f,
    const Array<1, const float>& scale_c, const Array<1, const float>& shift_c,
    const Array<1, const float>& peephole_o, const Array<1, const float>& scale_o,
    const Array<1, const float>& shift_o, const Array<1, const float>& scale_m,
    const Array<1, const float>& shift_m, const Array<2, float>& output, float epsilon,
    int32_t rows) {
  if (rows < 1) return;
  const int32_t n = peephole_i.size(0);
  const int32_t vn = n & ~3;
  const float *pi = peephole_i.data(), *pf = peephole_f.data(), *po = peephole_o.data();
  const float *si = scale_i.data(), *bi = shift_i.data(), *sf = scale_f.data(),
              *bf = shift_f.data(), *sc = scale_c.data(), *bc = shift_c.data(),
              *so = scale_o.data(), *bo = shift_o.data(), *sm = scale_m.data(),
              *bm = shift_m.data();
  for (int32_t r = 0; r < rows; ++r) {
    float* i = gates.data() + static_cast<int64_t>(4) * n * r;
    float* f = i + n;
    float* o = i + 2 * n;
    float* c = i + 3 * n;
    float* cp = cell.row(r);
    float* h = output.data() + static_cast<int64_t>(n) * r;
    // The peephole terms use the cell of the previous step and must be added before normalisation,
    // as they are part of what is normalised. The candidate block c takes no peephole.
    for (int32_t k = 0; k < n; ++k) {
      i[k] += pi[k] * cp[k];
      f[k] += pf[k] * cp[k];
    }
    xblas::xblas_layer_norm_gate(i, n, epsilon);
    xblas::xblas_layer_norm_gate(f, n, epsilon);
    xblas::xblas_layer_norm_gate(c, n, epsilon);
    int32_t k = 0;
    for (; k < vn; k += 4) {
      // Scale and shift are applied on the fly to the normalised values and not written back, so
      // the gate buffer keeps the values before scaling.
      const __m128 ig = vec::sigmoid4(affine4(si, i, bi, k));
      const __m128 fg = vec::sigmoid4(affine4(sf, f, bf, k));
      const __m128 g = vec::tanh4(affine4(sc, c, bc, k));
      const __m128 cn = _mm_add_ps(_mm_mul_ps(ig, g), _mm_mul_ps(fg, _mm_loadu_ps(cp + k)));
      _mm_storeu_ps(cp + k, cn);
      // Adds the peephole of the updated cell to the output gate, which is still unnormalised
      // here.
      _mm_storeu_ps(o + k, _mm_add_ps(_mm_loadu_ps(o + k), _mm_mul_ps(_mm_loadu_ps(po + k), cn)));
      // h serves as temporary storage for tanh of the new cell until the second sweep.
      _mm_storeu_ps(h + k, vec::tanh4(cn));
    }
    for (; k < n; ++k) {
      const float ig = sigmoid1(si[k] * i[k] + bi[k]);
      const float fg = sigmoid1(sf[k] * f[k] + bf[k]);
      const float g = std::tanh(sc[k] * c[k] + bc[k]);
      const float cn = ig * g + fg * cp[k];
      cp[k] = cn;
      o[k] += po[k] * cn;
      h[k] = std::tanh(cn);
    }
    // Both blocks are complete only now; normalising them inside the loop would use partly updated
    // rows.
    xblas::xblas_layer_norm_gate(o, n, epsilon);
    xblas::xblas_layer_norm_gate(h, n, epsilon);
    for (k = 0; k < vn; k += 4)
      _mm_storeu_ps(h + k, _mm_mul_ps(vec::sigmoid4(affine4(so, o, bo, k)), affine4(sm, h, bm, k)));
    for (; k < n; ++k) h[k] = sigmoid1(so[k] * o[k] + bo[k]) * (sm[k] * h[k] + bm[k]);
  }
}

// The accepted list restricts INT8 tables only; a FLOAT32 table passes whatever it contains. The
// output may be narrower than the table, in which case the leading values of each row are taken.
bool kesto_embedding_v2(const Array<2, const int32_t>& ids, const Tensor* table, float scale,
                        int32_t count, const Array<2, float>& out,
                        std::initializer_list<KestoQuantizationType> accepted) {
  const KestoDataType type = table->data_type();
  const int64_t rows = table->view_rows();
  const int64_t width = table->view_cols();
  const int32_t C = out.cols();
  if (type == KestoDataType::INT8) {
    const KestoQuantizationType quan_type = table->_quantization_type;
    bool known = false;
    std::string condition;
    // Builds the text of the failed condition alongside the test, joining the accepted types with
    // " || ", so that the report names what was allowed.
    for (KestoQuantizationType q : accepted) {
      known = known || q == quan_type;
      if (!condition.empty()) condition += " || ";
      condition += q == KestoQuantizationType::KESTO_COL   ? "quan_type == KestoQuantizationType::KESTO_COL"
                   : q == KestoQuantizationType::KESTO_ROW ? "quan_type == KestoQuantizationType::KESTO_ROW"
                                                           : "quan_type == KestoQuantizationType::NO_QUANTIZATION_TYPE";
    }
    if (!known) {
      KESTO_REPORT("%s was not true.", condition.c_str());
      return false;
    }
  } else if (type != KestoDataType::FLOAT32) {
    KESTO_REPORT("%s was not true.", "false");
    return false;
  }
  // A row narrower than the output would be read past its end.
  KESTO_CHECK(C <= width, false);
  const Array<1, const float> s = type == KestoDataType::INT8 ? table->scale() : Array<1, const float>();
  for (int32_t i = 0; i < count; ++i) {
    // Ids are read as one flat run of count values, without regard to a row stride in ids.
    const int32_t index = ids.data()[i];
    KESTO_CHECK(index >= 0, false);
    if (!(index < rows)) {
      KESTO_REPORT("%s was not true.", "index < weight.size(0)");
      return false;
    }
    float* dst = out.row(i);
    if (type == KestoDataType::FLOAT32) {
      std::memcpy(dst, table->data<const float>() + index * width, sizeof(float) * C);
      continue;
    }
    // A scale vector shorter than the table would be read past its end.
    KESTO_CHECK(index < s.size(0), false);
    const int8_t* q = table->data<const int8_t>() + index * width;
    const float f = s.data()[index];
    for (int32_t j = 0; j < C; ++j) dst[j] = static_cast<float>(q[j]) * f;
  }
  // Scaling runs in place over the count rows just written, after the loop, so an early return
  // leaves rows unscaled. A factor within 1e-6 of 1 skips the pass.
  if (std::fabs(scale - 1.0f) > 1e-6f) {
    const auto all = make_matrix(out.data(), count, C, out.ld());
    kesto_scale(all, all, scale);
  }
  return true;
}

}  // namespace zur_eredi::mobile
