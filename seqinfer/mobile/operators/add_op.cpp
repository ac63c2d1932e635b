#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = ((0 + x0) + x1) + ..., all inputs of one shape.
class AddOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() >= 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(all_float32(*this), false);
    return true;
  }

  bool resize() override {
    const Tensor* x0 = _inputs[0];
    for (size_t i = 1; i < _inputs.size(); ++i)
      KESTO_CHECK(x0->shape() == _inputs[i]->shape(), false);
    return resize_to(_outputs[0], x0->_shape);
  }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    // Starting from +0.0 makes a sum of negative zeros +0.0.
    for (int64_t r = 0; r < y.rows(); ++r) std::memset(y.row(r), 0, 4 * size_t(y.cols()));
    for (const Tensor* x : _inputs) kesto_add(x->view<const float>(), y, y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_add_op(const OperatorConfig&) { return new AddOp(); }

}  // namespace zur_eredi::mobile
