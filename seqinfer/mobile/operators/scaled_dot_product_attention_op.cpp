#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/attention_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Per step t: the projected query attends over the step's own _num_keys
// projected key vectors, which are also the values. Scores are unscaled.
class ScaledDotProductAttentionOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _w_q = _inputs[1];
    _w_k = _inputs[2];
    KESTO_CHECK(_w_q->raw_height() == _w_k->raw_height(), false);
    // The remainder below divides by the query width.
    KESTO_CHECK(_w_q->raw_width() > 0, false);
    KESTO_CHECK(_w_k->raw_width() % _w_q->raw_width() == 0, false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(_w_q) && relaid_view_holds(_w_k), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    _num_keys = _w_k->raw_width() / _w_q->raw_width();
    return true;
  }

  // Products below take the weights as re-laid here.
  bool optimizatize() override {
    return transpose_tensor(_w_q, false) && transpose_tensor(_w_k, false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 2, false);
    const int64_t T = x->size(0), dq = _w_q->raw_width();
    KESTO_CHECK(grow_scratch(_graph, T * (dq + _num_keys * dq) + _num_keys), false);
    return resize_to(_outputs[0], Shape{x->size(0), _w_q->raw_width()});
  }

  bool run() override {
    const Tensor& input = *_inputs[0];
    KESTO_CHECK(input.size(1) == _w_q->raw_height(), false);
    const int32_t T = input.size(0), dq = _w_q->raw_width(), nk = _num_keys;
    Tensor* y = _outputs[0];
    if (!resize_to(y, Shape{T, dq})) return false;
    float* q = static_cast<float*>(_graph->_workspace->ptr());
    float* k = q + int64_t{T} * dq;
    float* s = k + int64_t{T} * nk * dq;
    const auto x = input.view<const float>();
    bool ret = kesto_gemm_wrapper(x, false, _w_q, true, make_matrix(q, T, dq), 1.0f, 0.0f,
                                  _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    ret = kesto_gemm_wrapper(x, false, _w_k, true, make_matrix(k, T, nk * dq), 1.0f, 0.0f,
                             _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    const Mat sm = make_matrix(s, 1, nk);
    for (int32_t t = 0; t < T; ++t) {
      const auto kt = make_matrix<const float>(k + int64_t{t} * nk * dq, nk, dq);
      kesto_gemm(make_matrix<const float>(q + int64_t{t} * dq, 1, dq), false, kt, true, sm, 1.0f,
                 0.0f, nullptr);
      kesto_softmax(sm, sm);
      kesto_gemm(sm, false, kt, false, make_matrix(y->data<float>() + int64_t{t} * dq, 1, dq), 1.0f,
                 0.0f, nullptr);
    }
    const Mat out = y->view<float>();
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  Tensor* _w_q = nullptr;
  Tensor* _w_k = nullptr;
  int32_t _num_keys = 1;
};

}  // namespace

Operator* create_scaled_dot_product_attention_op(const OperatorConfig&) {
  return new ScaledDotProductAttentionOp();
}

}  // namespace zur_eredi::mobile
