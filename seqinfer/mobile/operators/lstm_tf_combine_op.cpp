#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// The input and recurrent projections in one product over [x | h], then the
// bias and the cell.
class LstmTFCombineOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _rec_act = kesto_str_to_act(_attributes->get_single_attribute<std::string>("rec_act", "tanh"));
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    _zoneout_h = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_c = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    const Tensor* wx_wr_icfo = _inputs[1];
    const int32_t rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(rnn_batch > 0, false);
    for (int s = 0; s < 2; ++s) {
      const bool ret =
          add_state(Shape{rnn_batch, wx_wr_icfo->raw_width() / 4}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
    }
    KESTO_CHECK(_rec_act == KestoActivationType::TANH, false);
    const std::span<const float> bias_icfo(_inputs[2]->data<const float>(),
                                           static_cast<size_t>(_inputs[2]->size()));
    KESTO_CHECK(wx_wr_icfo->raw_width() == bias_icfo.size(), false);
    KESTO_CHECK(wx_wr_icfo->raw_width() % 4 == 0, false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(wx_wr_icfo), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[2]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* wx_wr_icfo = _inputs[1];
    KESTO_CHECK(holds_frame_rows(x), false);
    const int32_t H = wx_wr_icfo->raw_width() / 4;
    const int32_t D = x->size(1);
    // The product reads [x | h] against the weight output-major, (4H, D + H).
    KESTO_CHECK(wx_wr_icfo->_is_transpose && wx_wr_icfo->size(1) == int64_t{D} + H, false);
    // A bias fed at run time is read again per call, for its first 4H values.
    KESTO_CHECK(_inputs[2]->size() >= 4 * H, false);
    if (!resize_to(_outputs[0], Shape{x->size(0), H})) return false;
    // The step buffers hold one row per state row, however many streams
    // the graph was created with.
    const int64_t B = _states[0]->size(0);
    const int64_t floats =
        B * (int64_t{D} + H + 4 * H) + rnn_reverse_floats(_reverse == 1, x, _outputs[0]);
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    return true;
  }

  bool run() override {
    KESTO_CHECK(_states[0]->size(0) == _states[1]->size(0), false);
    const int32_t rnn_batch = _states[0]->size(0);
    KESTO_CHECK(rnn_batch != 0, false);
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0);
    const int32_t D = x->size(1);
    const int32_t H = _states[0]->size(1);
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, static_cast<float*>(_graph->_workspace->ptr()));
    float* concat = rows.rest;
    float* gates = concat + int64_t{rnn_batch} * (D + H);
    float* h = _states[0]->data<float>();
    float* c = _states[1]->data<float>();
    const CVec bias = as_vector(_inputs[2]);
    for (int32_t k = 0; k < N; k += rnn_batch) {
      const int32_t n = std::min(rnn_batch, N - k);
      for (int32_t j = 0; j < n; ++j) {
        float* row = concat + int64_t{j} * (D + H);
        // An input without columns may have no buffer at all.
        if (D > 0) std::memcpy(row, rows.x + int64_t{k + j} * D, sizeof(float) * D);
        if (H > 0) std::memcpy(row + D, h + int64_t{j} * H, sizeof(float) * H);
      }
      const Mat g = make_matrix(gates, n, 4 * H);
      const bool ret =
          kesto_gemm_wrapper(make_matrix<const float>(concat, n, D + H), false, _inputs[1], true, g,
                             1.0f, 0.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      kesto_add_bias(g, bias, g);
      for (int32_t j = 0; j < n; ++j)
        lstm_cell_row(gates + int64_t{j} * 4 * H, 1, 0, h + int64_t{j} * H, c + int64_t{j} * H,
                      rows.y + int64_t{k + j} * H, H, _zoneout_h, _zoneout_c);
    }
    const Mat out = make_matrix(rows.y, N, H);
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  KestoActivationType _rec_act = KestoActivationType::NO_ACTIVATION_TYPE;
  int32_t _reverse = 0;
  float _zoneout_h = 0.0f;  // "zoneout_cell" blends h
  float _zoneout_c = 0.0f;  // "zoneout_outputs" blends c
};

}  // namespace

Operator* create_lstm_tf_combine_op(const OperatorConfig&) { return new LstmTFCombineOp(); }

}  // namespace zur_eredi::mobile
