#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/dense_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = x·W (+ b) with W re-laid once to (out, in); a 4-D input folds its
// dimensions from "fold_dim" on into the feature width.
class FullOp : public Operator {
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
    // Checked after the model's own checks: the product reads the re-laid
    // weight's view, and the values as floats.
    KESTO_CHECK(relaid_view_holds(w), false);
    if (input_num == 3u) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    _fold_dim = _attributes->get_single_attribute<int32_t>("fold_dim", 1);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], true); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK(x->ndim() == 2 || x->ndim() == 4, false);
    KESTO_CHECK(relaid_view_holds(w), false);
    _fold_dim = _attributes->get_single_attribute<int32_t>("fold_dim", 1);
    _keep_shape = _attributes->get_single_attribute("keep_shape", false);
    if (x->ndim() == 2) {
      _prod_dim = x->size(1);
    } else {
      // A negative start lies outside the input's dimensions.
      KESTO_CHECK(_fold_dim >= 0, false);
      int64_t prod = 1;
      for (int d = _fold_dim; d < 4; ++d) prod *= x->size(d);
      KESTO_CHECK(prod <= INT32_MAX, false);
      _prod_dim = static_cast<int32_t>(prod);
    }
    KESTO_CHECK(_prod_dim == w->size(1), false);
    // Again per call: a bias fed at run time may change its size, and is read for its
    // first values, one an output column.
    if (_inputs.size() == 3u) KESTO_CHECK(_inputs[2]->size() >= w->size(0), false);
    // Keeping the shape needs one output row per input row: only a fold of
    // the last dimension alone gives that.
    if (_keep_shape) KESTO_CHECK(_prod_dim == x->view_cols(), false);
    Shape y;
    if (_keep_shape) {
      y = x->_shape;
      y._dims[y._ndim - 1] = w->size(0);
    } else {
      const int64_t rows = _prod_dim == 0 ? 0 : x->size() / _prod_dim;
      y = Shape{static_cast<int32_t>(rows), w->size(0)};
    }
    return resize_to(_outputs[0], y);
  }

  bool run() override {
    const Tensor* xt = _inputs[0];
    Tensor* yt = _outputs[0];
    const int32_t rows = _prod_dim == 0 ? 0 : static_cast<int32_t>(xt->size() / _prod_dim);
    const auto x = make_matrix(xt->data<const float>(), rows, _prod_dim);
    const Mat y = yt->view<float>();
    const bool ret = kesto_gemm_wrapper(x, false, _inputs[1], true, y, 1.0f, 0.0f,
                                        _graph->_gemm_context, &_in_quant_param);
    KESTO_CHECK(ret, false);
    if (_inputs.size() == 3u) {
      const Tensor* b = _inputs[2];
      kesto_add_bias(y, as_vector(b), y);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _fold_dim = 1;
  int32_t _prod_dim = 1;
  bool _keep_shape = false;
};

}  // namespace

Operator* create_full_op(const OperatorConfig&) { return new FullOp(); }

}  // namespace zur_eredi::mobile
