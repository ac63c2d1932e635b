/*
 * Fills a one-dimensional float tensor from three attributes and reads no input tensor. The
 * attributes are taken once at set-up, so each call sizes the output alike and writes the same
 * ramp.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"

namespace zur_eredi::mobile {
namespace {

// `_steps` evenly spaced values from start to end, the last one exact.
class LinSpaceOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    _start_value = _attributes->get_single_attribute<float>("start", 0.0f);
    _end_value = _attributes->get_single_attribute<float>("end", 0.0f);
    _steps = _attributes->get_single_attribute<int32_t>("steps", 0);
    // A missing "steps" reads as 0 and is refused here, so run has at least one element to write.
    KESTO_CHECK(_steps > 0, false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], Shape{_steps}); }

  bool run() override {
    float* y = _outputs[0]->data<float>();
    // One step would make the divisor below zero; the single value is the start.
    if (_steps == 1) {
      y[0] = _start_value;
      return true;
    }
    // From 0 to 1 in 5 steps, e is 0.25: the loop writes 0, 0.25, 0.5 and 0.75, and the end value
    // follows as given.
    const float e = (_end_value - _start_value) / static_cast<float>(_steps - 1);
    for (int32_t k = 0; k < _steps - 1; ++k) y[k] = static_cast<float>(k) * e + _start_value;
    y[_steps - 1] = _end_value;
    return true;
  }

 private:
  float _start_value = 0.0f;
  float _end_value = 0.0f;
  int32_t _steps = 0;
};

}  // namespace

Operator* create_linspace_op(const OperatorConfig&) { return new LinSpaceOp(); }

}  // namespace zur_eredi::mobile
