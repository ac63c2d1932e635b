#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/output_checks.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// A style embedding from one reference vector: per head, additive attention
// with a weight-normalised score vector over a fixed bank of style tokens,
// the heads' token mixes side by side.
class GstAttentionOp : public Operator {
 public:
  bool inner_init() override {
    // Inputs 0 to 8 are read; any further ones are not.
    KESTO_CHECK_AS(_inputs.size() >= 9u, "input_num >= 9u", false);
    wq = _inputs[2];
    wk = _inputs[3];
    bias_q = as_vector(_inputs[4]);
    bias_k = as_vector(_inputs[5]);
    weight_v = as_vector(_inputs[6]);
    weight_g = as_vector(_inputs[7]);
    bias_e = as_vector(_inputs[8]);
    _head_num = _attributes->get_single_attribute<int32_t>("head_num", 0);
    KESTO_CHECK(_head_num >= 1, false);
    KESTO_CHECK(wq->raw_width() % _head_num == 0, false);
    KESTO_CHECK_AS(wq->raw_width() == bias_q.size(0), "wq->raw_width() == bias_q.size()", false);
    KESTO_CHECK(wk->raw_width() % _head_num == 0, false);
    KESTO_CHECK_AS(wk->raw_width() == bias_k.size(0), "wk->raw_width() == bias_k.size()", false);
    KESTO_CHECK_AS(weight_g.size(0) == 1, "weight_g.size() == 1u", false);
    // After the model's own checks: the run writes output 0.
    if (!has_output_zero(*this)) return false;
    // What the products and the heads read besides, after the model's own
    // checks: the values as floats, and each area as wide as it is read.
    for (int i : {0, 1, 4, 5, 6, 7, 8})
      KESTO_CHECK_AS(_inputs[i]->data_type() == KestoDataType::FLOAT32,
                     "the inputs but wq and wk are FLOAT32", false);
    KESTO_CHECK_AS(_outputs[0]->data_type() == KestoDataType::FLOAT32, "the output is FLOAT32",
                   false);
    KESTO_CHECK_AS(_inputs[1]->ndim() >= 1 && relaid_view_holds(wq) && relaid_view_holds(wk),
                   "tokens, wq and wk are matrices", false);
    _tokens = _inputs[1]->view<const float>();
    // Each head adds h = A_k / H query values from its A_q / H offset: a
    // narrower query would have the last heads read past it.
    KESTO_CHECK_AS(wq->raw_width() >= wk->raw_width(), "A_q >= A_k", false);
    KESTO_CHECK_AS(wk->raw_height() == _tokens.cols(), "wk->raw_height() == E", false);
    const int32_t h = wk->raw_width() / _head_num;
    KESTO_CHECK_AS(weight_v.size(0) >= h, "weight_v.size() >= h", false);
    KESTO_CHECK_AS(bias_e.size(0) >= h, "bias_e.size() >= h", false);
    return true;
  }

  bool optimizatize() override {
    return transpose_tensor(wq, false) && transpose_tensor(wk, false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->size(0) == 1, false);
    KESTO_CHECK(x->size(1) == wq->raw_height(), false);
    const int32_t N = _tokens.rows(), E = _tokens.cols();
    if (!resize_to(_outputs[0], Shape{1, _head_num * E})) return false;
    return grow_scratch(_graph, wq->raw_width() + int64_t{weight_v.size(0)} +
                                    int64_t{N} * (int64_t{E} + wk->raw_width() + 1));
  }

  bool run() override {
    const int32_t N = _tokens.rows(), E = _tokens.cols(), Aq = wq->raw_width(),
                  Ak = wk->raw_width();
    const int32_t H = _head_num, h = Ak / H, V = weight_v.size(0);
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    const Mat q = make_matrix(ws, 1, Aq), T = make_matrix(q.data() + Aq, N, E);
    const Mat K = make_matrix(T.data() + int64_t{N} * E, N, Ak);
    float* v = K.data() + int64_t{N} * Ak;
    const Mat s = make_matrix(v + V, N, 1);
    if (!kesto_gemm_wrapper(_inputs[0]->view<const float>(), false, wq, true, q, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr) ||
        !product_keys(T, K))
      return false;
    kesto_add_bias(CMat(q), bias_q, q);
    float sq = 0.0f;
    for (int32_t j = 0; j < V; ++j) sq += weight_v.data()[j] * weight_v.data()[j];
    const float scale = weight_g.data()[0] / std::sqrt(sq);
    for (int32_t j = 0; j < V; ++j) v[j] = scale * weight_v.data()[j];
    float* y = _outputs[0]->data<float>();
    for (int32_t i = 0; i < H; ++i) {
      const Mat B = make_matrix(K.data() + int64_t{i} * h, N, h, Ak);
      const float* qi = q.data() + int64_t{i} * (Aq / H);
      for (int32_t t = 0; t < N; ++t) {
        float* b = B.row(t);
        for (int32_t j = 0; j < h; ++j) b[j] = std::tanh((b[j] + qi[j]) + bias_e.data()[j]);
        float dot = 0.0f;
        for (int32_t j = 0; j < h; ++j) dot += b[j] * v[j];
        s.row(t)[0] = dot;
      }
      // The softmax runs over the N tokens: one row of N.
      const Mat scores = make_matrix(s.data(), 1, N);
      kesto_softmax(CMat(scores), scores);
      float* out = y + int64_t{i} * E;
      std::fill(out, out + E, 0.0f);
      for (int32_t t = 0; t < N; ++t) {
        const float w = scores.row(0)[t];
        const float* tok = T.row(t);
        for (int32_t c = 0; c < E; ++c) out[c] += w * tok[c];
      }
    }
    return true;
  }

 private:
  // T = tanh(tokens), K = T × Wk + bias_k.
  bool product_keys(const Mat& T, const Mat& K) {
    kesto_activation_fwd(KestoActivationType::TANH, _tokens, T);
    if (!kesto_gemm_wrapper(CMat(T), false, wk, true, K, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(CMat(K), bias_k, K);
    return true;
  }

  int32_t _head_num = 0;
  Array<2, const float> _tokens;
  Tensor* wq = nullptr;
  Tensor* wk = nullptr;
  Array<1, const float> bias_q, bias_k, weight_v, weight_g, bias_e;
};

}  // namespace

Operator* create_gst_attention_op(const OperatorConfig&) { return new GstAttentionOp; }

}  // namespace zur_eredi::mobile
