/*
 * Computes a fully connected layer in which each frame needs only a range of the output columns.
 * The weights are re-laid once so that output columns become rows, resize refuses to go on until
 * that has happened, and run then multiplies each frame by just the weight rows in its range.
 */
#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/class_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// A full layer that computes for each frame only the columns [st, ed) of
// that frame's class.
class ClassFullConnectedOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 4u || _inputs.size() == 5u, false);
    _out_dim = _attributes->get_single_attribute<int32_t>("out_dim", 0);
    KESTO_CHECK(_out_dim > 0, false);
    const Tensor* w = _inputs[3];
    // Each frame reads weight columns and bias elements below out_dim; wider
    // ones are left alone.
    KESTO_CHECK_AS(relaid_view_holds(w) && w->data_type() == KestoDataType::FLOAT32 &&
                       w->ptr() != nullptr && w->raw_width() >= _out_dim,
                   "w is a FLOAT32 [D, out_dim] constant", false);
    if (_inputs.size() == 5u) KESTO_CHECK(_inputs[4]->size() >= _out_dim, false);
    return true;
  }
  // Turns the [D, out_dim] weights into [out_dim, D], so the columns of a class range lie together
  // as whole rows and can be passed to the product as one block.
  bool optimizatize() override { return transpose_tensor(_inputs[3], false); }
  bool resize() override {
    const Tensor *x = _inputs[0], *st = _inputs[1], *ed = _inputs[2];
    KESTO_CHECK_AS(x->ndim() >= 1 && x->size(0) == st->size(), "x->size(0) == st->size()", false);
    KESTO_CHECK(st->size() == ed->size(), false);
    KESTO_CHECK(class_tensors_float(*this), false);
    // The frames' width is the weights' input width.
    KESTO_CHECK(x->view_rows() == st->size() && x->view_cols() == _inputs[3]->raw_height(), false);
    KESTO_CHECK_AS(_inputs[3]->_is_transpose, "weights are re-laid", false);
    return resize_to(_outputs[0], Shape{x->size(0), _out_dim});
  }
  bool run() override {
    const Tensor *st = _inputs[1], *ed = _inputs[2];
    // Checked before the loop because the values become row and column offsets. The end is
    // exclusive, so out_dim itself is allowed; a start of out_dim always makes an empty range.
    KESTO_CHECK_AS(class_indices_within(st, 0, _out_dim), "0 <= st[t] <= out_dim", false);
    KESTO_CHECK_AS(class_indices_within(ed, 0, _out_dim), "0 <= ed[t] <= out_dim", false);
    const Array<2, const float> x = _inputs[0]->view<const float>();
    const Array<2, const float> w = _inputs[3]->view<const float>();  // [out_dim, D]
    const Array<2, float> y = _outputs[0]->view<float>();
    const float* bias = _inputs.size() == 5u ? _inputs[4]->data<const float>() : nullptr;
    for (int32_t t = 0; t < x.rows(); ++t) {
      const int32_t a = static_cast<int32_t>(st->data<const float>()[t]);
      const int32_t b = static_cast<int32_t>(ed->data<const float>()[t]);
      // An empty or reversed range has nothing to multiply, and b - a would not be a valid row
      // count.
      if (b <= a) continue;
      // One frame [1, D] times the transposed rows a to b - 1 gives b - a values, written from
      // column a on. A range of 3 to 7 uses weight rows 3 to 6 and fills columns 3 to 6, to which
      // the same bias elements are added.
      kesto_gemm(make_matrix(x.row(t), 1, x.cols()), false, make_matrix(w.row(a), b - a, w.cols()),
                 true, make_matrix(y.row(t) + a, 1, b - a), 1.0f, 0.0f, nullptr);
      if (bias)
        for (int32_t j = a; j < b; ++j) y.row(t)[j] += bias[j];
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _out_dim = 0;
};

}  // namespace

Operator* create_class_full_op(const OperatorConfig&) { return new ClassFullConnectedOp; }

}  // namespace zur_eredi::mobile
