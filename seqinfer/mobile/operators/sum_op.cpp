#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// Column sums ("dim" 0, a (1, C) result) or row sums ("dim" 1, (R, 1)) of a
// 2-D input.
class SumOp : public Operator {
 public:
  bool inner_init() override {
    _dim = _attributes->get_single_attribute<int32_t>("dim", 0);
    KESTO_CHECK(_dim == 0 || _dim == 1, false);
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // The result's size comes from dimensions 0 and 1 while run sums the 2-D
    // view: only a 2-D input makes the two agree.
    KESTO_CHECK(x->ndim() == 2, false);
    return resize_to(_outputs[0], _dim == 0 ? Shape{1, x->size(1)} : Shape{x->size(0), 1});
  }

  bool run() override {
    Tensor* yt = _outputs[0];
    const Mat y = yt->view<float>();
    const auto out = make_vector(y.data(), static_cast<int32_t>(yt->size()));
    if (_dim == 0) {
      kesto_reduce_sum_row(_inputs[0]->view<const float>(), out);
    } else {
      kesto_reduce_sum_col(_inputs[0]->view<const float>(), out);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _dim = 0;
};

}  // namespace

Operator* create_sum_op(const OperatorConfig&) { return new SumOp(); }

}  // namespace zur_eredi::mobile
