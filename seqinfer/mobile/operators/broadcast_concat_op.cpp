#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {

void kesto_broadcast_concat(const Array<2, const float>& x0, const Array<2, const float>& x1,
                            const Array<2, float>& y) {
  const int64_t rows = y.rows();
  kesto_copy(make_matrix(y.data(), static_cast<int32_t>(rows), x0.cols(), y.ld()),
             make_matrix(x0.data(), static_cast<int32_t>(rows), x0.cols(), x0.ld()));
  const int64_t r1 = x1.rows();
  // Rows that no whole block of x1's rows reaches get no x1 part: zeros,
  // not what the output held.
  const int64_t blocks = r1 == 0 ? 0 : rows / r1;
  const int64_t covered = blocks * r1;
  kesto_zero(make_matrix(y.row(covered) + x0.cols(), static_cast<int32_t>(rows - covered),
                         x1.cols(), y.ld()));
  for (int64_t b = 0; b < blocks; ++b)
    kesto_copy(make_matrix(y.row(b * r1) + x0.cols(), static_cast<int32_t>(r1), x1.cols(), y.ld()),
               x1);
}

namespace {

// Appends x1's columns to x0's rows, x1's rows repeating down x0's.
class BroadcastConcatOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // Inputs 0 and 1 and output 0 are read; further ones are not.
    KESTO_CHECK(_inputs.size() >= 2u && !_outputs.empty(), false);
    // Their kinds are not checked: the blocks move as 4-byte elements.
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x0 = _inputs[0];
    const Tensor* x1 = _inputs[1];
    KESTO_CHECK(x0->ndim() >= x1->ndim(), false);
    Shape s = x0->shape();
    s._dims[s._ndim - 1] = x0->view_cols() + x1->view_cols();
    return resize_to(_outputs[0], s);
  }

  bool run() override {
    kesto_broadcast_concat(_inputs[0]->view<const float>(), _inputs[1]->view<const float>(),
                           _outputs[0]->view<float>());
    return true;
  }
};

}  // namespace

Operator* create_broadcast_concat_op(const OperatorConfig&) { return new BroadcastConcatOp(); }

}  // namespace zur_eredi::mobile
