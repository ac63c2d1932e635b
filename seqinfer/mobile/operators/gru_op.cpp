/*
 * Runs a GRU over rows of frames, _rnn_batch rows to a time step, and keeps the hidden state in
 * _states[0] from step to step and from run to run. Setup derives the cell size from the weight
 * widths, the weights are then transposed, and resize sizes the output and the graph's scratch;
 * run relies on all of that. A run projects all input rows in one product, then walks the steps in
 * order, since each needs the state left by the one before.
 */
#include <algorithm>
#include <cstring>
#include <span>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Reset gate on the previous output before the candidate product, with the
// activation kernels' sigmoid and tanh; the state keeps z·h_prev + (1 − z)·n.
class GruOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 5, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* wx_rzh = _inputs[1];
    const Tensor* wh_rz = _inputs[2];
    const Tensor* wh_h = _inputs[3];
    const std::span<const float> bias_rzh(_inputs[4]->data<const float>(),
                                          static_cast<size_t>(_inputs[4]->size()));
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    // Three blocks of H columns lie side by side: r, z, then the candidate. A width of 384 gives H
    // = 128, and then the bias must hold 384 values, wh_rz be 256 wide and wh_h 128.
    KESTO_CHECK(wx_rzh->raw_width() % 3 == 0, false);
    _cell_dim = wx_rzh->raw_width() / 3;
    KESTO_CHECK(bias_rzh.size() == 3 * _cell_dim, false);
    KESTO_CHECK(wh_rz->raw_width() == 2 * _cell_dim, false);
    KESTO_CHECK(wh_h->raw_width() == _cell_dim, false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(wx_rzh) && relaid_view_holds(wh_rz) && relaid_view_holds(wh_h),
                false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[4]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    // Both recurrent products read H values a row: the state, then r·h.
    KESTO_CHECK(wh_rz->raw_height() == _cell_dim && wh_h->raw_height() == _cell_dim, false);
    // The state's row count, the scratch offsets and the step length must agree, so run uses this
    // copy and does not ask the graph again.
    _rnn_batch = _graph->_rnn_batch;
    return add_state(Shape{_rnn_batch, _cell_dim}, false, KestoDataType::FLOAT32);
  }

  // The products in run pass these weights as transposed and resize refuses weights not marked so,
  // hence this has to succeed first.
  bool optimizatize() override {
    if (!transpose_tensor(_inputs[1], false)) return false;
    if (!transpose_tensor(_inputs[2], false)) return false;
    return transpose_tensor(_inputs[3], false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(holds_frame_rows(x), false);
    if (!resize_to(_outputs[0], Shape{x->size(0), _cell_dim})) return false;
    // Room for 3H a row of x, then one step's 2H gates, H candidates and H of r·h, plus what
    // reversal needs. N = 8, _rnn_batch = 2 and H = 4 take 96 + 32 = 128 floats before the
    // reversal part. run cuts the scratch in the same order, so the two must change together.
    const int64_t floats = int64_t{x->size(0)} * 3 * _cell_dim +
                           int64_t{_rnn_batch} * 4 * _cell_dim +
                           rnn_reverse_floats(_reverse == 1, x, _outputs[0]);
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    // The input product reads D values a row against the weight's D.
    KESTO_CHECK(_inputs[1]->_is_transpose && _inputs[1]->size(1) == x->size(1), false);
    // A bias fed after set-up is read for its first 3 x cell values.
    KESTO_CHECK(_inputs[4]->size() >= 3 * _cell_dim, false);
    KESTO_CHECK(_inputs[2]->_is_transpose && _inputs[3]->_is_transpose, false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0);
    const int32_t H = _cell_dim;
    float* gx = static_cast<float*>(_graph->_workspace->ptr());
    float* g_rz = gx + int64_t{N} * 3 * H;
    float* g_h = g_rz + int64_t{_rnn_batch} * 2 * H;
    float* rh = g_h + int64_t{_rnn_batch} * H;
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, rh + int64_t{_rnn_batch} * H);
    const Mat gxm = make_matrix(gx, N, 3 * H);
    bool ret =
        kesto_gemm_wrapper(make_matrix<const float>(rows.x, N, x->size(1)), false, _inputs[1], true,
                           gxm, 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(gxm, as_vector(_inputs[4]), gxm);
    KESTO_CHECK(_rnn_batch != 0, false);
    float* h = _states[0]->data<float>();
    for (int32_t k = 0; k < N; k += _rnn_batch) {
      // A short last step reads and updates just the first n state rows.
      const int32_t n = std::min(_rnn_batch, N - k);
      const Mat hm = make_matrix(h, n, H);
      const Mat rz = make_matrix(g_rz, n, 2 * H);
      ret = kesto_gemm_wrapper(hm, false, _inputs[2], true, rz, 1.0f, 0.0f, _graph->_gemm_context,
                               nullptr);
      KESTO_CHECK(ret, false);
      // The stride of 3H lets this view cover the r and z columns and skip the candidate's, which
      // must not pass through the sigmoid.
      const Mat gx_rz = make_matrix(gx + int64_t{k} * 3 * H, n, 2 * H, 3 * H);
      kesto_add(gx_rz, rz, gx_rz);
      kesto_activation_fwd(KestoActivationType::SIGMOID, gx_rz, gx_rz);
      const Mat r = make_matrix(gx + int64_t{k} * 3 * H, n, H, 3 * H);
      const Mat rhm = make_matrix(rh, n, H);
      // r scales the state before the product with wh_h, so that product has to wait for the gates
      // and cannot be merged with theirs.
      kesto_mul(r, hm, rhm);
      const Mat ghm = make_matrix(g_h, n, H);
      ret = kesto_gemm_wrapper(rhm, false, _inputs[3], true, ghm, 1.0f, 0.0f, _graph->_gemm_context,
                               nullptr);
      KESTO_CHECK(ret, false);
      kesto_add(ghm, make_matrix(gx + int64_t{k} * 3 * H + 2 * H, n, H, 3 * H), ghm);
      kesto_activation_fwd(KestoActivationType::TANH, ghm, ghm);
      for (int32_t j = 0; j < n; ++j) {
        const float* z = gx + int64_t{k + j} * 3 * H + H;
        const float* c = g_h + int64_t{j} * H;
        float* hj = h + int64_t{j} * H;
        float* out = rows.y + int64_t{k + j} * H;
        // The state and the output row get the same value. With z = 0.25, an old state of 0.5 and
        // a candidate of 1, it is 0.125 + 0.75 = 0.875.
        for (int32_t u = 0; u < H; ++u) hj[u] = out[u] = z[u] * hj[u] + (1.0f - z[u]) * c[u];
      }
    }
    const Mat out = make_matrix(rows.y, N, H);
    // Applied to the emitted rows after the last step, so the state that the next run starts from
    // stays without it.
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  int32_t _reverse = 0;
  int32_t _rnn_batch = 1;
  int32_t _cell_dim = 0;
};

}  // namespace

Operator* create_gru_op(const OperatorConfig&) { return new GruOp(); }

}  // namespace zur_eredi::mobile
