#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/rnn_lm_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

enum Input : int32_t {
  kX = 0, kWSelf, kBiasSelf, kWLinear, kBiasLinear, kScale0, kBias0, kWFf0, kBiasFf0, kWFf1,
  kBiasFf1, kScale1, kBias1, kScale2, kBias2,
};
constexpr int32_t kCacheRows = 512;

// One self-attention layer of the language model over the token streams the
// graph runs side by side: each stream's tokens see that stream's earlier
// tokens through its key and value rows, then a feed-forward block; "v1"
// closes with a second residual from the layer's input.
class RnnlmDecoderOp : public Operator {
 public:
  bool inner_init() override {
    _version = _attributes->get_single_attribute<std::string>("version", "v1");
    KESTO_CHECK(_version == "v1" || _version == "v2", false);
    const size_t input_num = _inputs.size();
    if (_version == "v1")
      KESTO_CHECK(input_num == 15, false);
    else
      KESTO_CHECK(input_num == 13, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    KESTO_CHECK(_num_heads > 0, false);
    const std::string ff_act_str = _attributes->get_single_attribute<std::string>("ff_act_type", "sigmoid");
    KESTO_CHECK(ff_act_str == "sigmoid" || ff_act_str == "gelu", false);
    _sigmoid = ff_act_str == "sigmoid";
    const auto size = [this](int32_t i) { return static_cast<int64_t>(_inputs[i]->size()); };
    const Tensor* w_self = _inputs[kWSelf];
    KESTO_CHECK_AS(w_self->raw_width() == size(kBiasSelf), "w_self->raw_width() == bias_self.size()", false);
    KESTO_CHECK_AS(w_self->raw_width() % 3 == 0, "w_self->raw_width() % 3 == 0", false);
    KESTO_CHECK_AS(_inputs[kWLinear]->raw_width() == size(kBiasLinear),
                   "w_linear->raw_width() == bias_linear.size()", false);
    KESTO_CHECK_AS(size(kScale0) == size(kBias0), "scale0.size() == bias0.size()", false);
    KESTO_CHECK_AS(_inputs[kWFf0]->raw_width() == size(kBiasFf0),
                   "w_ff0->raw_width() == bias_ff0.size()", false);
    KESTO_CHECK_AS(_inputs[kWFf1]->raw_width() == size(kBiasFf1),
                   "w_ff1->raw_width() == bias_ff1.size()", false);
    KESTO_CHECK_AS(size(kScale1) == size(kBias1), "scale1.size() == bias1.size()", false);
    if (_version == "v1") {
      KESTO_CHECK_AS(size(kScale2) == size(kBias2), "scale2.size() == bias2.size()", false);
      KESTO_CHECK_AS(size(kScale1) == size(kScale2), "scale1.size() == scale2.size()", false);
    }
    for (int32_t w : {kWSelf, kWLinear, kWFf0, kWFf1})
      KESTO_CHECK_AS(relaid_view_holds(_inputs[w]), "weights' views hold their sizes", false);
    // The residual sums and the products read every weight at the layer's
    // width d.
    const int32_t d = static_cast<int32_t>(size(kScale1)), U = w_self->raw_width() / 3;
    const int32_t F = _inputs[kWFf0]->raw_width();
    if (!check_weight(w_self, d, 3 * U, "w_self is [d, 3U]") ||
        !check_weight(_inputs[kWLinear], U, d, "w_linear is [U, d]") ||
        !check_weight(_inputs[kWFf0], d, F, "w_ff0 is [d, F]") ||
        !check_weight(_inputs[kWFf1], F, d, "w_ff1 is [F, d]"))
      return false;
    // The first norm reads d gains and offsets.
    KESTO_CHECK_AS(size(kScale0) >= d, "scale0.size() >= scale1.size()", false);
    for (int32_t v = kBiasSelf; v < static_cast<int32_t>(input_num); ++v)
      if (v != kWLinear && v != kWFf0 && v != kWFf1)
        KESTO_CHECK_AS(_inputs[v]->data_type() == KestoDataType::FLOAT32 && _inputs[v]->ptr() != nullptr,
                       "vectors are FLOAT32 constants", false);
    _units = U;
    KESTO_CHECK_AS(add_state(Shape{kCacheRows, U}, false, KestoDataType::FLOAT32) &&
                       add_state(Shape{kCacheRows, U}, false, KestoDataType::FLOAT32),
                   "add_state(Shape{512, U})", false);
    return true;
  }

  bool optimizatize() override {
    for (int32_t w : {kWSelf, kWLinear, kWFf0, kWFf1}) transpose_tensor(_inputs[w], false);
    return true;
  }

  bool resize() override {
    for (int32_t w : {kWSelf, kWLinear, kWFf0, kWFf1})
      KESTO_CHECK_AS(_inputs[w]->_is_transpose, "weights are re-laid", false);
    const Tensor* x = _inputs[kX];
    const int32_t d = static_cast<int32_t>(_inputs[kScale1]->size()), U = _units;
    KESTO_CHECK_AS(x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 && x->view_cols() == d,
                   "x->size(1) == scale1.size()", false);
    const int32_t G = streams();
    const int64_t R = x->size(0);
    KESTO_CHECK(G >= 1 && R <= kCacheRows * int64_t{G}, false);
    const int32_t a = static_cast<int32_t>(R / G);
    // Every stream holds its block of 512 rows.
    KESTO_CHECK_AS(_states[0]->size(0) == int64_t{G} * kCacheRows &&
                       _states[1]->size(0) == int64_t{G} * kCacheRows,
                   "states hold 512 rows a stream", false);
    KESTO_CHECK(int64_t{_cur_frames} + a <= kCacheRows, false);
    if (!resize_to(_outputs[0], Shape{G * a, d})) return false;
    const int64_t rows = int64_t{G} * a, F = _inputs[kBiasFf0]->size();
    return grow_scratch(_graph, int64_t{a} * kCacheRows + rows * U + rows * (3 * U + d + F + d));
  }

  bool run() override {
    const int32_t G = streams(), d = static_cast<int32_t>(_inputs[kScale1]->size()), U = _units;
    const int32_t a = _outputs[0]->size(0) / G, P = _cur_frames, h = _num_heads, k = U / h;
    const int32_t rows = G * a, F = static_cast<int32_t>(_inputs[kBiasFf0]->size());
    if (rows == 0) return true;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t r, int64_t c) {
      Mat m = make_matrix(p, static_cast<int32_t>(r), static_cast<int32_t>(c));
      p += r * c;
      return m;
    };
    const Mat scores = take(a, P + a), att = take(rows, U), qkv = take(rows, 3 * U);
    const Mat y1 = take(rows, d), f = take(rows, F), o = take(rows, d);
    const CMat x = make_matrix<const float>(_inputs[kX]->data<const float>(), rows, d);
    if (!linear(x, kWSelf, kBiasSelf, qkv)) return false;
    const Mat keys = _states[0]->view<float>(), values = _states[1]->view<float>();
    const float inv = 1.0f / std::sqrt(static_cast<float>(k));
    for (int32_t r = 0; r < G; ++r) {
      const int32_t first = r * kCacheRows;
      const Mat q = make_matrix(qkv.row(r * a), a, U, qkv.ld());
      kesto_copy(make_matrix(keys.row(first + P), a, U, keys.ld()),
                 make_matrix<const float>(qkv.row(r * a) + U, a, U, qkv.ld()));
      kesto_copy(make_matrix(values.row(first + P), a, U, values.ld()),
                 make_matrix<const float>(qkv.row(r * a) + 2 * U, a, U, qkv.ld()));
      kesto_scale(q, q, inv);
      kesto_zero_uncovered_heads(make_matrix(att.row(r * a), a, U, att.ld()), h, U);
      for (int32_t i = 0; i < h; ++i) {
        const int64_t c = int64_t{i} * k;
        kesto_gemm(make_matrix<const float>(q.data() + c, a, k, q.ld()), false,
                   make_matrix<const float>(keys.row(first) + c, P + a, k, keys.ld()), true, scores,
                   1.0f, 0.0f, nullptr);
        // Token j sees its stream up to itself.
        for (int32_t j = 0; j < a; ++j)
          for (int32_t t = P + 1 + j; t < P + a; ++t) scores.row(j)[t] = -3.4028235e38f;
        kesto_softmax(scores, scores);
        kesto_gemm(CMat(scores), false,
                   make_matrix<const float>(values.row(first) + c, P + a, k, values.ld()), false,
                   make_matrix(att.row(r * a) + c, a, k, att.ld()), 1.0f, 0.0f, nullptr);
      }
    }
    if (!linear(CMat(att), kWLinear, kBiasLinear, y1)) return false;
    kesto_add(y1, x, y1);
    norm(y1, kScale0, kBias0);
    if (!linear(CMat(y1), kWFf0, kBiasFf0, f)) return false;
    if (_sigmoid)
      kesto_activation_fwd(KestoActivationType::SIGMOID, f, f);
    else
      kesto_gelu_accurate(f, f);
    if (!linear(CMat(f), kWFf1, kBiasFf1, o)) return false;
    const Mat y = _outputs[0]->view<float>();
    kesto_add(y1, o, y);
    norm(y, kScale1, kBias1);
    if (_version == "v1") {
      kesto_add(y, x, y);
      norm(y, kScale2, kBias2);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  // The streams of the call: the language-model graph's, one elsewhere.
  int32_t streams() const {
    const auto* lm = dynamic_cast<const RnnLmGraph*>(_graph);
    return lm ? lm->_last_batch : 1;
  }

  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& out) const {
    if (!kesto_gemm_wrapper(a, false, _inputs[w], true, out, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(out, as_vector(_inputs[b]), out);
    return true;
  }

  void norm(const Mat& y, int32_t scale, int32_t shift) const {
    const float* s = _inputs[scale]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < y.rows(); ++r) layer_norm_row(y.row(r), y.row(r), y.cols(), _epsilon, s, b);
  }

  int32_t _num_heads = 0;
  float _epsilon = 1e-6f;
  std::string _version = "v1";
  bool _sigmoid = true;
  int32_t _units = 0;
};

}  // namespace

Operator* create_rnnlm_decoder_op(const OperatorConfig&) { return new RnnlmDecoderOp; }

}  // namespace zur_eredi::mobile
