#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = (x + a)·s, or x·s when a is within 1e-6 of zero (or NaN).
class ScaleOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    _scale = _attributes->get_single_attribute<float>("scalar", 0.0f);
    _add = _attributes->get_single_attribute<float>("scalar_add", 0.0f);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->_shape); }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    if (std::fabs(_add) > 1e-6f) {
      for (int64_t r = 0; r < y.rows(); ++r)
        for (int32_t j = 0; j < y.cols(); ++j) {
          const float sum = x.row(r)[j] + _add;
          y.row(r)[j] = sum * _scale;
        }
    } else {
      kesto_scale(x, y, _scale);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  float _scale = 0.0f;
  float _add = 0.0f;
};

}  // namespace

Operator* create_scale_op(const OperatorConfig&) { return new ScaleOp(); }

}  // namespace zur_eredi::mobile
