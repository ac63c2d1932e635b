#include <algorithm>
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/vec_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

void gru_cell_row(const float* a, const float* b, const float* bias_n, float* h, float* out,
                  int32_t H, bool z_on_candidate) {
  const int32_t vh = H & ~3;
  const __m128 one = _mm_set1_ps(1.0f);
  int32_t u = 0;
  for (; u < vh; u += 4) {
    const __m128 r = vec::sigmoid4(_mm_add_ps(_mm_loadu_ps(a + u), _mm_loadu_ps(b + u)));
    const __m128 z = vec::sigmoid4(_mm_add_ps(_mm_loadu_ps(a + H + u), _mm_loadu_ps(b + H + u)));
    __m128 cand = _mm_loadu_ps(b + 2 * H + u);
    if (bias_n) cand = _mm_add_ps(cand, _mm_loadu_ps(bias_n + u));
    const __m128 n = vec::tanh4(_mm_add_ps(_mm_loadu_ps(a + 2 * H + u), _mm_mul_ps(r, cand)));
    const __m128 hp = _mm_loadu_ps(h + u);
    const __m128 hv = z_on_candidate
                          ? _mm_add_ps(_mm_mul_ps(z, n), _mm_mul_ps(_mm_sub_ps(one, z), hp))
                          : _mm_add_ps(_mm_mul_ps(z, hp), _mm_mul_ps(_mm_sub_ps(one, z), n));
    _mm_storeu_ps(h + u, hv);
    _mm_storeu_ps(out + u, hv);
  }
  for (; u < H; ++u) {
    const float r = 1.0f / (1.0f + std::exp(-(a[u] + b[u])));
    const float z = 1.0f / (1.0f + std::exp(-(a[H + u] + b[H + u])));
    const float n = std::tanh(a[2 * H + u] + r * (b[2 * H + u] + (bias_n ? bias_n[u] : 0.0f)));
    h[u] = out[u] = z_on_candidate ? z * n + (1.0f - z) * h[u] : z * h[u] + (1.0f - z) * n;
  }
}

namespace {

// Reset gate on the recurrent candidate term after its bias; the state keeps
// z·h_prev + (1 − z)·n.
class GRUCudnnUnitOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 5u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    const Tensor* wx_rzh = _inputs[1];
    const Tensor* bx_rzh = _inputs[2];
    const Tensor* wh_rzh = _inputs[3];
    const Tensor* bh_rzh = _inputs[4];
    const int32_t w_width = wh_rzh->raw_width();
    KESTO_CHECK(w_width % 3 == 0, false);
    _rnn_batch = _graph->_rnn_batch;
    const bool ret = add_state(Shape{_rnn_batch, w_width / 3}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    KESTO_CHECK(bh_rzh->size() == wx_rzh->raw_width(), false);
    KESTO_CHECK(wh_rzh->raw_width() == wx_rzh->raw_width(), false);
    KESTO_CHECK(wh_rzh->raw_height() == wx_rzh->raw_width() / 3, false);
    KESTO_CHECK(bx_rzh->size() == wx_rzh->raw_width(), false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(wx_rzh) && relaid_view_holds(wh_rzh), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[2]->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[4]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(_inputs[1], false)) return false;
    return transpose_tensor(_inputs[3], false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* wx = _inputs[1];
    KESTO_CHECK(holds_frame_rows(x), false);
    const int64_t H = wx->size(0) / 3;
    if (!resize_to(_outputs[0], Shape{x->size(0), static_cast<int32_t>(H)})) return false;
    const int64_t floats = (int64_t{x->size(0)} + _rnn_batch) * 3 * H +
                           rnn_reverse_floats(_reverse == 1, x, _outputs[0]);
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    KESTO_CHECK(x->size(0) % _rnn_batch == 0, false);
    KESTO_CHECK(wx->size(1) == x->size(1), false);
    // Biases fed at run time are checked again, and the weights must have
    // been laid out output-major.
    KESTO_CHECK(_inputs[2]->size() >= 3 * H && _inputs[4]->size() >= 3 * H, false);
    KESTO_CHECK(wx->_is_transpose && _inputs[3]->_is_transpose, false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0);
    const int32_t H = _states[0]->size(1);
    float* gx = static_cast<float*>(_graph->_workspace->ptr());
    float* gh = gx + int64_t{N} * 3 * H;
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, gh + int64_t{_rnn_batch} * 3 * H);
    const Mat gxm = make_matrix(gx, N, 3 * H);
    bool ret =
        kesto_gemm_wrapper(make_matrix<const float>(rows.x, N, x->size(1)), false, _inputs[1], true,
                           gxm, 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(gxm, as_vector(_inputs[2]), gxm);
    KESTO_CHECK(_rnn_batch != 0, false);
    float* h = _states[0]->data<float>();
    const CVec bh = as_vector(_inputs[4]);
    for (int32_t k = 0; k < N; k += _rnn_batch) {
      const int32_t n = std::min(_rnn_batch, N - k);
      const Mat ghm = make_matrix(gh, n, 3 * H);
      ret = kesto_gemm_wrapper(make_matrix<const float>(h, n, H), false, _inputs[3], true, ghm,
                               1.0f, 0.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      kesto_add_bias(ghm, bh, ghm);
      for (int32_t j = 0; j < n; ++j)
        gru_cell_row(gx + int64_t{k + j} * 3 * H, gh + int64_t{j} * 3 * H, nullptr,
                     h + int64_t{j} * H, rows.y + int64_t{k + j} * H, H, false);
    }
    const Mat out = make_matrix(rows.y, N, H);
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  int32_t _reverse = 0;
  int32_t _rnn_batch = 1;
};

}  // namespace

Operator* create_gru_cudnn_op(const OperatorConfig&) { return new GRUCudnnUnitOp(); }

}  // namespace zur_eredi::mobile
