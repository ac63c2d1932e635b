#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/layout_ops.h"

namespace zur_eredi::mobile {
namespace {

// Every row's values move `step` columns left or right; the vacated columns
// take the pad value.
class ShiftOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _type = _attributes->get_single_attribute<std::string>("type", "left");
    KESTO_CHECK(_type == "left" || _type == "right", false);
    _step = _attributes->get_single_attribute<int32_t>("step", 0);
    _pad = _attributes->get_single_attribute<float>("pad", 0.0f);
    KESTO_CHECK(_step >= 0, false);
    // Values are read as floats; checked after the model's own checks.
    // The kinds are not checked: the rows move as 4-byte elements.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    // Rows are frames of a matrix; a step past the row moves nothing in.
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(_step <= x->size(1), false);
    return resize_to(_outputs[0], Shape{x->size(0), x->size(1)});
  }

  bool run() override {
    const auto x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    const int32_t R = static_cast<int32_t>(y.rows()), C = y.cols(), s = _step;
    if (s == 0) {
      kesto_copy(y, x);
    } else if (_type == "left") {
      kesto_copy(make_matrix(y.data(), R, C - s, C), make_matrix(x.data() + s, R, C - s, C));
      kesto_fill(make_matrix(y.data() + C - s, R, s, C), _pad);
    } else {
      kesto_copy(make_matrix(y.data() + s, R, C - s, C), make_matrix(x.data(), R, C - s, C));
      kesto_fill(make_matrix(y.data(), R, s, C), _pad);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _step = 0;
  float _pad = 0.0f;
  std::string _type = "left";
};

}  // namespace

Operator* create_shift_op(const OperatorConfig&) { return new ShiftOp(); }

}  // namespace zur_eredi::mobile
