/*
 * Negates a float tensor of any shape into an output of the same shape, then runs the operator's
 * activation over the result in place.
 */
#include <cstdint>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// y = -x by flipping the sign bit, so 0 gives -0 and a NaN keeps its payload.
class NegativeOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->_shape); }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    for (int64_t r = 0; r < y.rows(); ++r)
      for (int32_t j = 0; j < y.cols(); ++j) {
        uint32_t bits;
        // Copying the four bytes reads the float's bits without the undefined behaviour of a
        // pointer cast.
        std::memcpy(&bits, x.row(r) + j, 4);
        // For example 1.0f, 0x3F800000, becomes 0xBF800000, which is -1.0f.
        bits ^= 0x80000000u;
        std::memcpy(y.row(r) + j, &bits, 4);
      }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_negative_op(const OperatorConfig&) { return new NegativeOp(); }

}  // namespace zur_eredi::mobile
