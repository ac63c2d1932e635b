#include <algorithm>
#include <cmath>
#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/tacotron_ops.h"

namespace zur_eredi::mobile {
namespace {

// A label column whose first value's sign tells its form: plain labels
// (first value >= 0) pass and give mode 0; encoded ones are decoded as
// -1 - x and give mode 1. Only the first value decides, for the whole column.
class TacotronLabelOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 2u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // The labels are read and written as floats.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0], _outputs[1]}), false);
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const Tensor* x = _inputs[0];
    // Below rank 2 there is no second dimension to be 1; further dimensions
    // are labels too, each copied or decoded.
    KESTO_CHECK_AS(x->ndim() >= 2 && x->size(1) == 1, "x->size(1) == 1", false);
    // The mode is read from the first label: an empty column has none.
    KESTO_CHECK(x->size() >= 1, false);
    return resize_to(_outputs[0], x->shape()) && resize_to(_outputs[1], Shape{1, 1});
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const Tensor* x = _inputs[0];
    const float* in = x->data<const float>();
    float* out = _outputs[0]->data<float>();
    const int64_t n = x->size();
    // -0.0 counts as plain; NaN as encoded.
    const bool plain = in[0] >= 0.0f;
    if (plain)
      std::copy(in, in + n, out);
    else
      for (int64_t i = 0; i < n; ++i) out[i] = -1.0f - in[i];
    _outputs[1]->data<float>()[0] = plain ? 0.0f : 1.0f;
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/tacotron_label_op";
};

// Copies x1 (selector 0) or x2 (selector 1), the selector truncated toward
// zero; any other selector fails the call and leaves the output as it was.
class TacotronSwitchOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _inputs[2], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const Tensor *x0 = _inputs[0], *x1 = _inputs[1], *x2 = _inputs[2];
    KESTO_CHECK(x0->size() == 1, false);
    KESTO_CHECK(x1->shape() == x2->shape(), false);
    return resize_to(_outputs[0], x1->shape());
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const float s = _inputs[0]->data<const float>()[0];
    // Range first: truncating NaN or a huge value to int is undefined.
    const int which = s > -1.0f && s < 2.0f ? static_cast<int>(s) : -1;
    KESTO_CHECK(which == 0 || which == 1, false);
    const Tensor* chosen = _inputs[1 + which];
    const float* in = chosen->data<const float>();
    std::copy(in, in + chosen->size(), _outputs[0]->data<float>());
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/tacotron_switch_op";
};

}  // namespace

Operator* create_tacotron_label_op(const OperatorConfig&) { return new TacotronLabelOp; }
Operator* create_tacotron_switch_op(const OperatorConfig&) { return new TacotronSwitchOp; }

}  // namespace zur_eredi::mobile
