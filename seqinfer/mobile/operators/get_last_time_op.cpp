#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {

void kesto_get_last_frame(const Array<2, const float>& x, const Array<2, float>& y) {
  // Without frames there is no last one to copy.
  if (x.rows() == 0) return;
  kesto_copy(y, make_matrix(x.row(x.rows() - 1), 1, x.cols()));
}

namespace {

// The last frame of a (frames, features) sequence.
class GetLastTimeOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // The kinds are not checked: the rows move as 4-byte elements.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // The output takes x's second dimension as its row, copied from the last
    // row of x's matrix view, which must hold that many values.
    KESTO_CHECK(x->ndim() >= 2 && x->view_cols() >= x->size(1), false);
    // An empty sequence has no last frame: its one-row output would be stale.
    KESTO_CHECK(x->size(0) > 0, false);
    return resize_to(_outputs[0], Shape{1, x->size(1)});
  }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    kesto_get_last_frame(_inputs[0]->view<const float>(), y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_get_last_time_op(const OperatorConfig&) { return new GetLastTimeOp(); }

}  // namespace zur_eredi::mobile
