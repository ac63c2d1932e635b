#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {
namespace {

// The whole matrix stacked r times along its rows.
class RepeatOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _repeats = _attributes->get_repeated_attribute<int32_t>("repeats", {});
    KESTO_CHECK(_repeats.size() == 1, false);
    KESTO_CHECK(_repeats[0] > 0, false);
    // Values are read as floats; checked after the model's own checks.
    // The kinds are not checked: the rows move as 4-byte elements.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 2, false);
    const int64_t rows = int64_t{_repeats[0]} * x->size(0);
    KESTO_CHECK(rows <= INT32_MAX, false);
    return resize_to(_outputs[0], Shape{static_cast<int32_t>(rows), x->size(1)});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const auto src = x->view<const float>();
    for (int32_t k = 0; k < _repeats[0]; ++k)
      kesto_copy(
          make_matrix(_outputs[0]->data<float>() + int64_t{k} * x->size(), x->size(0), x->size(1)),
          src);
    return true;
  }

 private:
  std::vector<int32_t> _repeats;
};

}  // namespace

Operator* create_repeat_op(const OperatorConfig&) { return new RepeatOp(); }

}  // namespace zur_eredi::mobile
