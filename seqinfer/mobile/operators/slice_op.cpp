#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {
namespace {

// "version1": pieces [start, end) along an axis, one output each; negative
// bounds count from the end. "version2": a block of input 2 the size of
// input 1, from one start along axis 0 or 1.
class SliceOp : public Operator {
 public:
  bool inner_init() override {
    _slice_type = _attributes->get_single_attribute<std::string>("slice_type", "version1");
    // Any other kind would write nothing and succeed.
    KESTO_CHECK(_slice_type == "version1" || _slice_type == "version2", false);
    if (_slice_type == "version1") {
      KESTO_CHECK(_inputs.size() == 1u, false);
      _starts = _attributes->get_repeated_attribute<int32_t>("start", {});
      _ends = _attributes->get_repeated_attribute<int32_t>("end", {});
      _axis = _attributes->get_single_attribute<int32_t>("axis", -1);
      KESTO_CHECK(_starts.size() == _ends.size(), false);
      KESTO_CHECK(_ends.size() == _outputs.size(), false);
    } else {
      KESTO_CHECK(_inputs.size() == 2u, false);
      KESTO_CHECK(_outputs.size() == 1u, false);
      _starts = _attributes->get_repeated_attribute<int32_t>("start", {});
      _axis = _attributes->get_single_attribute<int32_t>("axis", -1);
      KESTO_CHECK(_axis == 0 || _axis == 1, false);
      KESTO_CHECK(_starts.size() == 1u, false);
    }
    // Values are read and written as floats; checked after the model's own
    // checks. "version2" reads only the shape of input 0.
    if (_slice_type == "version1") {
      KESTO_CHECK(holds_floats({_inputs[0]}), false);
      for (const Tensor* y : _outputs) KESTO_CHECK(holds_floats({y}), false);
    } else {
      KESTO_CHECK(holds_floats({_inputs[1], _outputs[0]}), false);
    }
    return true;
  }

  bool resize() override { return outputs_apart_from_inputs(); }

  bool run() override { return _slice_type == "version1" ? run_v1() : run_v2(); }

 private:
  bool run_v1() {
    const Tensor* x = _inputs[0];
    if (_axis < 0) _axis += x->ndim();
    KESTO_CHECK(_axis >= 0 && _axis < x->ndim(), false);
    const int64_t outer = dims_product(x, 0, _axis);
    const int32_t in_dim = x->size(_axis);
    const int64_t inner = dims_product(x, _axis + 1, x->ndim());
    for (size_t i = 0; i < _starts.size(); ++i) {
      int64_t start = _starts[i], end = _ends[i];
      if (start < 0) start += in_dim;
      if (end <= 0) end += in_dim;
      KESTO_CHECK(0 <= start && start < end && end <= in_dim, false);
      Shape s = x->shape();
      s._dims[_axis] = static_cast<int32_t>(end - start);
      if (!resize_to(_outputs[i], s)) return false;
      const auto width = static_cast<int32_t>((end - start) * inner);
      kesto_copy(make_matrix(_outputs[i]->data<float>(), static_cast<int32_t>(outer), width),
                 make_matrix(x->data<const float>() + start * inner, static_cast<int32_t>(outer),
                             width, in_dim * inner));
    }
    return true;
  }

  bool run_v2() {
    const Tensor& input1 = *_inputs[0];
    const Tensor& input2 = *_inputs[1];
    // Both are read as matrices from their first two dimensions, input 2's
    // rows a last dimension apart (so the rows read lie within it).
    const int32_t stride = input2.view_cols();
    const int64_t start_index = _starts[0];
    // The start is bounded from below too: a negative one reads before input 2.
    KESTO_CHECK(start_index >= 0, false);
    const float* src = input2.data<const float>();
    if (_axis == 0) {
      // Compared unsigned, so that a negative sum fails too.
      KESTO_CHECK_AS(static_cast<uint64_t>(start_index + input1.size(0)) <=
                         static_cast<uint64_t>(input2.size(0)),
                     "start_index + input1.size(0) <= input2.size(0)", false);
      if (!resize_to(_outputs[0], Shape{input1.size(0), input2.size(1)})) return false;
      kesto_copy(_outputs[0]->view<float>(),
                 make_matrix(src + start_index * stride, input1.size(0), input2.size(1), stride));
    } else {
      KESTO_CHECK_AS(static_cast<uint64_t>(start_index + input1.size(1)) <=
                         static_cast<uint64_t>(input2.size(1)),
                     "start_index + input1.size(1) <= input2.size(1)", false);
      if (!resize_to(_outputs[0], Shape{input2.size(0), input1.size(1)})) return false;
      kesto_copy(_outputs[0]->view<float>(),
                 make_matrix(src + start_index, input2.size(0), input1.size(1), stride));
    }
    return true;
  }

  std::vector<int32_t> _starts;
  std::vector<int32_t> _ends;
  int32_t _axis = -1;
  std::string _slice_type = "version1";
};

}  // namespace

Operator* create_slice_op(const OperatorConfig&) { return new SliceOp(); }

}  // namespace zur_eredi::mobile
