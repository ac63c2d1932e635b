#include <algorithm>
#include <cstdint>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/layout_ops.h"

namespace zur_eredi::mobile {
namespace {

// Dimensions [axis, axis + num_axes) give way to "dims"; 0 means 1 and one
// −1 takes what the element count leaves.
class ReshapeOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _dims = _attributes->get_repeated_attribute<int32_t>("dims", {});
    _unknown_count = static_cast<int32_t>(std::count(_dims.begin(), _dims.end(), -1));
    KESTO_CHECK(_unknown_count == 0 || _unknown_count == 1, false);
    // No dimension may come out negative.
    for (int32_t d : _dims) KESTO_CHECK(d >= -1, false);
    _axis = _attributes->get_single_attribute<int32_t>("axis", 0);
    _num_axes = _attributes->get_single_attribute<int32_t>("num_axes", -1);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int n = x->ndim();
    const int64_t start_axis = _axis >= 0 ? _axis : int64_t{_axis} + n + 1;
    KESTO_CHECK(start_axis >= 0 && start_axis <= x->ndim(), false);
    const int64_t end_axis = _num_axes == -1 ? n : start_axis + _num_axes;
    KESTO_CHECK(end_axis <= x->ndim(), false);
    const int64_t output_ndim = start_axis + static_cast<int64_t>(_dims.size()) + (n - end_axis);
    KESTO_CHECK(output_ndim <= 5, false);
    // A count of replaced axes that ends before the first axis would copy
    // dimensions from before the shape's start.
    KESTO_CHECK(end_axis >= 0, false);
    std::vector<int32_t> dims;
    for (int64_t i = 0; i < start_axis; ++i) dims.push_back(x->size(static_cast<int>(i)));
    dims.insert(dims.end(), _dims.begin(), _dims.end());
    for (int64_t i = end_axis; i < n; ++i) dims.push_back(x->size(static_cast<int>(i)));
    for (auto& d : dims)
      if (d == 0) d = 1;
    if (_unknown_count == 1) {
      // Held at 2^32, past any 32-bit count: the product of five extents
      // could wrap to 0 and divide by it.
      int64_t p = 1;
      for (int32_t d : dims) p = std::min(p * (d == -1 ? 1 : d), int64_t{1} << 32);
      // The element count is taken as a 32-bit integer: a count past it
      // gives a shape of another count, which the check below refuses.
      const int32_t count = static_cast<int32_t>(x->size());
      for (auto& d : dims)
        if (d == -1) d = static_cast<int32_t>(count / p);
    }
    Shape s;
    for (int32_t d : dims) s._dims[s._ndim++] = d;
    if (!resize_to(y, s)) return false;
    KESTO_CHECK(x->size() == y->size(), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    if (x->ptr() == y->ptr()) return true;
    KESTO_CHECK(x->data_type() == y->data_type(), false);
    const auto n = static_cast<int32_t>(x->size());
    if (x->data_type() == KestoDataType::FLOAT32) {
      kesto_copy(make_vector(y->data<float>(), n), make_vector(x->data<const float>(), n));
    } else if (x->data_type() == KestoDataType::COMPLEX64) {
      kesto_copy(make_vector(y->data<complex64>(), n), make_vector(x->data<const complex64>(), n));
    } else {
      KESTO_CHECK(
          x->data_type() == KestoDataType::FLOAT32 || x->data_type() == KestoDataType::COMPLEX64,
          false);
    }
    return true;
  }

 private:
  std::vector<int32_t> _dims;
  int32_t _unknown_count = 0;
  int32_t _axis = 0;
  int32_t _num_axes = -1;
};

}  // namespace

Operator* create_reshape_op(const OperatorConfig&) { return new ReshapeOp(); }

}  // namespace zur_eredi::mobile
