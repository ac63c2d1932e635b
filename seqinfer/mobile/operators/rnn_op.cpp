#include <algorithm>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// h_t = σ(x_t + h_{t−1}·W + b) for one stream, one small product a row. The
// optional bias enters inside the sigmoid, where a dense layer's would.
class RnnOP : public Operator {
 public:
  bool inner_init() override {
    // Inputs 0 and 1 (2 when there are exactly three) and output 0 are read.
    KESTO_CHECK(_inputs.size() >= 2u && !_outputs.empty(), false);
    KESTO_CHECK(all_float32({_inputs[0], _inputs[1], _outputs[0]}), false);
    if (_inputs.size() == 3u) KESTO_CHECK(all_float32({_inputs[2]}), false);
    const Tensor* w = _inputs[1];
    const int32_t w_width = w->raw_width();
    if (_inputs.size() == 3u) {
      const Tensor* b = _inputs[2];
      KESTO_CHECK(w_width == b->size(), false);
    }
    _rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(_rnn_batch == 1, false);
    const bool ret = add_state(Shape{1, w_width}, true, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    if (!resize_to(_outputs[0], Shape{x->size(0), w->size(1)})) return false;
    KESTO_CHECK(x->size(0) % _rnn_batch == 0, false);
    // Each step's product reads H rows of the re-laid weight, each as long
    // as the state; the row of H values then takes the first H columns of
    // its row of x (frames are dimension 0, features dimension 1) and
    // becomes the state's first H values.
    const int32_t H = w->size(1);
    KESTO_CHECK(holds_frame_rows(x), false);
    KESTO_CHECK(view_holds(w, H, _states[0]->size(1)), false);
    KESTO_CHECK(H <= _states[0]->size(1), false);
    KESTO_CHECK(x->size(1) >= H, false);
    // The bias, fed at run time, is added to the H columns of the row.
    if (_inputs.size() == 3u) KESTO_CHECK(_inputs[2]->size() >= H, false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    KESTO_CHECK(_rnn_batch != 0, false);
    const int32_t H = y->size(1);
    const int32_t steps = x->size(0) / _rnn_batch;
    float* h = _states[0]->data<float>();
    const int32_t state_width = _states[0]->size(1);
    for (int32_t t = 0; t < steps; ++t) {
      const Mat row = make_matrix(y->data<float>() + int64_t{t} * H, 1, H);
      const bool ret = kesto_gemm_wrapper(make_matrix<const float>(h, 1, state_width), false,
                                          _inputs[1],
                                          true, row, 1.0f, 0.0f, _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      kesto_add(make_matrix(x->data<const float>() + int64_t{t} * x->size(1), 1, H), row, row);
      if (_inputs.size() == 3u) kesto_add_bias(row, as_vector(_inputs[2]), row);
      kesto_activation_fwd(KestoActivationType::SIGMOID, row, row);
      std::copy(row.data(), row.data() + H, h);
    }
    const Mat out = y->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int32_t _rnn_batch = 1;
};

}  // namespace

Operator* create_rnn_op(const OperatorConfig&) { return new RnnOP(); }

}  // namespace zur_eredi::mobile
