#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/feed_forward.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

bool check_weight(const Tensor* w, int32_t in, int32_t out, const char* what) {
  const bool kind =
      w->data_type() == KestoDataType::FLOAT32 || w->data_type() == KestoDataType::INT8;
  // The weights are the model's constants, re-laid once.
  const bool sizes = w->ndim() == 2 && w->raw_height() == in &&
                     (out < 0 || w->raw_width() == out) && w->ptr() != nullptr;
  // The int8 product scales output column j by scale j.
  const bool scales = w->data_type() != KestoDataType::INT8 ||
                      (w->raw_width() >= 0 && w->scale().size(0) == w->raw_width());
  if (kind && sizes && scales) return true;
  KESTO_REPORT("%s was not true.", what);
  return false;
}

namespace {

constexpr int32_t kBlockInputs = 26;

// One decoder block's weights in the model's input order.
struct Block {
  const Tensor* w_glu_0;
  Array<1, const float> b_glu_0;
  const Tensor* w_ff_0;
  Array<1, const float> b_ff_0, ln_ff_0_scale, ln_ff_0_shift;
  const Tensor* w_qkv;
  Array<1, const float> b_qkv;
  const Tensor* w_linear_self;
  Array<1, const float> b_linear_self, ln_self_scale, ln_self_shift;
  const Tensor* w_q;
  Array<1, const float> b_q;
  const Tensor* w_kv;
  Array<1, const float> b_kv;
  const Tensor* w_linear_van;
  Array<1, const float> b_linear_van, ln_van_scale, ln_van_shift;
  const Tensor* w_glu_1;
  Array<1, const float> b_glu_1;
  const Tensor* w_ff_1;
  Array<1, const float> b_ff_1, ln_ff_1_scale, ln_ff_1_shift;
};

// The scratch of one step, carved from the graph's workspace in this order.
struct StepScratch {
  int32_t* ids;
  int32_t* tags;
  float *x, *tag_x, *t1, *t2, *ff, *qkv, *q, *self_scores, *ctx, *sub, *cross_q, *cross_ctx,
      *cross_scores, *kv;
};

// The attention decoder of handwriting models: per step, every hypothesis's
// token and the task tag are embedded and go through the blocks, each a
// half-weight feed-forward, self-attention over the cached steps of its own
// hypothesis, cross-attention over the encoder output and a second
// half-weight feed-forward; the tied embedding gives the probabilities.
class OcrDecoderOp : public Operator {
 public:
  bool inner_init() override {
    _graph_rpc = dynamic_cast<RpcGraph*>(_graph);
    KESTO_CHECK(_graph_rpc != nullptr, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    KESTO_CHECK(_num_blocks > 0, false);
    KESTO_CHECK(_num_heads > 0, false);
    const int32_t i_is_glu = _attributes->get_single_attribute<int32_t>("is_glu", 1);
    KESTO_CHECK(i_is_glu == 0, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _is_split_line = _attributes->get_single_attribute("is_split_line", false);
    if (_is_split_line) {
      KESTO_CHECK(_outputs.size() == 2u, false);
    } else {
      KESTO_CHECK(_outputs.size() == 1u, false);
    }
    const int64_t input_num = static_cast<int64_t>(_inputs.size());
    const int64_t split_cnt = _is_split_line ? 1 : 0;
    KESTO_CHECK(input_num == 5 + 26 * int64_t{_num_blocks} + split_cnt, false);
    _w_embedding = _inputs[1];
    _w_tag_embedding = _inputs[2];
    KESTO_CHECK(_w_embedding->ndim() == 2, false);
    _hidden_size = _w_embedding->_is_transpose ? _w_embedding->size(1) : _w_embedding->size(0);
    const int32_t H = _hidden_size;
    // The heads split the width evenly, or their chunks would straddle two
    // hypotheses' columns.
    KESTO_CHECK(H > 0 && H % _num_heads == 0, false);
    if (!check_weight(_w_embedding, H, -1, "w_embedding is (H, V)")) return false;
    if (!check_weight(_w_tag_embedding, H, -1, "w_tag_embedding is (H, tags)")) return false;
    for (const Tensor* y : _outputs) KESTO_CHECK(y->data_type() == KestoDataType::FLOAT32, false);
    _matrices = {_w_embedding, _w_tag_embedding};
    if (!vector_of(3, H, &_ln_embedding_scale) || !vector_of(4, H, &_ln_embedding_shift))
      return false;
    _blocks.resize(_num_blocks);
    for (int32_t b = 0; b < _num_blocks; ++b)
      if (!bind_block(b)) return false;
    if (_is_split_line) {
      _w_split_line = _inputs.back();
      if (!check_weight(_w_split_line, H, -1, "w_split_line is (H, S)")) return false;
      _matrices.push_back(_w_split_line);
    }
    const int32_t max_step = _graph_rpc->_max_step;
    const int32_t max_beam = _graph_rpc->_max_beam_size;
    KESTO_CHECK(max_step > 0 && max_beam > 0, false);
    for (int32_t b = 0; b < _num_blocks; ++b)
      for (int k = 0; k < 2; ++k)
        if (!add_state(Shape{max_step, max_beam * H}, false, KestoDataType::FLOAT32)) return false;
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(_inputs[1], false)) {
      KESTO_REPORT("%s was not true.", "transpose_tensor(w_embedding)");
      return false;
    }
    if (!transpose_tensor(_inputs[2], false)) {
      KESTO_REPORT("%s was not true.", "transpose_tensor(w_tag_embedding)");
      return false;
    }
    static constexpr struct {
      int offset;
      const char* name;
    } kWeights[] = {{0, "w_glu_0"},  {2, "w_ff_0"},        {6, "w_qkv"},
                    {8, "w_linear_self"}, {12, "w_q"},    {14, "w_kv"},
                    {16, "w_linear_van"}, {20, "w_glu_1"}, {22, "w_ff_1"}};
    for (int32_t b = 0; b < _num_blocks; ++b)
      for (const auto& w : kWeights)
        if (!transpose_tensor(_inputs[5 + kBlockInputs * b + w.offset], false)) {
          KESTO_REPORT("transpose_tensor(%s[%d]) was not true.", w.name, b);
          return false;
        }
    if (_is_split_line && !transpose_tensor(_inputs.back(), false)) {
      KESTO_REPORT("%s was not true.", "transpose_tensor(w_split_line)");
      return false;
    }
    return true;
  }

  bool resize() override {
    const int32_t n = _graph_rpc->_beam_size;
    const int32_t H = _hidden_size;
    const Tensor* enc = _inputs[0];
    KESTO_CHECK(n >= 1 && n <= _graph_rpc->_max_beam_size, false);
    KESTO_CHECK(_graph_rpc->_step >= 0 && _graph_rpc->_step < _graph_rpc->_max_step, false);
    // Products take the weights as re-laid; a model that skipped the
    // re-layout must bring them so.
    for (const Tensor* t : _matrices) KESTO_CHECK(t->_is_transpose, false);
    KESTO_CHECK(_graph_rpc->_key_caches.size() >= static_cast<size_t>(_num_blocks) &&
                    _graph_rpc->_value_caches.size() >= static_cast<size_t>(_num_blocks),
                false);
    const int64_t T = cross_length();
    KESTO_CHECK(T >= 1, false);
    if (_graph_rpc->_step == 0) {
      KESTO_CHECK(enc->data_type() == KestoDataType::FLOAT32 && enc->view_cols() == H, false);
      KESTO_CHECK(enc->ptr() != nullptr, false);
    }
    if (!resize_to(_outputs[0], Shape{n, _w_embedding->raw_width()})) return false;
    if (_is_split_line && !resize_to(_outputs[1], Shape{n, _w_split_line->raw_width()}))
      return false;
    const int64_t inner = max_inner_width();
    const int64_t floats = 2 * int64_t{n} + 2 * n * H + 2 * n * inner + n * H + 3 * n * H +
                           n * H + n * int64_t{_graph_rpc->_max_step} + n * H + n * H +
                           2 * n * H + n * T + int64_t{_num_blocks} * T * 2 * H;
    KESTO_CHECK(grow_scratch(_graph, floats), false);
    return true;
  }

  bool run() override {
    const int32_t n = _graph_rpc->_beam_size;
    const int32_t s = _graph_rpc->_step;
    const int32_t H = _hidden_size;
    const int32_t d = H / _num_heads;
    const StepScratch w = carve(n);
    if (s == 0 && !fill_cross_caches(w)) return false;
    const int64_t T = _graph_rpc->_key_caches[0]->size(0);
    std::memcpy(w.ids, _graph_rpc->_labels, sizeof(int32_t) * n);
    for (int32_t j = 0; j < n; ++j) w.tags[j] = _graph_rpc->_tag;
    const Mat x = make_matrix(w.x, n, H);
    const Mat tag_x = make_matrix(w.tag_x, n, H);
    const float root = std::sqrt(static_cast<float>(H));
    // A label or tag outside its table fails the step rather than decode
    // from stale rows.
    if (!kesto_embedding_v2(make_matrix<const int32_t>(w.ids, 1, n), _w_embedding, root, n, x,
                            {KestoQuantizationType::KESTO_COL,
                             KestoQuantizationType::NO_QUANTIZATION_TYPE}) ||
        !kesto_embedding_v2(make_matrix<const int32_t>(w.tags, 1, n), _w_tag_embedding, root, n,
                            tag_x,
                            {KestoQuantizationType::KESTO_COL,
                             KestoQuantizationType::NO_QUANTIZATION_TYPE}))
      return false;
    kesto_add(x, tag_x, x);
    layer_norm_rows(x, _ln_embedding_scale, _ln_embedding_shift);
    add_position(x, s);
    const float inv_d = 1.0f / std::sqrt(static_cast<float>(d));
    const int32_t max_beam = _graph_rpc->_max_beam_size;
    for (int32_t b = 0; b < _num_blocks; ++b) {
      const Block& k = _blocks[b];
      if (!feed_forward(x, k.w_glu_0, k.b_glu_0, k.w_ff_0, k.b_ff_0, w)) return false;
      layer_norm_rows(x, k.ln_ff_0_scale, k.ln_ff_0_shift);
      // Self-attention: this step's keys and values join the cache row s.
      const Mat qkv = make_matrix(w.qkv, n, 3 * H);
      if (!project(x, k.w_qkv, k.b_qkv, qkv)) return false;
      const Mat key_cache = _states[2 * b]->view<float>();
      const Mat value_cache = _states[2 * b + 1]->view<float>();
      for (int32_t j = 0; j < n; ++j) {
        std::memcpy(key_cache.row(s) + int64_t{j} * H, qkv.row(j) + H, sizeof(float) * H);
        std::memcpy(value_cache.row(s) + int64_t{j} * H, qkv.row(j) + 2 * H, sizeof(float) * H);
      }
      const Mat q = make_matrix(w.q, n, H);
      kesto_copy(q, make_matrix<const float>(w.qkv, n, H, 3 * H));
      kesto_scale(q, q, inv_d);
      const Mat ctx = make_matrix(w.ctx, n, H);
      const int64_t ld = int64_t{max_beam} * H;
      for (int32_t j = 0; j < n; ++j)
        for (int32_t h = 0; h < _num_heads; ++h) {
          const int64_t col = int64_t{j} * H + int64_t{h} * d;
          attend(q.row(j) + h * d, key_cache.data() + col, value_cache.data() + col, ld, s + 1, d,
                 w.self_scores, ctx.row(j) + h * d);
        }
      if (!residual(x, ctx, k.w_linear_self, k.b_linear_self, w)) return false;
      layer_norm_rows(x, k.ln_self_scale, k.ln_self_shift);
      // Cross-attention over the encoder keys and values of step 0.
      const Mat cq = make_matrix(w.cross_q, n, H);
      if (!project(x, k.w_q, k.b_q, cq)) return false;
      kesto_scale(cq, cq, inv_d);
      const Mat cctx = make_matrix(w.cross_ctx, n, H);
      const float* keys = _graph_rpc->_key_caches[b]->data<const float>();
      const float* values = _graph_rpc->_value_caches[b]->data<const float>();
      for (int32_t j = 0; j < n; ++j)
        for (int32_t h = 0; h < _num_heads; ++h)
          attend(cq.row(j) + h * d, keys + h * d, values + h * d, H, static_cast<int32_t>(T), d,
                 w.cross_scores, cctx.row(j) + h * d);
      if (!residual(x, cctx, k.w_linear_van, k.b_linear_van, w)) return false;
      layer_norm_rows(x, k.ln_van_scale, k.ln_van_shift);
      if (!feed_forward(x, k.w_glu_1, k.b_glu_1, k.w_ff_1, k.b_ff_1, w)) return false;
      layer_norm_rows(x, k.ln_ff_1_scale, k.ln_ff_1_shift);
    }
    const Mat probs = _outputs[0]->view<float>();
    if (!kesto_gemm_wrapper(x, false, _w_embedding, true, probs, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    kesto_softmax(probs, probs);
    if (_is_split_line &&
        !kesto_gemm_wrapper(x, false, _w_split_line, true, _outputs[1]->view<float>(), 1.0f,
                            0.0f, _graph->_gemm_context, nullptr))
      return false;
    return true;
  }

 private:
  // Input `index` as a float vector of `size` values.
  bool vector_of(int32_t index, int64_t size, Array<1, const float>* out) {
    const Tensor* t = _inputs[index];
    if (t->data_type() != KestoDataType::FLOAT32 || t->size() != size || !t->ptr()) {
      KESTO_REPORT("input %d: %s was not true.", index, "FLOAT32 of its layer's width");
      return false;
    }
    *out = as_vector(t);
    return true;
  }

  bool bind_block(int32_t b) {
    const int32_t H = _hidden_size;
    const int32_t base = 5 + kBlockInputs * b;
    Block& k = _blocks[b];
    const auto at = [&](int i) { return _inputs[base + i]; };
    const auto vec = [&](int i, int64_t size, Array<1, const float>* out) {
      return vector_of(base + i, size, out);
    };
    k.w_glu_0 = at(0);
    k.w_ff_0 = at(2);
    k.w_qkv = at(6);
    k.w_linear_self = at(8);
    k.w_q = at(12);
    k.w_kv = at(14);
    k.w_linear_van = at(16);
    k.w_glu_1 = at(20);
    k.w_ff_1 = at(22);
    _matrices.insert(_matrices.end(), {k.w_glu_0, k.w_ff_0, k.w_qkv, k.w_linear_self, k.w_q,
                                       k.w_kv, k.w_linear_van, k.w_glu_1, k.w_ff_1});
    if (!check_weight(k.w_glu_0, H, -1, "w_glu_0 is (H, F0)")) return false;
    const int32_t f0 = k.w_glu_0->raw_width();
    if (!check_weight(k.w_glu_1, H, -1, "w_glu_1 is (H, F1)")) return false;
    const int32_t f1 = k.w_glu_1->raw_width();
    return vec(1, f0, &k.b_glu_0) && check_weight(k.w_ff_0, f0, H, "w_ff_0 is (F0, H)") &&
           vec(3, H, &k.b_ff_0) && vec(4, H, &k.ln_ff_0_scale) && vec(5, H, &k.ln_ff_0_shift) &&
           check_weight(k.w_qkv, H, 3 * H, "w_qkv is (H, 3H)") && vec(7, 3 * H, &k.b_qkv) &&
           check_weight(k.w_linear_self, H, H, "w_linear_self is (H, H)") &&
           vec(9, H, &k.b_linear_self) && vec(10, H, &k.ln_self_scale) &&
           vec(11, H, &k.ln_self_shift) && check_weight(k.w_q, H, H, "w_q is (H, H)") &&
           vec(13, H, &k.b_q) && check_weight(k.w_kv, H, 2 * H, "w_kv is (H, 2H)") &&
           vec(15, 2 * H, &k.b_kv) &&
           check_weight(k.w_linear_van, H, H, "w_linear_van is (H, H)") &&
           vec(17, H, &k.b_linear_van) && vec(18, H, &k.ln_van_scale) &&
           vec(19, H, &k.ln_van_shift) && vec(21, f1, &k.b_glu_1) &&
           check_weight(k.w_ff_1, f1, H, "w_ff_1 is (F1, H)") && vec(23, H, &k.b_ff_1) &&
           vec(24, H, &k.ln_ff_1_scale) && vec(25, H, &k.ln_ff_1_shift);
  }

  // Rows the cross-attention reads: the encoder output on step 0, the cached
  // projection of it later.
  int64_t cross_length() const {
    if (_graph_rpc->_step == 0) return _inputs[0]->view_rows();
    const Tensor* k = _graph_rpc->_key_caches[0].get();
    return k->ndim() == 2 && k->size(1) == _hidden_size ? k->size(0) : 0;
  }

  int64_t max_inner_width() const {
    int64_t m = 0;
    for (const Block& k : _blocks)
      m = std::max<int64_t>(m, std::max(k.w_glu_0->raw_width(), k.w_glu_1->raw_width()));
    return m;
  }

  StepScratch carve(int32_t n) const {
    const int32_t H = _hidden_size;
    const int64_t inner = max_inner_width();
    const int64_t T = cross_length();
    auto* p = static_cast<float*>(_graph->_workspace->ptr());
    StepScratch w;
    const auto take = [&p](int64_t count) {
      float* at = p;
      p += count;
      return at;
    };
    w.ids = reinterpret_cast<int32_t*>(take(n));
    w.tags = reinterpret_cast<int32_t*>(take(n));
    w.x = take(int64_t{n} * H);
    w.tag_x = take(int64_t{n} * H);
    w.t1 = take(n * inner);
    w.t2 = take(n * inner);
    w.ff = take(int64_t{n} * H);
    w.qkv = take(3 * int64_t{n} * H);
    w.q = take(int64_t{n} * H);
    w.self_scores = take(int64_t{n} * _graph_rpc->_max_step);
    w.ctx = take(int64_t{n} * H);
    w.sub = take(int64_t{n} * H);
    w.cross_q = take(int64_t{n} * H);
    w.cross_ctx = take(int64_t{n} * H);
    w.cross_scores = take(n * T);
    w.kv = take(int64_t{_num_blocks} * T * 2 * H);
    return w;
  }

  // Step 0: every block's keys and values of the encoder output, once per
  // input.
  bool fill_cross_caches(const StepScratch& w) {
    const int32_t H = _hidden_size;
    const Tensor* enc = _inputs[0];
    const auto T = static_cast<int32_t>(enc->view_rows());
    const auto e = make_matrix(enc->data<const float>(), T, H);
    for (int32_t b = 0; b < _num_blocks; ++b) {
      Tensor* keys = _graph_rpc->_key_caches[b].get();
      Tensor* values = _graph_rpc->_value_caches[b].get();
      if (!resize_to(keys, Shape{T, H}) || !resize_to(values, Shape{T, H})) return false;
      const Mat kv = make_matrix(w.kv + int64_t{b} * T * 2 * H, T, 2 * H);
      if (!project(e, _blocks[b].w_kv, _blocks[b].b_kv, kv)) return false;
      kesto_copy(keys->view<float>(), make_matrix<const float>(kv.data(), T, H, 2 * H));
      kesto_copy(values->view<float>(), make_matrix<const float>(kv.data() + H, T, H, 2 * H));
    }
    return true;
  }

  bool project(const Array<2, const float>& in, const Tensor* weight,
               const Array<1, const float>& bias, const Mat& out) {
    if (!kesto_gemm_wrapper(in, false, weight, true, out, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(out, bias, out);
    return true;
  }

  // x += 0.5 · ff(x).
  bool feed_forward(const Mat& x, const Tensor* w_glu, const Array<1, const float>& b_glu,
                    const Tensor* w_ff, const Array<1, const float>& b_ff, const StepScratch& w) {
    const auto n = static_cast<int32_t>(x.rows());
    const int32_t inner = w_glu->raw_width();
    const Mat ff = make_matrix(w.ff, n, _hidden_size);
    if (!kesto_ff_hidden(x, w_glu, nullptr, w_ff, b_glu, {}, b_ff, make_matrix(w.t1, n, inner),
                         make_matrix(w.t2, n, inner), ff, _graph->_gemm_context, false))
      return false;
    kesto_scale(ff, ff, _ff_scale);
    kesto_add(x, ff, x);
    return true;
  }

  // x += context · weightᵀ + bias.
  bool residual(const Mat& x, const Mat& context, const Tensor* weight,
                const Array<1, const float>& bias, const StepScratch& w) {
    const Mat sub = make_matrix(w.sub, static_cast<int32_t>(x.rows()), _hidden_size);
    if (!project(context, weight, bias, sub)) return false;
    kesto_add(x, sub, x);
    return true;
  }

  void layer_norm_rows(const Mat& x, const Array<1, const float>& scale,
                       const Array<1, const float>& shift) const {
    for (int64_t r = 0; r < x.rows(); ++r)
      layer_norm_row(x.row(r), x.row(r), _hidden_size, _epsilon, scale.data(), shift.data());
  }

  // The sinusoid of position s: sines on the first half of the columns,
  // cosines on the second; an odd last column gets nothing.
  void add_position(const Mat& x, int32_t s) const {
    const int32_t half = _hidden_size / 2;
    if (half < 1) return;
    // With one frequency there is no spacing between frequencies.
    const float inc =
        half > 1 ? std::log(_max_timescale / _min_timescale) / static_cast<float>(half - 1) : 0.0f;
    const float p = static_cast<float>(s) * _min_timescale;
    for (int32_t i = 0; i < half; ++i) {
      const float t = p * std::exp(-static_cast<float>(i) * inc);
      const float sn = std::sin(t), cs = std::cos(t);
      for (int64_t r = 0; r < x.rows(); ++r) {
        x.row(r)[i] += sn;
        x.row(r)[half + i] += cs;
      }
    }
  }

  // One head of one query over `rows` keys and values `ld` apart:
  // out = softmax(q · Kᵀ) · V.
  static void attend(const float* q, const float* keys, const float* values, int64_t ld,
                     int32_t rows, int32_t d, float* scores, float* out) {
    const Mat sc = make_matrix(scores, 1, rows);
    kesto_gemm(make_matrix(q, 1, d), false, make_matrix(keys, rows, d, ld), true, sc, 1.0f, 0.0f,
               nullptr);
    kesto_softmax(sc, sc);
    kesto_gemm(sc, false, make_matrix(values, rows, d, ld), false, make_matrix(out, 1, d), 1.0f,
               0.0f, nullptr);
  }

  RpcGraph* _graph_rpc = nullptr;
  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  float _ff_scale = 0.5f;
  bool _is_split_line = false;
  float _min_timescale = 1.0f;
  float _max_timescale = 100000.0f;
  float _epsilon = 1e-6f;
  int32_t _hidden_size = 0;
  const Tensor* _w_embedding = nullptr;
  const Tensor* _w_tag_embedding = nullptr;
  const Tensor* _w_split_line = nullptr;
  Array<1, const float> _ln_embedding_scale, _ln_embedding_shift;
  std::vector<Block> _blocks;
  // Every weight matrix, for the layout check.
  std::vector<const Tensor*> _matrices;
};

}  // namespace

Operator* create_ocr_decoder_op(const OperatorConfig&) { return new OcrDecoderOp(); }

}  // namespace zur_eredi::mobile
