#include <vector>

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
    // Every input is summed as floats.
    for (const Tensor* x : _inputs) KESTO_CHECK(holds_floats({x}), false);
    KESTO_CHECK(holds_floats({_outputs[0]}), false);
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
    // Every input is read at a place before y is written there, so y may be any
    // input's memory. Starting from +0.0 makes a sum of negative zeros +0.0.
    std::vector<const float*> xs;
    for (const Tensor* x : _inputs) xs.push_back(x->data<const float>());
    float* out = _outputs[0]->data<float>();
    const int64_t n = y.rows() * y.cols();
    for (int64_t i = 0; i < n; ++i) {
      float sum = 0.0f;
      for (const float* x : xs) sum += x[i];
      out[i] = sum;
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_add_op(const OperatorConfig&) { return new AddOp(); }

}  // namespace zur_eredi::mobile
