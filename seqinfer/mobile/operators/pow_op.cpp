/*
 * Raises the elements of one tensor to the powers given by another, stretching dimensions of size
 * 1 to match. Shapes are aligned at their last dimension. Resize derives the result's shape, and
 * run expands both input shapes to that rank and walks all three buffers in a single pass, using a
 * stride of 0 to repeat an element.
 */
#include <algorithm>
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// Copies `in` to `out` with 1s in front until it has n dimensions.
bool expand_dim(const Shape& in, Shape* out, int n) {
  // Five is also the length of the stride and coordinate arrays in run, so a higher limit has to
  // change both.
  if (in._ndim > n || n > 5) {
    KESTO_REPORT("err broadcast");
    return false;
  }
  *out = Shape();
  out->_ndim = n;
  // Missing dimensions go in front: {3} expanded to three dimensions becomes {1, 1, 3}.
  const int lead = n - in._ndim;
  for (int d = 0; d < n; ++d) out->_dims[d] = d < lead ? 1 : in._dims[d - lead];
  return true;
}

// Element strides of `s` for a broadcast against a result of s's rank: 0
// where s has size 1.
void broadcast_strides(const Shape& s, int64_t* stride) {
  // Worked from the last dimension forward: {2, 1, 4} gives strides {4, 0, 1}.
  int64_t step = 1;
  for (int d = s._ndim - 1; d >= 0; --d) {
    stride[d] = s._dims[d] == 1 ? 0 : step;
    step *= s._dims[d];
  }
}

// y = powf(x0, x1) with a general broadcast; no activation.
class PowOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Shape& a = _inputs[0]->shape();
    const Shape& b = _inputs[1]->shape();
    if (a == b) return resize_to(_outputs[0], a);
    const int n = std::max(a._ndim, b._ndim);
    Shape ea, eb, y;
    if (!expand_dim(a, &ea, n) || !expand_dim(b, &eb, n)) return false;
    y._ndim = n;
    for (int d = 0; d < n; ++d) {
      const int32_t hi = std::max(ea._dims[d], eb._dims[d]);
      const int32_t lo = std::min(ea._dims[d], eb._dims[d]);
      // Extents must be equal or one of them 1. {2, 3} with {3} gives {2, 3}, but {2, 3} with {2}
      // compares 3 to 2 and is refused.
      if (lo != 1 && lo != hi) {
        KESTO_REPORT("min intput shapes for broadcast must equal 1");
        return false;
      }
      y._dims[d] = hi;
    }
    return resize_to(_outputs[0], y);
  }

  bool run() override {
    Tensor* yt = _outputs[0];
    const int n = yt->ndim();
    Shape ea, eb;
    if (!expand_dim(_inputs[0]->shape(), &ea, n) || !expand_dim(_inputs[1]->shape(), &eb, n))
      return false;
    int64_t sa[5] = {}, sb[5] = {};
    broadcast_strides(ea, sa);
    broadcast_strides(eb, sb);
    const float* a = _inputs[0]->data<const float>();
    const float* b = _inputs[1]->data<const float>();
    float* y = yt->data<float>();
    const int64_t count = yt->size();
    int32_t coord[5] = {};
    int64_t ia = 0, ib = 0;
    for (int64_t i = 0; i < count; ++i) {
      // A negative base with a non-integer exponent gives NaN, as std::pow defines.
      y[i] = std::pow(a[ia], b[ib]);
      // Step the row-major coordinates, last dimension fastest.
      for (int d = n - 1; d >= 0; --d) {
        ia += sa[d];
        ib += sb[d];
        if (++coord[d] < yt->size(d)) break;
        // At a wrap coord[d] equals the extent, so this takes back every step made along d before
        // the next outer dimension advances. For shapes {2, 1} and {1, 3}, after the third element
        // ib returns from 3 to 0 and ia moves to 1.
        ia -= sa[d] * coord[d];
        ib -= sb[d] * coord[d];
        coord[d] = 0;
      }
    }
    return true;
  }
};

}  // namespace

Operator* create_pow_op(const OperatorConfig&) { return new PowOp(); }

}  // namespace zur_eredi::mobile
