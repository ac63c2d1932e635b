#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/dense_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = x·W (+ b) with W used as stored, (in, out).
class MatMulOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u || input_num == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* w = _inputs[1];
    if (input_num == 3u) {
      const Tensor* b = _inputs[2];
      if (w->_is_transpose) {
        KESTO_CHECK(b->size() == w->size(0), false);
      } else {
        KESTO_CHECK(b->size() == w->size(1), false);
      }
    }
    // Checked after the model's own checks: the values are floats.
    if (input_num == 3u) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(x->size(1) == w->size(0), false);
    // The product reads the weight as stored: its first two extents as rows
    // and columns, at its view's row stride.
    KESTO_CHECK(view_holds(w, w->size(0), w->size(1)), false);
    // The bias runs along the output's columns; one fed after set-up is read for its
    // first values.
    if (_inputs.size() == 3u) KESTO_CHECK(_inputs[2]->size() >= w->size(1), false);
    return resize_to(_outputs[0], Shape{x->size(0), w->size(1)});
  }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    const bool ret = kesto_gemm_wrapper(_inputs[0]->view<const float>(), false, _inputs[1], false,
                                        y, 1.0f, 0.0f, _graph->_gemm_context, &_in_quant_param);
    KESTO_CHECK(ret, false);
    if (_inputs.size() == 3u) {
      const Tensor* b = _inputs[2];
      kesto_add_bias(y, as_vector(b), y);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_matmul_op(const OperatorConfig&) { return new MatMulOp(); }

}  // namespace zur_eredi::mobile
