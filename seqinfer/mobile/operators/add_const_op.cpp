/*
 * Adds a constant attribute to each element of a float tensor and runs the configured activation
 * in place on the result. The output takes the input's shape in resize(), so run() can walk both
 * views with the output's bounds.
 */
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = x + c; a constant within 1e-6 of zero (or NaN) copies x unchanged.
class AddConstOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    _scalar = _attributes->get_single_attribute<float>("scalar", 0.0f);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->_shape); }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    // A comparison with NaN is false, which is what sends a NaN constant to the copy branch.
    if (std::fabs(_scalar) > 1e-6f) {
      for (int64_t r = 0; r < y.rows(); ++r)
        for (int32_t j = 0; j < y.cols(); ++j) y.row(r)[j] = x.row(r)[j] + _scalar;
    } else if (y.data() != x.data()) {
      // Skipped when both views start at the same memory, since the values are already there.
      kesto_copy(y, x);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  float _scalar = 0.0f;
};

}  // namespace

Operator* create_add_const_op(const OperatorConfig&) { return new AddConstOp(); }

}  // namespace zur_eredi::mobile
