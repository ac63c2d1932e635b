/*
 * Scales and shifts each column of a 2-D float tensor by its own gamma and beta, then applies the
 * activation in place on the output. Resize checks that both vectors match the column count, which
 * the kernel relies on.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"

namespace zur_eredi::mobile {

// The loop bounds come from y alone, so x must be at least as large and gamma and beta must hold
// y.cols() elements. An x of 2 with gamma 0.5 and beta 1 gives 2.
void kesto_batch_norm(const Array<2, const float>& x, const Array<1, const float>& gamma,
                      const Array<1, const float>& beta, const Array<2, float>& y) {
  const int64_t rows = y.rows();
  const int32_t cols = y.cols();
  const float* g = gamma.data();
  const float* b = beta.data();
  for (int64_t r = 0; r < rows; ++r) {
    const float* xr = x.row(r);
    float* yr = y.row(r);
    // The build targets no fused multiply-add, so the product is rounded first.
    for (int32_t j = 0; j < cols; ++j) yr[j] = xr[j] * g[j] + b[j];
  }
}

namespace {

// Inference batch norm with the statistics folded into gamma and beta.
class BatchNormOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _inputs[2], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* gamma = _inputs[1];
    const Tensor* beta = _inputs[2];
    Tensor* y = _outputs[0];
    if (!resize_to(y, x->shape())) return false;
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(gamma->size() == x->size(1), false);
    // y already has x's shape here, so this compares beta with the same column count as gamma.
    KESTO_CHECK(beta->size() == y->size(1), false);
    return true;
  }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    kesto_batch_norm(_inputs[0]->view<const float>(), as_vector(_inputs[1]),
                     as_vector(_inputs[2]), y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_batch_norm_op(const OperatorConfig&) { return new BatchNormOp(); }

}  // namespace zur_eredi::mobile
