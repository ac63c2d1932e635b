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

// r hops of self-attentive pooling over time: A = softmax(w2·tanh(w1·Hᵀ)),
// M = A·H per batch entry. Output 1, when given, returns A.
class AttentionPoolingOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u || _outputs.size() == 2u, false);
    _a_dim = _attributes->get_single_attribute<int32_t>("a_dim", 0);
    _r_dim = _attributes->get_single_attribute<int32_t>("r_dim", 0);
    KESTO_CHECK(_a_dim > 0, false);
    KESTO_CHECK(_r_dim > 0, false);
    const Tensor* w1 = _inputs[1];
    const Tensor* w2 = _inputs[2];
    KESTO_CHECK(w1->size(0) == _a_dim, false);
    KESTO_CHECK(w2->size(0) == _r_dim, false);
    KESTO_CHECK(w2->size(1) == _a_dim, false);
    // The second product reads r_dim rows of a_dim values of w2's view.
    KESTO_CHECK(view_holds(w2, _r_dim, _a_dim), false);
    // The sequence and the outputs are read and written as floats; checked
    // after the model's own checks. The weights go to the product, which
    // scales an INT8 one's result column j (w1) or row j (w2) by its scale
    // j: only one scale per stored row gives those.
    KESTO_CHECK(holds_floats({_inputs[0]}), false);
    for (const Tensor* y : _outputs) KESTO_CHECK(holds_floats({y}), false);
    for (const Tensor* w : {w1, w2})
      KESTO_CHECK_AS(w->data_type() != KestoDataType::INT8 ||
                         w->_quantization_type == KestoQuantizationType::KESTO_ROW,
                     "an INT8 weight has one scale per row", false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // A 4-D input is (B, 1, T, W); any other is T rows of W from its first
    // two dimensions, read as one block.
    if (x->ndim() == 4) {
      const int32_t channel = x->size(1);
      KESTO_CHECK(channel == 1, false);
      _b = x->size(0);
      _t = x->size(2);
      _w = x->size(3);
    } else {
      _b = 1;
      _t = x->size(0);
      _w = x->size(1);
    }
    const int32_t width = _w;
    const Tensor* w1 = _inputs[1];
    KESTO_CHECK(w1->size(1) == width, false);
    // The first product reads a_dim rows of W values of w1's view.
    KESTO_CHECK(view_holds(w1, _a_dim, width), false);
    const int64_t bt = int64_t{_b} * _t;
    KESTO_CHECK(grow_scratch(_graph, 4 * (int64_t{_t} * _w + _a_dim * bt) + 8 * _r_dim * bt),
                false);
    if (!resize_to(_outputs[0], Shape{_b, 1, _r_dim, _w})) return false;
    if (_outputs.size() == 2u && !resize_to(_outputs[1], Shape{_b, 1, _r_dim, _t})) return false;
    return true;
  }

  bool run() override {
    const int32_t bt = _b * _t;
    float* r1 = static_cast<float*>(_graph->_workspace->ptr());
    float* r2 = r1 + int64_t{bt} * _a_dim;
    float* r3 = r2 + int64_t{_r_dim} * bt;
    float* r4 = r3 + int64_t{_b} * _r_dim * _t;
    const auto h = make_matrix(_inputs[0]->data<const float>(), bt, _w);
    const Mat r1m = make_matrix(r1, bt, _a_dim);
    bool ret = kesto_gemm_wrapper(h, false, _inputs[1], true, r1m, 1.0f, 0.0f,
                                  _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_activation_fwd(KestoActivationType::TANH, r1m, r1m);
    ret = kesto_gemm_wrapper(_inputs[2], false, r1m, true, make_matrix(r2, _r_dim, bt), 1.0f, 0.0f,
                             _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_transpose(Array<4, const float>(r2, {_r_dim, _b, 1, _t}),
                    Array<4, float>(r3, {_b, 1, _r_dim, _t}), Dim<4>{1, 2, 0, 3});
    float* a = _outputs.size() == 2u ? _outputs[1]->data<float>() : r2;
    const Mat am = make_matrix(a, _b * _r_dim, _t);
    kesto_softmax(make_matrix<const float>(r3, _b * _r_dim, _t), am);
    float* m = _outputs[0]->data<float>();
    for (int32_t b = 0; b < _b; ++b) {
      xblas_transpose(_t, _w, h.data() + int64_t{b} * _t * _w, _w, r4, _t);
      kesto_gemm(make_matrix<const float>(a + int64_t{b} * _r_dim * _t, _r_dim, _t), false,
                 make_matrix<const float>(r4, _w, _t), true,
                 make_matrix(m + int64_t{b} * _r_dim * _w, _r_dim, _w), 1.0f, 0.0f, nullptr);
    }
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _a_dim = 0;
  int32_t _r_dim = 0;
  int32_t _b = 1, _t = 0, _w = 0;
};

}  // namespace

Operator* create_attention_pooling_op(const OperatorConfig&) { return new AttentionPoolingOp(); }

}  // namespace zur_eredi::mobile
