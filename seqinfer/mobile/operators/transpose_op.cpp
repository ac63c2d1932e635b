/*
 * Validates the configured axis order at init, derives the output shape in resize and moves the
 * data in run. The rank of the input, not the length of the order, picks the path: two axes are
 * swapped, four are permuted by the stored order. Resize has to come before run, which takes the
 * output's extents as they stand.
 */
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/layout_ops.h"

namespace zur_eredi::mobile {
namespace {

// A matrix transposed, or the axes of a 4-D tensor permuted by "transpose".
class TransposeOp : public Operator {
 public:
  bool inner_init() override {
    const std::vector<int32_t> order =
        _attributes->get_repeated_attribute<int32_t>("transpose", {});
    KESTO_CHECK(order.size() == 4u || order.size() == 2u, false);
    if (order.size() == 2u) {
      // Run swaps a matrix without consulting the order, so {1, 0} is the one two-entry order
      // accepted and {0, 1} fails here.
      KESTO_CHECK(order[0] == 1, false);
      KESTO_CHECK(order[1] == 0, false);
      return has_input_and_output();
    }
    // Each axis exactly once, or the permutation reads outside the input.
    bool seen[4] = {false, false, false, false};
    for (int32_t a : order) {
      KESTO_CHECK(a >= 0 && a < 4 && !seen[a], false);
      seen[a] = true;
    }
    for (int k = 0; k < 4; ++k) _order[k] = order[k];
    _has_order = true;
    return has_input_and_output();
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 4 || x->ndim() == 2, false);
    // A four-entry order has no effect on a matrix: [3, 5] still becomes [5, 3].
    if (x->ndim() == 2) return resize_to(_outputs[0], Shape{x->size(1), x->size(0)});
    // A two-entry order says nothing about four axes.
    KESTO_CHECK(_has_order, false);
    // Output axis k takes the extent of input axis _order[k]: order {0, 2, 3, 1} turns [2, 3, 4,
    // 5] into [2, 4, 5, 3].
    return resize_to(_outputs[0], Shape{x->size(_order[0]), x->size(_order[1]), x->size(_order[2]),
                                        x->size(_order[3])});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const KestoDataType data_type = x->data_type();
    KESTO_CHECK(data_type == KestoDataType::FLOAT32 || data_type == KestoDataType::COMPLEX64,
                false);
    KESTO_CHECK(y->data_type() == data_type, false);
    if (x->ndim() == 4) {
      const Dim<4> in{x->size(0), x->size(1), x->size(2), x->size(3)};
      const Dim<4> out{y->size(0), y->size(1), y->size(2), y->size(3)};
      if (data_type == KestoDataType::FLOAT32)
        kesto_transpose(Array<4, const float>(x->data<const float>(), in),
                        Array<4, float>(y->data<float>(), out), _order);
      else
        kesto_transpose(Array<4, const complex64>(x->data<const complex64>(), in),
                        Array<4, complex64>(y->data<complex64>(), out), _order);
      return true;
    }
    // Complex values are handled for four axes only, so a complex matrix passes resize but fails
    // here.
    KESTO_CHECK(data_type == KestoDataType::FLOAT32, false);
    kesto_transpose(x->view<const float>(), y->view<float>());
    return true;
  }

 private:
  // Input 0 and output 0 are read; further ones are not.
  bool has_input_and_output() const {
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    return true;
  }

  Dim<4> _order{0, 0, 0, 0};
  bool _has_order = false;
};

}  // namespace

Operator* create_transpose_op(const OperatorConfig&) { return new TransposeOp(); }

}  // namespace zur_eredi::mobile
