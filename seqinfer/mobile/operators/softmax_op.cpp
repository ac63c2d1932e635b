/*
 * Normalises scores to values that sum to 1, either over the rows of a tensor's 2-D view or over
 * the channels of a 4-D one. Initialisation fixes the mode, resizing gives the output the input's
 * shape, and the run picks its path from the mode and the number of positions.
 */
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/reduce_ops.h"

namespace zur_eredi::mobile {
namespace {

// Softmax along each row, or in channel mode across the channels of an
// (N, C, H, W) tensor at every position.
class SoftmaxOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    _channel_mode = _attributes->get_single_attribute("channel_mode", false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->shape()); }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    if (!_channel_mode) {
      kesto_softmax(x->view<const float>(), y->view<float>());
      return true;
    }
    KESTO_CHECK(x->ndim() == 4, false);
    const int32_t N = x->size(0), C = x->size(1);
    const int64_t hw = int64_t{x->size(2)} * x->size(3);
    // With one position per channel the channels of a batch entry are adjacent and form plain
    // rows.
    if (hw == 1) {
      kesto_softmax(make_matrix(x->data<const float>(), N, C), make_matrix(y->data<float>(), N, C));
      return true;
    }
    for (int32_t n = 0; n < N; ++n) {
      const float* xn = x->data<const float>() + int64_t{n} * C * hw;
      float* yn = y->data<float>() + int64_t{n} * C * hw;
      for (int64_t s = 0; s < hw; ++s) {
        // Subtracting the largest channel value makes the biggest exponential 1, so finite inputs
        // cannot overflow and the sum is at least 1. Channels 1 and 3 give m = 3, terms 0.135 and
        // 1, and results 0.119 and 0.881.
        float m = xn[s];
        for (int32_t c = 1; c < C; ++c)
          if (xn[c * hw + s] > m) m = xn[c * hw + s];
        float sum = 0.0f;
        for (int32_t c = 0; c < C; ++c) sum += yn[c * hw + s] = expf(xn[c * hw + s] - m);
        const float r = 1.0f / sum;
        for (int32_t c = 0; c < C; ++c) yn[c * hw + s] *= r;
      }
    }
    return true;
  }

 private:
  bool _channel_mode = false;
};

}  // namespace

Operator* create_softmax_op(const OperatorConfig&) { return new SoftmaxOp(); }

}  // namespace zur_eredi::mobile
