#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {
namespace {

// Every other frame, from the first.
class DownSampleOp : public Operator {
 public:
  bool resize() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(all_float32(*this), false);
    const Tensor* x = _inputs[0];
    // Rows are frames of the matrix itself.
    KESTO_CHECK(x->ndim() == 2, false);
    return resize_to(_outputs[0], Shape{(x->size(0) + 1) / 2, x->size(1)});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Mat y = _outputs[0]->view<float>();
    kesto_copy(y, make_matrix(x->data<const float>(), static_cast<int32_t>(y.rows()), x->size(1),
                              2 * int64_t{x->size(1)}));
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_downsample_op(const OperatorConfig&) { return new DownSampleOp(); }

}  // namespace zur_eredi::mobile
