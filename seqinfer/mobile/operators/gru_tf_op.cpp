/*
 * Runs a GRU whose reset gate acts after the recurrent product, so the r, z and candidate terms of
 * a step come from a single product with the state. Setup accepts the weights in either layout,
 * transposition makes them output-major, and resize and run read them that way. A run projects all
 * input rows at once, then at each step multiplies the state by wh_rzh and has gru_cell_row
 * combine both results row by row.
 */
#include <algorithm>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Reset gate on the recurrent candidate term plus the optional b_h; the
// state keeps z·n + (1 − z)·h_prev.
class GRUUnitOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 4u || input_num == 5u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    const Tensor* wx_rzh = _inputs[1];
    const Tensor* wh_rzh = _inputs[2];
    const Tensor* b_rzh = _inputs[3];
    const Tensor* b_h = input_num == 5u ? _inputs[4] : nullptr;
    // wh_rzh maps H state values to 3H, so its width alone gives the cell size: 192 means H = 64.
    const int32_t w_width = wh_rzh->raw_width();
    KESTO_CHECK(w_width % 3 == 0, false);
    const bool ret =
        add_state(Shape{_graph->_rnn_batch, w_width / 3}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    // Before transposition wx_rzh is D × 3H and wh_rzh H × 3H; afterwards the dimensions swap, so
    // each branch finds 3H on the other side. Both weights must share one layout.
    if (!wh_rzh->_is_transpose) {
      KESTO_CHECK(wx_rzh->_is_transpose == false, false);
      KESTO_CHECK(b_rzh->size() == wx_rzh->size(1), false);
      KESTO_CHECK(wh_rzh->size(0) == wx_rzh->size(1) / 3, false);
      KESTO_CHECK(wh_rzh->size(1) == wx_rzh->size(1), false);
      if (b_h) KESTO_CHECK(b_h->size() == wx_rzh->size(1) / 3, false);
    } else {
      KESTO_CHECK(wx_rzh->_is_transpose == true, false);
      KESTO_CHECK(b_rzh->size() == wx_rzh->size(0), false);
      KESTO_CHECK(wh_rzh->size(1) == wx_rzh->size(0) / 3, false);
      KESTO_CHECK(wh_rzh->size(0) == wx_rzh->size(0), false);
      if (b_h) KESTO_CHECK(b_h->size() == wx_rzh->size(0) / 3, false);
    }
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(wx_rzh) && relaid_view_holds(wh_rzh), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[3]->data_type() == KestoDataType::FLOAT32 &&
                    (input_num == 4u || _inputs[4]->data_type() == KestoDataType::FLOAT32) &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(_inputs[1], false)) return false;
    return transpose_tensor(_inputs[2], false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* wx = _inputs[1];
    KESTO_CHECK(holds_frame_rows(x), false);
    // size(0) is the 3H side only once the weight is transposed; the _is_transpose check further
    // down turns away any other layout before this method succeeds.
    const int64_t H = wx->size(0) / 3;
    const int32_t rnn_batch = _states[0]->size(0);
    if (!resize_to(_outputs[0], Shape{x->size(0), static_cast<int32_t>(H)})) return false;
    // 3H floats for each input row and for each row of one step, as gh is reused from step to
    // step. N = 8, rnn_batch = 2 and H = 4 take 10 × 12 = 120, and the rest is for reversal.
    const int64_t floats = (int64_t{x->size(0)} + rnn_batch) * 3 * H +
                           rnn_reverse_floats(_reverse == 1, x, _outputs[0]);
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    // Has to precede the remainder below, since dividing by zero is undefined.
    KESTO_CHECK(rnn_batch != 0, false);
    // Only whole steps are accepted: with a step of 2, 8 rows pass and 7 do not.
    KESTO_CHECK(x->size(0) % rnn_batch == 0, false);
    KESTO_CHECK(wx->size(1) == x->size(1), false);
    // Biases fed at run time are read for the values the steps add, 3H and
    // H, and the weights must have been laid out output-major.
    KESTO_CHECK(_inputs[3]->size() >= 3 * H && (_inputs.size() == 4u || _inputs[4]->size() >= H),
                false);
    KESTO_CHECK(wx->_is_transpose && _inputs[2]->_is_transpose, false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0);
    const int32_t H = _states[0]->size(1);
    const int32_t rnn_batch = _states[0]->size(0);
    float* gx = static_cast<float*>(_graph->_workspace->ptr());
    float* gh = gx + int64_t{N} * 3 * H;
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, gh + int64_t{rnn_batch} * 3 * H);
    const Mat gxm = make_matrix(gx, N, 3 * H);
    bool ret =
        kesto_gemm_wrapper(make_matrix<const float>(rows.x, N, x->size(1)), false, _inputs[1], true,
                           gxm, 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(gxm, as_vector(_inputs[3]), gxm);
    KESTO_CHECK(rnn_batch != 0, false);
    float* h = _states[0]->data<float>();
    const float* bh = _inputs.size() == 5u ? _inputs[4]->data<const float>() : nullptr;
    for (int32_t k = 0; k < N; k += rnn_batch) {
      const int32_t n = std::min(rnn_batch, N - k);
      // Reads the old state of all n rows, so it must be complete before gru_cell_row is given h.
      ret =
          kesto_gemm_wrapper(make_matrix<const float>(h, n, H), false, _inputs[2], true,
                             make_matrix(gh, n, 3 * H), 1.0f, 0.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      // gx is indexed by the absolute row k + j, but gh and the state by j alone, which keeps the
      // batch's sequences apart. With rnn_batch = 2, input row 5 is k = 4, j = 1 and pairs with
      // state row 1.
      for (int32_t j = 0; j < n; ++j)
        gru_cell_row(gx + int64_t{k + j} * 3 * H, gh + int64_t{j} * 3 * H, bh, h + int64_t{j} * H,
                     rows.y + int64_t{k + j} * H, H, true);
    }
    const Mat out = make_matrix(rows.y, N, H);
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  int32_t _reverse = 0;
};

}  // namespace

Operator* create_gru_tf_op(const OperatorConfig&) { return new GRUUnitOp(); }

}  // namespace zur_eredi::mobile
