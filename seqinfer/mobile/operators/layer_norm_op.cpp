#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"

namespace zur_eredi::mobile {

void layer_norm_row(const float* x, float* y, int32_t F, float epsilon, const float* scale,
                    const float* shift) {
  const auto n = static_cast<float>(F);
  float sum = 0.0f;
  for (int32_t j = 0; j < F; ++j) sum += x[j];
  const float m = sum / n;
  float sq = 0.0f;
  for (int32_t j = 0; j < F; ++j) sq += (x[j] - m) * (x[j] - m);
  const float d = std::sqrt(sq / n + epsilon);
  for (int32_t j = 0; j < F; ++j) y[j] = ((x[j] - m) / d) * scale[j] + shift[j];
}

namespace {

// Each frame to zero mean and unit population variance over its features,
// then a per-feature scale and bias.
class LayerNormOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _epsilon = _attributes->get_single_attribute<float>("epsilon", 1e-6f);
    KESTO_CHECK(_epsilon > 0 && _epsilon < 1, false);
    const Tensor* s = _inputs[1];
    const Tensor* b = _inputs[2];
    KESTO_CHECK(s->size() == b->size(), false);
    // Values are read as floats; checked after the model's own checks.
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _inputs[2], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    if (!resize_to(_outputs[0], x->shape())) return false;
    // Every column reads its scale and bias, so fewer values than columns
    // would be read past; more are left unread. Fed ones may change per call.
    const int64_t F = x->view_cols();
    const Tensor* s = _inputs[1];
    const Tensor* b = _inputs[2];
    KESTO_CHECK(s->size() >= F && b->size() >= F, false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const int64_t R = x->view_rows();
    const int32_t F = x->view_cols();
    const Mat y2 = _outputs[0]->view<float>();
    const float* s = _inputs[1]->data<const float>();
    const float* b = _inputs[2]->data<const float>();
    if (R >= 1 && F >= 1) {
      const float* xd = x->data<const float>();
      for (int64_t r = 0; r < R; ++r) layer_norm_row(xd + r * F, y2.row(r), F, _epsilon, s, b);
    }
    kesto_activation_fwd(_activation, y2, y2);
    return true;
  }

 private:
  float _epsilon = 1e-6f;
};

}  // namespace

Operator* create_layer_norm_op(const OperatorConfig&) { return new LayerNormOp(); }

}  // namespace zur_eredi::mobile
