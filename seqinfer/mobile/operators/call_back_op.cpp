#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/callback_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// The duration callback may edit the input in place; the output is the
// input as the callback left it.
class CallBackOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->shape()); }

  bool run() override {
    Tensor* x = _inputs[0];
    // The application may not have registered one.
    KESTO_CHECK(_graph->_duration_call_back != nullptr, false);
    float* ptr = x->data<float>();
    const auto height = static_cast<int32_t>(x->view_rows());
    const int32_t width = x->view_cols();
    KESTO_CHECK(_graph->_duration_call_back(ptr, height, width, _graph->_duration_call_back_arg),
                false);
    if (x->size() > 0) std::memcpy(_outputs[0]->ptr(), ptr, sizeof(float) * x->size());
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_call_back_op(const OperatorConfig&) { return new CallBackOp(); }

}  // namespace zur_eredi::mobile
