/*
 * Slides a window over the rows of a matrix and reduces each column to its maximum or mean. The
 * operator's resize derives the output length and the padding, and run builds a padded copy of the
 * input in the graph's workspace and hands it to one of the two pooling functions. Those functions
 * know nothing of padding and check no bounds, so they rely on the sizes worked out in resize. A
 * separate helper finds the largest element of a vector.
 */
#include <cfloat>
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// The strict comparison keeps the first of equal maxima: {1, 3, 3} gives index 1. An empty vector,
// or one holding only NaN or negative infinity, returns -FLT_MAX with index -1.
float kesto_find_max(const Array<1, const float>& a, int32_t* index) {
  float best = -FLT_MAX;
  *index = -1;
  for (int32_t i = 0; i < a.size(0); ++i)
    if (a.data()[i] > best) {
      best = a.data()[i];
      *index = i;
    }
  return best;
}

// The rows of y set the number of windows, so x must hold at least (rows - 1) * s + k rows: 3
// windows with k = 3 and s = 2 need 7. Starting from the window's first row keeps all-negative
// windows correct. A NaN in that first row stays, while a later NaN is passed over.
void max_pool(const Array<2, const float>& x, const Array<2, float>& y, int32_t k, int32_t s) {
  const int32_t C = y.cols();
  for (int64_t i = 0; i < y.rows(); ++i) {
    float* out = y.row(i);
    const float* first = x.row(i * s);
    for (int32_t c = 0; c < C; ++c) out[c] = first[c];
    for (int32_t t = 1; t < k; ++t) {
      const float* in = x.row(i * s + t);
      for (int32_t c = 0; c < C; ++c)
        if (in[c] > out[c]) out[c] = in[c];
    }
  }
}

// The divisor is k for every window, so padding rows count as frames: a zero row with 3 and 6
// averages to 3, not 4.5. It needs the same number of rows in x as max_pool.
void average_pool(const Array<2, const float>& x, const Array<2, float>& y, int32_t k, int32_t s) {
  const int32_t C = y.cols();
  const auto n = static_cast<float>(k);
  for (int64_t i = 0; i < y.rows(); ++i) {
    float* out = y.row(i);
    for (int32_t c = 0; c < C; ++c) out[c] = 0.0f;
    for (int32_t t = 0; t < k; ++t) {
      const float* in = x.row(i * s + t);
      for (int32_t c = 0; c < C; ++c) out[c] += in[c];
    }
    for (int32_t c = 0; c < C; ++c) out[c] /= n;
  }
}

namespace {

// Max or average over k frames every s frames, zero rows padding both ends.
class Pool1dOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _pool_size = _attributes->get_single_attribute<int32_t>("kernel", 0);
    // Kernel and stride both default to 0, so leaving either out of the model fails
    // initialisation.
    KESTO_CHECK(_pool_size > 0, false);
    _stride = _attributes->get_single_attribute<int32_t>("stride", 0);
    KESTO_CHECK(_stride > 0, false);
    const std::string pooling = _attributes->get_single_attribute<std::string>("pooling", "max");
    if (pooling == "max") {
      _is_max_pool = true;
    } else if (pooling == "average") {
      _is_max_pool = false;
    } else {
      return false;
    }
    _padding = _attributes->get_single_attribute<std::string>("padding", "same");
    KESTO_CHECK(_padding == "same" || _padding == "valid", false);
    // Values are read as floats; checked after the model's own checks.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // Frames are dimension 0 and features dimension 1, read as one block.
    const int32_t T = x->size(0), C = x->size(1), k = _pool_size;
    int64_t ty = 0;
    if (_padding == "same") {
      // One output row for every started stride: T = 5 with stride 2 gives 3.
      ty = static_cast<int64_t>(std::ceil(static_cast<float>(T) / _stride));
      // A stride beyond the window leaves rows unread: no padding then.
      const int64_t total = std::max<int64_t>(0, k + _stride * (ty - 1) - T);
      // An odd total puts the extra row on the right. For T = 5, stride 2 and k = 4 the total is 4
      // + 2 * 2 - 5 = 3, hence 1 row left and 2 right.
      _pad_left = static_cast<int32_t>(total / 2);
      _pad_right = _pad_left + static_cast<int32_t>(total & 1);
    } else {
      _pad_left = _pad_right = 0;
      // Only windows that fit entirely count: T = 7, k = 3 and stride 2 give ceil(5 / 2) = 3,
      // starting at rows 0, 2 and 4. An input shorter than the window gives zero or less, which
      // the check below refuses.
      ty = static_cast<int64_t>(std::ceil(static_cast<float>(T - k + 1) / _stride));
    }
    const Shape s{static_cast<int32_t>(std::max<int64_t>(ty, 0)), C};
    KESTO_CHECK(s[0] > 0, false);
    if (!resize_to(_outputs[0], s)) return false;
    KESTO_CHECK(grow_scratch(_graph, (int64_t{_pad_left} + T + _pad_right) * C), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const int32_t T = x->size(0), C = x->size(1);
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    // Left padding, the T frames and right padding lie back to back, so windows need no edge
    // cases. Padding takes part in the maximum: a window of negative frames that touches it yields
    // 0.
    copy_rows(nullptr, p, _pad_left, C);
    copy_rows(x->data<const float>(), p + int64_t{_pad_left} * C, T, C);
    copy_rows(nullptr, p + (int64_t{_pad_left} + T) * C, _pad_right, C);
    const auto pm = make_matrix<const float>(p, _pad_left + T + _pad_right, C);
    const Mat y = _outputs[0]->view<float>();
    if (_is_max_pool)
      max_pool(pm, y, _pool_size, _stride);
    else
      average_pool(pm, y, _pool_size, _stride);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _pool_size = 0;
  int32_t _stride = 0;
  bool _is_max_pool = true;
  std::string _padding = "same";
  // Both pads are set in resize and read in run, which uses them to lay out the scratch.
  int32_t _pad_left = 0;
  int32_t _pad_right = 0;
};

}  // namespace

Operator* create_pool1d_op(const OperatorConfig&) { return new Pool1dOp(); }

}  // namespace zur_eredi::mobile
