#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {
namespace {

// Each row holds `_class_num` blocks of `_step` values; the class id picks
// one block of every row.
class SwitchSliceOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u, false);
    _step = _attributes->get_single_attribute<int32_t>("step", -1);
    _class_num = _attributes->get_single_attribute<int32_t>("class_num", 0);
    KESTO_CHECK(_step > 0, false);
    KESTO_CHECK(_class_num > 0, false);
    // Output 0 is written; further ones are not.
    KESTO_CHECK(!_outputs.empty(), false);
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor* id = _inputs[1];
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(x->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(x->size(1) == _step * _class_num, false);
    KESTO_CHECK(id->size() == 1, false);
    KESTO_CHECK(id->data_type() == KestoDataType::FLOAT32, false);
    // Range-checked as a float: the cast of NaN or a huge id is undefined.
    const float raw = id->data<const float>()[0];
    if (!(raw > -1.0f && raw < static_cast<float>(_class_num))) {
      KESTO_REPORT("class id %f outside [0, %d)", static_cast<double>(raw), _class_num);
      return false;
    }
    const auto c = static_cast<int32_t>(raw);
    if (!resize_to(_outputs[0], Shape{x->size(0), _step})) return false;
    kesto_copy(_outputs[0]->view<float>(), make_matrix(x->data<const float>() + int64_t{c} * _step,
                                                       x->size(0), _step, x->size(1)));
    const Mat out = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int32_t _class_num = 0;
  int32_t _step = -1;
};

}  // namespace

Operator* create_switch_slice_op(const OperatorConfig&) { return new SwitchSliceOp(); }

}  // namespace zur_eredi::mobile
