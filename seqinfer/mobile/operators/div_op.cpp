#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// Plain IEEE quotients: element by element ("direct") or each row of x0 by
// one value of x1 ("col").
class DivOp : public Operator {
 public:
  bool inner_init() override {
    _div_type = _attributes->get_single_attribute("div_type", "direct");
    KESTO_CHECK(_div_type == "col" || _div_type == "direct", false);
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x0 = _inputs[0];
    const Tensor* x1 = _inputs[1];
    KESTO_CHECK(x0->size(0) == x1->size(0), false);
    // run reads x1 at every row (and for "direct" every column) of x0's view,
    // from the start of x1's.
    if (_div_type == "col") {
      KESTO_CHECK(x1->size() >= x0->view_rows(), false);
    } else {
      KESTO_CHECK(x1->view_rows() >= x0->view_rows() && x1->view_cols() >= x0->view_cols(), false);
    }
    return resize_to(_outputs[0], x0->_shape);
  }

  bool run() override {
    const Tensor* x1 = _inputs[1];
    const Mat y = _outputs[0]->view<float>();
    if (_div_type == "col") {
      kesto_div_vec_col(_inputs[0]->view<const float>(), as_vector(x1), y);
    } else {
      kesto_div(_inputs[0]->view<const float>(), x1->view<const float>(), y);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  std::string _div_type = "direct";
};

}  // namespace

Operator* create_div_op(const OperatorConfig&) { return new DivOp(); }

}  // namespace zur_eredi::mobile
