#include <algorithm>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/layout_ops.h"

namespace zur_eredi::mobile {
namespace {

// One dimension cropped (negative size) or extended with zeros (positive)
// at its end; everything else keeps its coordinates.
class TruncOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _size = _attributes->get_single_attribute<int32_t>("size", 0);
    _dim = _attributes->get_single_attribute<int32_t>("dim", 0);
    KESTO_CHECK(_dim >= 0, false);
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    const Shape& shape = x->shape();
    KESTO_CHECK(shape._ndim > _dim, false);
    KESTO_CHECK(shape[_dim] + _size > 0, false);
    // Elements move as 4-byte words, whatever their kinds.
    KESTO_CHECK(holds_floats({x, _outputs[0]}), false);
    Shape s = shape;
    s._dims[_dim] = shape[_dim] + _size;
    return resize_to(_outputs[0], s);
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int n = x->ndim();
    if (n == 1) KESTO_CHECK(false, false);
    if (y->size() == 0) return true;  // an empty output may have no buffer
    const int32_t in_cols = x->view_cols(), out_cols = y->view_cols();
    const int32_t copy = std::min(in_cols, out_cols);
    const auto* src = x->data<const uint32_t>();
    auto* dst = y->data<uint32_t>();
    // Walk the output's rows (all dimensions but the last) in order; an
    // input of five dimensions is filled like one of fewer, not left unwritten.
    int32_t idx[4] = {0, 0, 0, 0};
    const int64_t rows = y->view_rows();
    for (int64_t r = 0; r < rows; ++r) {
      uint32_t* out = dst + r * out_cols;
      bool inside = true;
      int64_t in_row = 0;
      for (int d = 0; d < n - 1; ++d) {
        inside = inside && idx[d] < x->size(d);
        in_row = in_row * x->size(d) + idx[d];
      }
      if (inside) {
        std::memcpy(out, src + in_row * in_cols, sizeof(uint32_t) * copy);
        std::memset(out + copy, 0, sizeof(uint32_t) * (out_cols - copy));
      } else {
        std::memset(out, 0, sizeof(uint32_t) * out_cols);
      }
      for (int d = n - 2; d >= 0; --d) {
        if (++idx[d] < y->size(d)) break;
        idx[d] = 0;
      }
    }
    return true;
  }

 private:
  int32_t _size = 0;
  int32_t _dim = 0;
};

}  // namespace

Operator* create_trunc_op(const OperatorConfig&) { return new TruncOp(); }

}  // namespace zur_eredi::mobile
