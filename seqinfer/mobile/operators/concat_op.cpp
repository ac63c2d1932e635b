#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/select_ops.h"

namespace zur_eredi::mobile {

int64_t dims_product(const Tensor* t, int from, int to) {
  int64_t n = 1;
  for (int i = from; i < to; ++i) n *= t->size(i);
  return n;
}

namespace {

// Joins inputs of equal rank along `_axis`; a negative axis counts from the
// end and is kept normalised after the first call.
class ConcatOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(!_inputs.empty(), false);
    // The kinds are not checked: the blocks move as 4-byte elements.
    for (const Tensor* x : _inputs) KESTO_CHECK(holds_floats({x}), false);
    KESTO_CHECK(holds_floats({_outputs[0]}), false);
    _axis = _attributes->get_single_attribute<int32_t>("axis", -1);
    return true;
  }

  bool resize() override {
    const int n = _inputs[0]->ndim();
    if (_axis < 0) {
      _axis += n;
      KESTO_CHECK(_axis >= 0, false);
    }
    const int num_axes = n;
    KESTO_CHECK(_axis < num_axes, false);
    Shape s = _inputs[0]->shape();
    s._dims[_axis] = 0;
    for (size_t i = 0; i < _inputs.size(); ++i) {
      if (i > 0)
        for (int j = 0; j < n; ++j)
          if (j != _axis) KESTO_CHECK(s[j] == _inputs[i]->size(j), false);
      s._dims[_axis] += _inputs[i]->size(_axis);
    }
    // After the model's own checks: every input is read with the first
    // one's rank, and the output is written apart from them.
    for (const Tensor* x : _inputs) KESTO_CHECK(x->ndim() == n, false);
    if (!outputs_apart_from_inputs()) return false;
    return resize_to(_outputs[0], s);
  }

  bool run() override {
    Tensor* y = _outputs[0];
    const int n = y->ndim();
    const int64_t outer = dims_product(y, 0, _axis);
    const int64_t inner = dims_product(y, _axis + 1, n);
    const int64_t y_axis = y->size(_axis);
    float* yd = y->data<float>();
    int64_t offset = 0;
    for (const Tensor* x : _inputs) {
      const int32_t a = x->size(_axis);
      const float* xd = x->data<const float>();
      KESTO_CHECK(xd != nullptr || a == 0 || inner == 0 || outer == 0, false);
      for (int64_t k = 0; k < outer; ++k)
        kesto_copy(make_matrix(yd + (k * y_axis + offset) * inner, a, static_cast<int32_t>(inner)),
                   make_matrix(xd + k * a * inner, a, static_cast<int32_t>(inner)));
      offset += a;
    }
    const Mat out = y->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int32_t _axis = -1;
};

}  // namespace

Operator* create_concat_op(const OperatorConfig&) { return new ConcatOp(); }

}  // namespace zur_eredi::mobile
