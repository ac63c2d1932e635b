/*
 * Clamps each element of a float tensor to a range read from the attributes: inner_init loads the
 * bounds, resize gives the output the input's shape, and run applies them.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = max(min_val, min(max_val, x)); the lower bound wins when it is the
// greater. No activation.
class ClipOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    // A bound that is not given reads as 0, so max_val = 6 alone limits to [0, 6].
    _min = _attributes->get_single_attribute<float>("min_val", 0.0f);
    _max = _attributes->get_single_attribute<float>("max_val", 0.0f);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->_shape); }

  bool run() override {
    kesto_limit(_inputs[0]->view<const float>(), _outputs[0]->view<float>(), _min, _max);
    return true;
  }

 private:
  float _min = 0.0f;
  float _max = 0.0f;
};

}  // namespace

Operator* create_clip_op(const OperatorConfig&) { return new ClipOp(); }

}  // namespace zur_eredi::mobile
