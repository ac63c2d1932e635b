#include <cmath>
#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/attention_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Self-attention over packed queries, keys and values: (T, 3W) with the
// blocks Q, K, V side by side, or (3, B, T, W) with the slabs K, Q, V. The
// scaled queries go to scratch so the input stays as it was.
class MultiheadSelfAttentionOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    KESTO_CHECK(_num_heads > 0, false);
    // Values are read as floats; checked after the model's own checks.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* x = _inputs[0];
    int32_t T = 0, W = 0;
    if (x->ndim() == 4) {
      KESTO_CHECK(x->size(0) == 3, false);
      T = x->size(2);
      W = x->size(3);
      if (!resize_to(_outputs[0], Shape{1, x->size(1), T, W})) return false;
    } else if (x->ndim() == 2) {
      const int32_t input_width = x->size(1);
      KESTO_CHECK(input_width % 3 == 0, false);
      T = x->size(0);
      W = input_width / 3;
      if (!resize_to(_outputs[0], Shape{T, W})) return false;
    } else {
      return true;
    }
    KESTO_CHECK(grow_scratch(_graph, int64_t{T} * T + int64_t{T} * W), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    float* scores = static_cast<float*>(_graph->_workspace->ptr());
    if (x->ndim() == 2) {
      const int32_t T = x->size(0), W = x->size(1) / 3;
      const float* base = x->data<const float>();
      attend(base, base + W, base + 2 * W, 3 * W, y->data<float>(), T, W, scores);
    } else if (x->ndim() == 4) {
      KESTO_CHECK(x->size(0) == 3, false);
      const int32_t B = x->size(1), T = x->size(2), W = x->size(3);
      if (!resize_to(y, Shape{1, B, T, W})) return false;
      const int64_t slab = int64_t{T} * W;
      const float* base = x->data<const float>();
      for (int32_t b = 0; b < B; ++b)
        attend(base + (B + b) * slab, base + b * slab, base + (2 * B + b) * slab, W,
               y->data<float>() + b * slab, T, W, scores);
    } else {
      KESTO_CHECK(false, false);
    }
    const Mat out = y->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  // q, k, v: T rows `ld` apart; y: T rows of W. Scratch: T·T scores, then
  // the scaled queries.
  void attend(const float* q, const float* k, const float* v, int64_t ld, float* y, int32_t T,
              int32_t W, float* scratch) const {
    const int32_t d = W / _num_heads;
    const float alpha = 1.0f / sqrtf(static_cast<float>(d));
    const Mat s = make_matrix(scratch, T, T);
    float* qs = scratch + int64_t{T} * T;
    kesto_scale(make_matrix(q, T, W, ld), make_matrix(qs, T, W), alpha);
    for (int32_t h = 0; h < _num_heads; ++h) {
      const int64_t col = int64_t{h} * d;
      kesto_gemm(make_matrix<const float>(qs + col, T, d, W), false, make_matrix(k + col, T, d, ld),
                 true, s, 1.0f, 0.0f, nullptr);
      kesto_softmax(s, s);
      kesto_gemm(s, false, make_matrix(v + col, T, d, ld), false, make_matrix(y + col, T, d, W),
                 1.0f, 0.0f, nullptr);
    }
    // Columns past the last whole head get no attention; zero, not stale.
    if (int64_t{d} * _num_heads < W)
      kesto_zero(make_matrix(y + int64_t{d} * _num_heads, T, W - d * _num_heads, W));
  }

  int32_t _num_heads = 0;
};

}  // namespace

Operator* create_multihead_self_attention_op(const OperatorConfig&) {
  return new MultiheadSelfAttentionOp();
}

}  // namespace zur_eredi::mobile
