#include <algorithm>
#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/vec_math.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

struct Peepholes {
  const float* i;
  const float* f;
  const float* o;
};

// Peepholes, gates and the cell state's zoneout in one pass over a row; the
// clip is chosen once per step so the plain loop carries no min/max.
template <bool kClip>
void lstmp_row(const float* g, const Peepholes& p, float* c, float* h, int32_t H, float lo,
               float hi, float zc) {
  const int32_t vh = H & ~3;
  const __m128 one = _mm_set1_ps(1.0f), vzc = _mm_set1_ps(zc);
  const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
  int32_t u = 0;
  for (; u < vh; u += 4) {
    const __m128 c_prev = _mm_loadu_ps(c + u);
    const __m128 i = vec::sigmoid4(
        _mm_add_ps(_mm_loadu_ps(g + H + u), _mm_mul_ps(_mm_loadu_ps(p.i + u), c_prev)));
    const __m128 f = vec::sigmoid4(
        _mm_add_ps(_mm_loadu_ps(g + 2 * H + u), _mm_mul_ps(_mm_loadu_ps(p.f + u), c_prev)));
    __m128 c_new =
        _mm_add_ps(_mm_mul_ps(vec::tanh4(_mm_loadu_ps(g + u)), i), _mm_mul_ps(f, c_prev));
    if constexpr (kClip) c_new = _mm_min_ps(vhi, _mm_max_ps(vlo, c_new));
    const __m128 o = vec::sigmoid4(
        _mm_add_ps(_mm_loadu_ps(g + 3 * H + u), _mm_mul_ps(_mm_loadu_ps(p.o + u), c_new)));
    _mm_storeu_ps(h + u, _mm_mul_ps(o, vec::tanh4(c_new)));
    _mm_storeu_ps(c + u,
                  _mm_add_ps(_mm_mul_ps(vzc, c_prev), _mm_mul_ps(_mm_sub_ps(one, vzc), c_new)));
  }
  for (; u < H; ++u) {
    const float c_prev = c[u];
    const float i = 1.0f / (1.0f + std::exp(-(g[H + u] + p.i[u] * c_prev)));
    const float f = 1.0f / (1.0f + std::exp(-(g[2 * H + u] + p.f[u] * c_prev)));
    float c_new = std::tanh(g[u]) * i + f * c_prev;
    if constexpr (kClip) c_new = std::min(hi, std::max(lo, c_new));
    const float o = 1.0f / (1.0f + std::exp(-(g[3 * H + u] + p.o[u] * c_new)));
    h[u] = o * std::tanh(c_new);
    c[u] = zc * c_prev + (1.0f - zc) * c_new;
  }
}

// A peephole LSTM over projected gate inputs (blocks c̃, i, f, o) whose cell
// output is projected to P units; the projection is the recurrent input.
class LstmpOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 6u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _rec_act = kesto_str_to_act(_attributes->get_single_attribute<std::string>("rec_act", "tanh"));
    _cec_out_limit_low = _attributes->get_single_attribute<float>("low_limit", 0.0f);
    _cec_out_limit_high = _attributes->get_single_attribute<float>("hi_limit", 0.0f);
    KESTO_CHECK(_cec_out_limit_high >= _cec_out_limit_low, false);
    _zoneout_c = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_r = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    _output_zoneout = std::fabs(_zoneout_r) > 1.1920929e-7f;
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    const int32_t skip_num = _attributes->get_single_attribute<int32_t>("skip_num", 0);
    KESTO_CHECK(skip_num >= 0, false);
    const Tensor* wc_i = _inputs[1];
    const Tensor* wc_o = _inputs[2];
    const Tensor* wc_f = _inputs[3];
    const Tensor* wr_cifo = _inputs[4];
    const Tensor* wy = _inputs[5];
    const int32_t w_width = wr_cifo->raw_width();
    KESTO_CHECK(w_width % 4 == 0, false);
    const int32_t rnn_batch = skip_num > 0 ? skip_num : _graph->_rnn_batch;
    KESTO_CHECK(rnn_batch > 0, false);
    bool ret = add_state(Shape{rnn_batch, wr_cifo->raw_height()}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    ret = add_state(Shape{rnn_batch, w_width / 4}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    if (!wr_cifo->_is_transpose) {
      KESTO_CHECK(wy->_is_transpose == false, false);
      KESTO_CHECK(wr_cifo->size(1) % 4 == 0, false);
      KESTO_CHECK(wc_i->size(0) == 1, false);
      KESTO_CHECK(wc_i->size(1) == wr_cifo->size(1) / 4, false);
      KESTO_CHECK(wc_f->size(0) == 1, false);
      KESTO_CHECK(wc_f->size(1) == wc_i->size(1), false);
      KESTO_CHECK(wc_o->size(0) == 1, false);
      KESTO_CHECK(wc_o->size(1) == wc_i->size(1), false);
      KESTO_CHECK(wy->size(0) == wr_cifo->size(1) / 4, false);
    } else {
      KESTO_CHECK(wy->_is_transpose == true, false);
      KESTO_CHECK(wr_cifo->size(0) % 4 == 0, false);
      KESTO_CHECK(wc_i->size(0) == 1, false);
      KESTO_CHECK(wc_i->size(1) == wr_cifo->size(0) / 4, false);
      KESTO_CHECK(wc_f->size(0) == 1, false);
      KESTO_CHECK(wc_f->size(1) == wc_i->size(1), false);
      KESTO_CHECK(wc_o->size(0) == 1, false);
      KESTO_CHECK(wc_o->size(1) == wc_i->size(1), false);
      KESTO_CHECK(wy->size(1) == wr_cifo->size(0) / 4, false);
    }
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, the values are floats, and the
    // projection's output is the next frame's recurrent input.
    KESTO_CHECK(wc_i->size() >= wc_i->size(1) && wc_o->size() >= wc_o->size(1) &&
                    wc_f->size() >= wc_f->size(1) && relaid_view_holds(wr_cifo) &&
                    relaid_view_holds(wy),
                false);
    KESTO_CHECK(all_float_but_weights(), false);
    KESTO_CHECK(wy->raw_width() == wr_cifo->raw_height(), false);
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(_inputs[4], true)) return false;
    return transpose_tensor(_inputs[5], true);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* wr_cifo = _inputs[4];
    const Tensor* wy = _inputs[5];
    KESTO_CHECK(holds_frame_rows(x), false);
    if (!resize_to(_outputs[0], Shape{x->size(0), wy->size(0)})) return false;
    const int64_t B = _states[0]->size(0);
    const int64_t H = wr_cifo->size(0) / 4;
    const int64_t P = _states[0]->size(1);
    const int64_t floats = B * H + (_output_zoneout ? 2 * B * P : 0) +
                           rnn_reverse_floats(_reverse == 1, x, _outputs[0]);
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    KESTO_CHECK(x->size(1) == wr_cifo->size(0), false);
    // Both products read their weights output-major: (4H, P) and (P, H).
    KESTO_CHECK(
        wr_cifo->_is_transpose && wy->_is_transpose && wr_cifo->size(1) == P && wy->size(1) == H,
        false);
    return true;
  }

  bool run() override {
    const int32_t rnn_batch = _states[0]->size(0);
    KESTO_CHECK(rnn_batch != 0, false);
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0);
    const int32_t P = _states[0]->size(1);
    const int32_t H = _states[1]->size(1);
    float* hbuf = static_cast<float*>(_graph->_workspace->ptr());
    float* zbuf = hbuf + int64_t{rnn_batch} * H;
    float* rev = zbuf + (_output_zoneout ? 2 * int64_t{rnn_batch} * P : 0);
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, rev);
    float* r = _states[0]->data<float>();
    float* c = _states[1]->data<float>();
    const Peepholes peep{_inputs[1]->data<const float>(), _inputs[3]->data<const float>(),
                         _inputs[2]->data<const float>()};
    const bool clip = static_cast<double>(_cec_out_limit_high - _cec_out_limit_low) > 1e-6;
    for (int32_t k = 0; k < N; k += rnn_batch) {
      const int32_t n = std::min(rnn_batch, N - k);
      const Mat gates = make_matrix(rows.x + int64_t{k} * 4 * H, n, 4 * H);
      bool ret = kesto_gemm_wrapper(make_matrix<const float>(r, n, P), false, _inputs[4], true,
                                    gates, 1.0f, 1.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      for (int32_t j = 0; j < n; ++j) {
        const float* g = gates.row(j);
        float* cj = c + int64_t{j} * H;
        float* hj = hbuf + int64_t{j} * H;
        if (clip) {
          lstmp_row<true>(g, peep, cj, hj, H, _cec_out_limit_low, _cec_out_limit_high, _zoneout_c);
        } else {
          lstmp_row<false>(g, peep, cj, hj, H, 0.0f, 0.0f, _zoneout_c);
        }
      }
      const Mat out = make_matrix(rows.y + int64_t{k} * P, n, P);
      ret = kesto_gemm_wrapper(make_matrix<const float>(hbuf, n, H), false, _inputs[5], true, out,
                               1.0f, 0.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      kesto_activation_fwd(_rec_act, out, out);
      const Mat state = make_matrix(r, n, P);
      if (_output_zoneout) {
        const Mat a = make_matrix(zbuf, n, P);
        const Mat b = make_matrix(zbuf + int64_t{rnn_batch} * P, n, P);
        kesto_scale(out, a, 1.0f - _zoneout_r);
        kesto_scale(state, b, _zoneout_r);
        kesto_add(a, b, state);
      } else {
        kesto_copy(state, out);
      }
    }
    const Mat out = make_matrix(rows.y, N, P);
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  // The weights may be float, 8-bit or bit-plane; the rest is read as float.
  bool all_float_but_weights() const {
    for (int i : {0, 1, 2, 3})
      if (_inputs[i]->data_type() != KestoDataType::FLOAT32) return false;
    return _outputs[0]->data_type() == KestoDataType::FLOAT32;
  }

  KestoActivationType _rec_act = KestoActivationType::NO_ACTIVATION_TYPE;
  float _cec_out_limit_low = 0.0f;
  float _cec_out_limit_high = 0.0f;
  float _zoneout_c = 0.0f;  // "zoneout_cell" blends c here
  float _zoneout_r = 0.0f;  // "zoneout_outputs" blends the projected state
  bool _output_zoneout = false;
  int32_t _reverse = 0;
};

}  // namespace

Operator* create_lstmp_op(const OperatorConfig&) { return new LstmpOp(); }

}  // namespace zur_eredi::mobile
