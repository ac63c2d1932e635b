#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"

namespace zur_eredi::mobile {
namespace {

// Reads interleaved (real, imaginary) pairs of the last dimension as complex
// values: the same bytes, half as many elements in that dimension.
class FloatAsComplexOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::COMPLEX64, false);
    return true;
  }

  bool resize() override {
    Shape s = _inputs[0]->_shape;
    KESTO_CHECK(s._ndim >= 1, false);
    // Reported in the wording callers of this operator know.
    KESTO_CHECK_AS(s[s._ndim - 1] % 2 == 0, "s[s.ndim() - 1] % 2 == 0", false);
    s._dims[s._ndim - 1] /= 2;
    return resize_to(_outputs[0], s);
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int64_t count = x->size();
    // One buffer for both: the bytes are already in place.
    if (count == 0 || y->ptr() == x->ptr()) return true;
    std::memmove(y->ptr(), x->ptr(), sizeof(float) * static_cast<size_t>(count));
    return true;
  }
};

}  // namespace

Operator* create_float_as_complex_op(const OperatorConfig&) { return new FloatAsComplexOp; }

}  // namespace zur_eredi::mobile
