#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"

namespace zur_eredi::mobile {
namespace {

// Every row start, start + 1, …, end − 1; input 0 gives only the row count.
class ArangeOp : public Operator {
 public:
  bool inner_init() override {
    _start = _attributes->get_single_attribute<int32_t>("start", 0);
    _end = _attributes->get_single_attribute<int32_t>("end", 0);
    KESTO_CHECK(_start >= 0, false);
    KESTO_CHECK(_end > _start, false);
    // Input 0 gives the rows and output 0 is written as floats; further ones
    // are not read.
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override {
    return resize_to(_outputs[0], Shape{_inputs[0]->size(0), _end - _start});
  }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    for (int64_t r = 0; r < y.rows(); ++r)
      for (int32_t j = 0; j < y.cols(); ++j) y.row(r)[j] = static_cast<float>(_start + j);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _start = 0;
  int32_t _end = 0;
};

}  // namespace

Operator* create_arange_op(const OperatorConfig&) { return new ArangeOp(); }

}  // namespace zur_eredi::mobile
