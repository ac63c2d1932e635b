#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/history_ops.h"

namespace zur_eredi::mobile {
namespace {

// Inclusive running sum of a one-column sequence; in a stream the sum up to
// the last frame that is not right context carries to the next chunk, whose
// left context repeats those frames.
class CuSumOp : public Operator {
 public:
  bool inner_init() override {
    _left_context = _attributes->get_single_attribute<int32_t>("left_context", 0);
    _right_context = _attributes->get_single_attribute<int32_t>("right_context", 0);
    _dim_context = _attributes->get_single_attribute<int32_t>("dim_context", 0);
    KESTO_CHECK(_left_context >= 0, false);
    KESTO_CHECK(_right_context >= 0, false);
    KESTO_CHECK(_dim_context > 0, false);
    // Without its state the carried sum has nowhere to live.
    const bool ret = add_state(Shape{1, 1}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    // Input 0 and output 0 are read, as floats; further ones are not.
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    if (!resize_to(_outputs[0], x->shape())) return false;
    KESTO_CHECK(x->size(1) == 1, false);
    return true;
  }

  bool run() override {
    const Tensor* xt = _inputs[0];
    Tensor* yt = _outputs[0];
    // Frames are the rows of the 2-D view, one value each.
    const int64_t height = xt->view_rows();
    const int64_t left_context = int64_t{_left_context} * _dim_context;
    const int64_t right_context = int64_t{_right_context} * _dim_context;
    const float* x = xt->data<const float>();
    float* y = yt->data<float>();
    float& s = _states[0]->data<float>()[0];
    const Mat out = yt->view<float>();
    if (height > 0) std::memset(y, 0, sizeof(float) * height);
    const int32_t pos = stream_pos();
    const bool streamed = pos <= static_cast<int32_t>(KestoStreamPos::END);
    const bool starts = !streamed || pos == static_cast<int32_t>(KestoStreamPos::START);
    // A later chunk no longer than its left context is reported and gives
    // zeros; the call goes on.
    if (!starts && left_context > 0 && height <= left_context) {
      KESTO_REPORT("%s was not true.", "height > left_context");
      kesto_activation_fwd(_activation, out, out);
      return true;
    }
    // A chunk without frames sums nothing and carries the sum on unchanged.
    if (height == 0) return true;
    // The carried sum is read at row T − 1 − rc, which must exist.
    if (streamed) KESTO_CHECK(right_context < height, false);
    int64_t from = 1;
    if (starts) {
      y[0] = x[0];
    } else if (left_context > 0) {
      y[left_context - 1] = s;
      from = left_context;
    } else {
      y[0] = x[0] + s;
    }
    for (int64_t t = from; t < height; ++t) y[t] = y[t - 1] + x[t];
    if (streamed) s = y[height - 1 - right_context];
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  int32_t _left_context = 0;
  int32_t _right_context = 0;
  int32_t _dim_context = 0;
};

}  // namespace

Operator* create_cusum_op(const OperatorConfig&) { return new CuSumOp(); }

}  // namespace zur_eredi::mobile
