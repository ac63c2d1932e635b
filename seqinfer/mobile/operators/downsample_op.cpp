#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {
namespace {

// Every other frame, from the first.
class DownSampleOp : public Operator {
 public:
  bool resize() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // The kinds are not checked: the rows move as 4-byte elements.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    const Tensor* x = _inputs[0];
    // Below rank 2 there is no second dimension to keep.
    KESTO_CHECK(x->ndim() >= 2, false);
    const int32_t rows = (x->size(0) + 1) / 2, width = x->size(1);
    // Rows are read a last dimension apart; a further dimension of extent 0
    // leaves the last of them outside the input.
    KESTO_CHECK(rows <= 0 || width <= 0 ||
                    2 * int64_t{rows - 1} * x->view_cols() + width <= x->size(),
                false);
    return resize_to(_outputs[0], Shape{rows, width});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Mat y = _outputs[0]->view<float>();
    kesto_copy(y, make_matrix(x->data<const float>(), static_cast<int32_t>(y.rows()), x->size(1),
                              2 * int64_t{x->view_cols()}));
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_downsample_op(const OperatorConfig&) { return new DownSampleOp(); }

}  // namespace zur_eredi::mobile
