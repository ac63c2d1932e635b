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

// Each head pools its column slice of the sequence with one shared scoring
// vector; the pooled heads, side by side, go through a dense layer.
class MultiheadAttentionPoolingOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 4u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _num_heads = _attributes->has_attribute("num_heads")
                     ? _attributes->get_single_attribute<int32_t>("num_heads", 0)
                     : _graph->_num_heads;
    KESTO_CHECK(_num_heads > 0, false);
    _w_attention = _inputs[1];
    _w = _inputs[2];
    // The bias is read from its tensor on each call: a fed one moves.
    const int64_t bias_size = _inputs[3]->size();
    KESTO_CHECK(_w_attention->raw_height() * _num_heads == _w->raw_height(), false);
    KESTO_CHECK(_w_attention->raw_width() == 1, false);
    KESTO_CHECK_AS(_w->raw_width() == bias_size, "_w->raw_width() == _bias.size()", false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(_w_attention) && relaid_view_holds(_w), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _inputs[3]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override {
    KESTO_CHECK_AS(transpose_tensor(_w_attention, false), "transpose_tensor(_w_attention)", false);
    KESTO_CHECK_AS(transpose_tensor(_w, false), "transpose_tensor(_w)", false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // x is T rows of D from its first two dimensions, read as one block.
    if (!resize_to(_outputs[0], Shape{1, _w->raw_width()})) return false;
    KESTO_CHECK(x->size(1) % _num_heads == 0, false);
    // The pooled row meets the projection's D inputs.
    KESTO_CHECK(x->size(1) == _w->raw_height(), false);
    // A bias fed after set-up is read for its first values, one an output.
    KESTO_CHECK(_inputs[3]->size() >= _w->raw_width(), false);
    const int64_t D = x->size(1), T = x->size(0);
    KESTO_CHECK(grow_scratch(_graph, D + T + D * T / _num_heads), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const int32_t T = x->size(0), D = x->size(1), d = D / _num_heads;
    float* scores = static_cast<float*>(_graph->_workspace->ptr());
    float* block = scores + T;
    float* pooled = block + int64_t{d} * T;
    const Mat s = make_matrix(scores, T, 1);
    for (int32_t i = 0; i < _num_heads; ++i) {
      const auto xi = make_matrix(x->data<const float>() + int64_t{i} * d, T, d, D);
      const bool ret = kesto_gemm_wrapper(xi, false, _w_attention, true, s, 1.0f, 0.0f,
                                          _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      const Mat row = make_matrix(scores, 1, T);
      kesto_softmax(row, row);
      xblas_transpose(T, d, xi.data(), D, block, T);
      kesto_gemm(row, false, make_matrix<const float>(block, d, T), true,
                 make_matrix(pooled + int64_t{i} * d, 1, d), 1.0f, 0.0f, nullptr);
    }
    const Mat y = _outputs[0]->view<float>();
    const bool ret = kesto_gemm_wrapper(make_matrix<const float>(pooled, 1, D), false, _w, true, y,
                                        1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(y, as_vector(_inputs[3]), y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _num_heads = 0;
  Tensor* _w_attention = nullptr;
  Tensor* _w = nullptr;
};

}  // namespace

Operator* create_multihead_attention_pooling_op(const OperatorConfig&) {
  return new MultiheadAttentionPoolingOp();
}

}  // namespace zur_eredi::mobile
