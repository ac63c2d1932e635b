/*
 * Adds one bias vector to each row of a matrix, then applies the configured activation in place on
 * the sum. inner_init() fixes the tensor counts and types and resize() ties the bias length to the
 * columns; run() relies on both and checks nothing again.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y[r][j] = x[r][j] + b[j], then the configured activation.
class AddBiasOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* b = _inputs[1];
    // The 2-D view's (rows, columns): the bias runs along the columns.
    const Dim<2> dim = {static_cast<int32_t>(x->view_rows()), x->view_cols()};
    // A view of 6 rows and 4 columns needs exactly 4 bias values, whatever the row count.
    KESTO_CHECK(dim[1] == b->size(), false);
    return resize_to(_outputs[0], x->_shape);
  }

  bool run() override {
    const Tensor* b = _inputs[1];
    const Mat y = _outputs[0]->view<float>();
    kesto_add_bias(_inputs[0]->view<const float>(), as_vector(b), y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_add_bias_op(const OperatorConfig&) { return new AddBiasOp(); }

}  // namespace zur_eredi::mobile
