#include <algorithm>
#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// Pools values period by period, a period closed by a marker whose value
// truncates to 1; every position of it gets the sum, or with `mean` the mean.
class PeriodPoolOp : public Operator {
 public:
  explicit PeriodPoolOp(bool mean) : _mean(mean) {}

  bool inner_init() override {
    const ScopedReportName named(__FILE__, report_file());
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, report_file());
    KESTO_CHECK(_inputs[0]->_shape == _inputs[1]->_shape, false);
    return resize_to(_outputs[0], _inputs[0]->shape());
  }

  bool run() override {
    const ScopedReportName named(__FILE__, report_file());
    const float* marker = _inputs[0]->data<const float>();
    const float* value = _inputs[1]->data<const float>();
    float* y = _outputs[0]->data<float>();
    const int64_t n = _inputs[1]->size();
    int64_t s = 0;
    float sum = 0.0f;
    for (int64_t i = 0; i < n; ++i) {
      sum += value[i];
      // Truncation toward zero gives 1 exactly on [1, 2); NaN closes nothing.
      if (!(marker[i] >= 1.0f && marker[i] < 2.0f)) continue;
      const float result = _mean ? sum / static_cast<float>(i + 1 - s) : sum;
      std::fill(y + s, y + i + 1, result);
      s = i + 1;
      sum = 0.0f;
    }
    // An unclosed tail has no result: it holds 0, not a previous call's values.
    std::fill(y + s, y + n, 0.0f);
    return true;
  }

  // Each key reports under its own source.
  const char* report_file() const {
    return _mean ? "mobile/operators/period_avg_op" : "mobile/operators/period_sum_op";
  }

 private:
  bool _mean;
};

}  // namespace

Operator* create_period_sum_op(const OperatorConfig&) { return new PeriodPoolOp(false); }
Operator* create_period_avg_op(const OperatorConfig&) { return new PeriodPoolOp(true); }

}  // namespace zur_eredi::mobile
