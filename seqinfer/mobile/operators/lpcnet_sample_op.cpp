#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

bool kesto_sparse32_valid(const Sparse32View& w, int32_t held, int32_t M) {
  const int32_t K = w.rows;
  if (K > held || w.columns != M || K < 4 || K % 4 != 0 || M < 16 || M % 16 != 0) return false;
  if (w.diag.data() == nullptr || w.index.data() == nullptr) return false;
  const int32_t L = w.index.size(0);
  const int32_t* idx = w.index.data();
  int32_t at = 0;
  for (int32_t g = 0; g < M / 16; ++g) {
    if (at >= L) return false;
    const int32_t n = idx[at++];
    if (n < 0 || n > L - at) return false;
    for (int32_t e = 0; e < n; ++e, ++at)
      if (idx[at] < 0 || idx[at] >= K) return false;
  }
  // Every listed entry has its 16 weights and nothing is left over.
  return at == L;
}

void kesto_sparse32_gemv(const Sparse32View& w, const float* x, float* y) {
  const int32_t K = w.rows, M = w.columns;
  const float* diag = w.diag.data();
  for (int32_t i = 0; i < M; i += 4) {
    const int32_t from = i % K;
    _mm_storeu_ps(y + i, _mm_mul_ps(_mm_loadu_ps(diag + i), _mm_loadu_ps(x + from)));
  }
  const int32_t* idx = w.index.data();
  const float* v = w.values.data();
  for (int32_t g = 0; g < M / 16; ++g) {
    float* out = y + 16 * g;
    __m128 y0 = _mm_loadu_ps(out), y1 = _mm_loadu_ps(out + 4), y2 = _mm_loadu_ps(out + 8),
           y3 = _mm_loadu_ps(out + 12);
    const int32_t n = *idx++;
    for (int32_t e = 0; e < n; ++e, v += 16) {
      const __m128 xj = _mm_set1_ps(x[*idx++]);
      y0 = _mm_add_ps(y0, _mm_mul_ps(_mm_loadu_ps(v), xj));
      y1 = _mm_add_ps(y1, _mm_mul_ps(_mm_loadu_ps(v + 4), xj));
      y2 = _mm_add_ps(y2, _mm_mul_ps(_mm_loadu_ps(v + 8), xj));
      y3 = _mm_add_ps(y3, _mm_mul_ps(_mm_loadu_ps(v + 12), xj));
    }
    _mm_storeu_ps(out, y0);
    _mm_storeu_ps(out + 4, y1);
    _mm_storeu_ps(out + 8, y2);
    _mm_storeu_ps(out + 12, y3);
  }
}

float kesto_mulaw_expand(float x, float divisor) {
  const float v = x - 128.0f;
  const float sign = v >= 0.0f ? 128.50196f : -128.50196f;
  return roundf(((expf((std::fabs(v) * 0.0078125f) * 5.5451775f) - 1.0f) * sign) / divisor);
}

namespace {

constexpr int32_t channel = 8;
constexpr int32_t kTaps = 128;
constexpr int32_t kHistory = kTaps - 1;

// The sample-rate half of a multi-band vocoder: per step two GRUs draw one
// μ-law class for each of 8 bands; a frame's classes are expanded, scaled
// and merged into the full band by 128-tap synthesis filters. The GRU
// states, the filter histories and the last classes go on from call to call.
class LpcnetSampleOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK_AS(_inputs.size() == 15u, "input_num == 15u", false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    KESTO_CHECK(_inputs[4]->data_type() == KestoDataType::SPARSE32, false);
    _threshold = _attributes->get_repeated_attribute<float>("threshold", {});
    if (_threshold.empty()) _threshold.assign(channel, 0.005f);
    if (_threshold.size() == 1u) _threshold.assign(channel, _threshold[0]);
    KESTO_CHECK(_threshold.size() == 1u || static_cast<int>(_threshold.size()) == channel, false);
    for (float threshold : _threshold) KESTO_CHECK(threshold >= 0.f && threshold < 1.f, false);

    _random_low = _attributes->get_repeated_attribute<float>("random_low", {});
    _random_hi = _attributes->get_repeated_attribute<float>("random_hi", {});
    KESTO_CHECK(_random_low.size() == _random_hi.size(), false);
    if (_random_low.empty()) {
      _random_low.assign(channel, 0.0f);
      _random_hi.assign(channel, 1.0f);
    }
    KESTO_CHECK(static_cast<int>(_random_low.size()) == channel, false);
    for (size_t i = 0; i < _random_low.size(); ++i)
      KESTO_CHECK(_random_hi[i] > _random_low[i], false);
    // After the model's own checks: the states are sized, and every step
    // reads the weights, by what these hold; a registration before them
    // would size a state by a count the checks refuse.
    if (!check_shapes()) return false;
    add_state(Shape{1, _na}, false, KestoDataType::FLOAT32);
    add_state(Shape{1, _nb}, false, KestoDataType::FLOAT32);
    add_state(Shape{channel, kHistory}, false, KestoDataType::FLOAT32);
    add_state(Shape{1, channel}, false, KestoDataType::FLOAT32);
    KESTO_CHECK_AS(_states.size() == 4u, "the states are registered", false);
    return true;
  }

  bool optimizatize() override {
    // An int8 projection stays as stored; the product wrapper refuses it in run.
    transpose_tensor(_inputs[2], false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const int32_t upsample = _outputs[0]->size(1);
    KESTO_CHECK(upsample == 160 || upsample == 80, false);
    // The projection and the steps read D features a frame.
    KESTO_CHECK_AS(
        x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 && x->size(x->ndim() - 1) == _d,
        "input 0 is [F, D]", false);
    const int32_t F = static_cast<int32_t>(x->view_rows());
    if (!resize_to(_outputs[0], Shape{F, upsample})) return false;
    if (_outputs.size() == 2u && !resize_to(_outputs[1], Shape{F, upsample})) return false;
    const int64_t H = _h;
    return grow_scratch(_graph,
                        (int64_t{F} + 1) * H + 3 * _na + (_na + _d) + 6 * int64_t{_nb} + 16 * _c);
  }

  bool run() override {
    const int32_t upsample = _outputs[0]->size(1);
    KESTO_CHECK(upsample == 160 || upsample == 80, false);

    const Tensor* x = _inputs[0];
    const int32_t F = static_cast<int32_t>(x->view_rows()), D = _d, H = _h, Na = _na, Nb = _nb,
                  C = _c, P = _p;
    const CMat feats = make_matrix(x->data<const float>(), F, D);
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    const Mat proj = make_matrix(ws, F, H);
    float* a = ws + int64_t{F} * H;
    float* rA = a + H;
    float* v = rA + 3 * Na;
    float* xB = v + Na + D;
    float* rB = xB + 3 * Nb;
    float* o = rB + 3 * Nb;
    if (!kesto_gemm_wrapper(feats, false, _inputs[2], true, proj, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(CMat(proj), as_vector(_inputs[3]), proj);
    std::vector<float> threshold = _threshold;
    if (!_graph->_subrnn_thresholds.empty()) threshold = _graph->_subrnn_thresholds;
    KESTO_CHECK(static_cast<int>(threshold.size()) == channel, false);

    // The tables are read as their rows, at their own row strides.
    const CMat emb = _inputs[1]->view<const float>(), b11 = _inputs[11]->view<const float>(),
               f12 = _inputs[12]->view<const float>(), filters = _inputs[13]->view<const float>();
    const float *b5 = _inputs[5]->data<const float>(), *b7 = _inputs[7]->data<const float>(),
                *b9 = _inputs[9]->data<const float>(), *divisors = _inputs[14]->data<const float>();
    const Sparse32View w4 = _inputs[4]->as_sparse32(), w6 = _inputs[6]->as_sparse32(),
                       w8 = _inputs[8]->as_sparse32(), w10 = _inputs[10]->as_sparse32();
    float* hA = _states[0]->data<float>();
    float* hB = _states[1]->data<float>();
    float* history = _states[2]->data<float>();
    int32_t* last = _states[3]->data<int32_t>();
    int32_t idx[channel];
    for (int k = 0; k < channel; ++k) {
      idx[k] = last[k] + 128;
      // A state filled with a non-zero initial value holds no class: start
      // from the μ-law zero, as after a plain clear.
      if (idx[k] < 0 || idx[k] >= P) idx[k] = 128;
    }
    std::vector<float> logits(static_cast<size_t>(channel) * C), probs(logits.size());
    std::vector<float> block(static_cast<size_t>(upsample) + kHistory),
        synth(static_cast<size_t>(upsample));
    std::vector<float> expanded(static_cast<size_t>(upsample));
    const Mat logit_rows = make_matrix(logits.data(), channel, C),
              prob_rows = make_matrix(probs.data(), channel, C);
    float* out = _outputs[0]->data<float>();
    float* bands = _outputs.size() == 2u ? _outputs[1]->data<float>() : nullptr;
    const int32_t steps = upsample / channel;
    for (int32_t f = 0; f < F; ++f) {
      float* row = out + int64_t{f} * upsample;
      for (int32_t s = 0; s < steps; ++s) {
        std::memcpy(a, proj.row(f), sizeof(float) * H);
        for (int k = 0; k < channel; ++k) {
          const float* e = emb.row(k * P + idx[k]);
          for (int32_t j = 0; j < H; ++j) a[j] += e[j];
        }
        kesto_sparse32_gemv(w4, hA, rA);
        for (int32_t j = 0; j < 3 * Na; ++j) rA[j] += b5[j];
        gru_cell_row(a, rA, nullptr, hA, v, Na, false);
        std::memcpy(v + Na, feats.row(f), sizeof(float) * D);
        kesto_sparse32_gemv(w6, v, xB);
        kesto_sparse32_gemv(w8, hB, rB);
        for (int32_t j = 0; j < 3 * Nb; ++j) {
          xB[j] += b7[j];
          rB[j] += b9[j];
        }
        gru_cell_row(xB, rB, nullptr, hB, hB, Nb, false);
        kesto_sparse32_gemv(w10, hB, o);
        const Mat om = make_matrix(o, channel, 2 * C);
        for (int k = 0; k < channel; ++k)
          for (int32_t j = 0; j < 2 * C; ++j) om.row(k)[j] += b11.row(k)[j];
        kesto_softsign(CMat(om), om);
        for (int k = 0; k < channel; ++k)
          for (int32_t j = 0; j < 2 * C; ++j) om.row(k)[j] *= f12.row(k)[j];
        for (int k = 0; k < channel; ++k)
          for (int32_t j = 0; j < C; ++j) logits[k * C + j] = om.row(k)[j] + om.row(k)[C + j];
        kesto_softmax(CMat(logit_rows), prob_rows);
        if (!choose(prob_rows, threshold, idx)) return false;
        for (int k = 0; k < channel; ++k) row[channel * s + k] = static_cast<float>(idx[k]);
      }
      for (int32_t c = 0; c < upsample; ++c)
        row[c] = kesto_mulaw_expand(row[c], divisors[c % channel]);
      if (bands) std::memcpy(bands + int64_t{f} * upsample, row, sizeof(float) * upsample);
      synthesise(row, filters, history, block.data(), synth.data(), upsample);
      for (int32_t n = 0; n < upsample; ++n) row[n] = synth[n] * 32767.0f * 8.0f;
    }
    for (int k = 0; k < channel; ++k) last[k] = idx[k] - 128;
    return true;
  }

 private:
  // The set-up checks every product and table lookup of a step rests on.
  bool check_shapes() {
    const Tensor *emb = _inputs[1], *proj = _inputs[2];
    KESTO_CHECK_AS(!_outputs.empty(), "output_num >= 1u", false);
    // Read in the sparse layout: bytes of another type are not taken as one.
    KESTO_CHECK(_inputs[6]->data_type() == KestoDataType::SPARSE32, false);
    KESTO_CHECK(_inputs[8]->data_type() == KestoDataType::SPARSE32, false);
    KESTO_CHECK(_inputs[10]->data_type() == KestoDataType::SPARSE32, false);
    // Its type is the product wrapper's to take or refuse, on the first call.
    KESTO_CHECK_AS(relaid_view_holds(proj), "input 2 is [D, H]", false);
    _d = proj->raw_height();
    const int32_t H = _h = proj->raw_width();
    _na = _inputs[4]->size(0);
    _nb = _inputs[8]->size(0);
    // GRU A reads the first 3 · Na values of its input row of H.
    KESTO_CHECK_AS(_d >= 1 && _na >= 1 && int64_t{H} >= 3 * int64_t{_na}, "H >= 3 * Na", false);
    // The products below are 32-bit: a model's sizes must keep them so.
    KESTO_CHECK_AS(_nb >= 0 && _nb <= INT32_MAX / 3 && int64_t{_na} + _d <= INT32_MAX,
                   "Na + D and 3 * Nb fit in 32 bits", false);
    KESTO_CHECK_AS(_inputs[10]->size(1) % 16 == 0 && _inputs[10]->size(1) >= 16,
                   "input 10 is [Nb, 16 * C]", false);
    _c = _inputs[10]->size(1) / 16;
    // Each product reads the first K values of its vector: GRU A's state,
    // GRU B's input row, GRU B's state (twice).
    KESTO_CHECK_AS(kesto_sparse32_valid(_inputs[4]->as_sparse32(), _na, 3 * _na),
                   "input 4 is a sparse [Na, 3 * Na]", false);
    KESTO_CHECK_AS(kesto_sparse32_valid(_inputs[6]->as_sparse32(), _na + _d, 3 * _nb),
                   "input 6 is a sparse [Na + D, 3 * Nb]", false);
    KESTO_CHECK_AS(kesto_sparse32_valid(_inputs[8]->as_sparse32(), _nb, 3 * _nb),
                   "input 8 is a sparse [Nb, 3 * Nb]", false);
    KESTO_CHECK_AS(kesto_sparse32_valid(_inputs[10]->as_sparse32(), _nb, 16 * _c),
                   "input 10 is a sparse [Nb, 16 * C]", false);
    // The embeddings are 8 tables of P rows of at least H values.
    _p = static_cast<int32_t>(std::min<int64_t>(emb->view_rows() / channel, INT32_MAX));
    KESTO_CHECK_AS(view_holds(emb, int64_t{channel} * _p, H), "input 1 is [8 * P, H]", false);
    // The cleared previous class, 128, must be a row of every band's table.
    KESTO_CHECK_AS(_p >= _c && _p > 128, "P >= C && P > 128", false);
    // The vectors are read for their first values, the tables [8, 2 C] and
    // [8, 128] for the first values of their first 8 rows.
    const struct {
      int input;
      int64_t rows, count;
      const char* what;
    } plain[] = {{1, 0, 0, "input 1 is [8 * P, H]"},
                 {3, 1, H, "input 3 holds H values"},
                 {5, 1, 3 * int64_t{_na}, "input 5 holds 3 * Na values"},
                 {7, 1, 3 * int64_t{_nb}, "input 7 holds 3 * Nb values"},
                 {9, 1, 3 * int64_t{_nb}, "input 9 holds 3 * Nb values"},
                 {11, channel, 2 * int64_t{_c}, "input 11 is [8, 2 * C]"},
                 {12, channel, 2 * int64_t{_c}, "input 12 is [8, 2 * C]"},
                 {13, channel, kTaps, "input 13 is [8, 128]"},
                 {14, 1, channel, "input 14 holds 8 values"}};
    for (const auto& p : plain) {
      const Tensor* t = _inputs[p.input];
      const bool holds = p.rows == 1 ? t->size() >= p.count : view_holds(t, p.rows, p.count);
      KESTO_CHECK_AS(t->data_type() == KestoDataType::FLOAT32 && holds &&
                         (t->size() == 0 || t->ptr() != nullptr),
                     p.what, false);
    }
    for (const Tensor* y : _outputs)
      KESTO_CHECK_AS(y->data_type() == KestoDataType::FLOAT32, "the outputs are FLOAT32", false);
    return true;
  }

  // One class per band: the callback's, or a draw from the thresholded
  // distribution scaled into the band's range.
  bool choose(const Mat& probs, const std::vector<float>& threshold, int32_t* idx) {
    const int32_t C = _c;
    if (_graph->_subrnn_call_back) {
      std::vector<float> copy(probs.data(), probs.data() + int64_t{channel} * C);
      int32_t classes[channel] = {};
      _graph->_subrnn_call_back(copy.data(), classes, channel, C, _graph->_subrnn_call_back_arg);
      for (int k = 0; k < channel; ++k) {
        // The class indexes the band's embedding table.
        KESTO_CHECK_AS(classes[k] >= 0 && classes[k] < _p, "callback classes lie in 0 .. P - 1",
                       false);
        idx[k] = classes[k];
      }
      return true;
    }
    for (int k = 0; k < channel; ++k) {
      float* p = probs.row(k);
      const float t = threshold[k];
      float sum = 0.0f;
      for (int32_t j = 0; j < C; ++j) {
        sum += t < p[j] ? p[j] - t : 0.0f;
        p[j] = sum;
      }
      const float u = _graph->_uniform(_graph->_random_engine);
      const float target = _random_low[k] + (_random_hi[k] - _random_low[k]) * (u * p[C - 1]);
      int32_t chosen = C - 1;
      for (int32_t j = 0; j + 1 < C; ++j)
        if (p[j] > target) {
          chosen = j;
          break;
        }
      idx[k] = chosen;
    }
    return true;
  }

  // Each band zero-stuffed by 8 behind its history and filtered into y.
  static void synthesise(const float* row, const CMat& filters, float* history, float* block,
                         float* y, int32_t N) {
    std::fill(y, y + N, 0.0f);
    for (int k = 0; k < channel; ++k) {
      float* hist = history + k * kHistory;
      std::memcpy(block, hist, sizeof(float) * kHistory);
      std::fill(block + kHistory, block + kHistory + N, 0.0f);
      for (int32_t l = 0; l < N / channel; ++l)
        block[kHistory + channel * l] = row[channel * l + k] / 32767.0f;
      std::memcpy(hist, block + N, sizeof(float) * kHistory);
      const float* tap = filters.row(k);
      for (int32_t n = 0; n < N; ++n) {
        const float* b = block + n;
        float s = 0.0f;
        for (int32_t t = 0; t < kTaps; ++t) s += tap[t] * b[t];
        y[n] += s;
      }
    }
  }

  std::vector<float> _threshold, _random_low, _random_hi;
  int32_t _d = 0, _h = 0, _na = 0, _nb = 0, _c = 0, _p = 0;
};

}  // namespace

Operator* create_lpcnet_sample_op(const OperatorConfig&) { return new LpcnetSampleOp; }

}  // namespace zur_eredi::mobile
