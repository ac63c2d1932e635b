/*
 * Writes the natural logarithm of one float tensor into an output of the same shape, then applies
 * the operator's activation to that result in place.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = ln x.
class LogOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // run views both tensors as floats, so another element type is refused at set-up.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->_shape); }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    kesto_log(_inputs[0]->view<const float>(), y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_log_op(const OperatorConfig&) { return new LogOp(); }

}  // namespace zur_eredi::mobile
