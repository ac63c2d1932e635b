#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/transformer_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

constexpr int32_t kBlockInputs = 20;
constexpr int32_t kExtraSteps = 50;
constexpr int32_t kMaxFrames = 1 << 16;
// The smallest positive normal float: a distribution value must pass it.
constexpr float kLeast = 1.1754944e-38f;

// Offsets of a block's inputs from its first.
enum BlockInput : int32_t {
  kWSelfQkv = 0, kBiasSelfQkv, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf, kWVanQ,
  kBiasVanQ, kWVanKv, kBiasVanKv, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, kWFull1,
  kBiasFull1, kWFull2, kBiasFull2, kScaleFull, kBFull,
};

constexpr struct {
  int32_t offset;
  const char* text;
  const char* flagged;
} kMatrices[] = {
    {kWSelfQkv, "transpose_tensor(_w_self_qkv[i])", "transpose_tensor(_w_self_qkv[i], true)"},
    {kWSelfLinear, "transpose_tensor(_w_self_linear[i])", "transpose_tensor(_w_self_linear[i], true)"},
    {kWVanQ, "transpose_tensor(_w_van_q[i])", "transpose_tensor(_w_van_q[i], true)"},
    {kWVanKv, "transpose_tensor(_w_van_kv[i])", "transpose_tensor(_w_van_kv[i], true)"},
    {kWVanLinear, "transpose_tensor(_w_van_linear[i])", "transpose_tensor(_w_van_linear[i], true)"},
    {kWFull1, "transpose_tensor(_w_full1[i])", "transpose_tensor(_w_full1[i], true)"},
    {kWFull2, "transpose_tensor(_w_full2[i])", "transpose_tensor(_w_full2[i], true)"}};

// The blocks both decoders of this family run: a token embedding with
// position rows and a layer norm, then post-norm blocks (self-attention over
// the steps so far, attention over the encoder frames, a sigmoid
// feed-forward), each sublayer scaled before its residual, and a softmax
// over the vocabulary.
class DecoderV2Blocks : public Operator {
 protected:
  bool read_attributes() {
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    KESTO_CHECK(_num_blocks > 0, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    KESTO_CHECK(_num_heads > 0, false);
    _sos = _attributes->get_single_attribute<int32_t>("sos", 0);
    _eos = _attributes->get_single_attribute<int32_t>("eos", 0);
    KESTO_CHECK(_eos >= 0 && _sos >= 0, false);
    _scalar = _attributes->get_single_attribute<float>("scalar", 0.0f);
    return true;
  }

  bool bind_inputs() {
    KESTO_CHECK_AS(_inputs.size() == 4 + static_cast<size_t>(_num_blocks) * 20 + 2,
                   "_inputs.size() == 4 + _num_blocks * 20 + 2", false);
    _w_embedding = _inputs[1];
    _w_full_out = _inputs[4 + kBlockInputs * _num_blocks];
    KESTO_CHECK_AS(_w_embedding->ndim() == 2, "_w_embedding is [vocabulary, H]", false);
    const int32_t H = _w_embedding->raw_width();
    if (!check_shapes(H)) return false;
    // What the lookup, the heads and the products read beyond the model
    // file's own widths.
    // Rows are read as stored; an 8-bit table has one factor a row.
    const Tensor* e = _w_embedding;
    KESTO_CHECK_AS(!e->_is_transpose && e->ptr() != nullptr &&
                       (e->data_type() == KestoDataType::FLOAT32 ||
                        (e->data_type() == KestoDataType::INT8 && e->scale().size(0) == e->size(0))),
                   "_w_embedding is FLOAT32 or INT8 rows with row factors", false);
    // Heads split the width evenly.
    KESTO_CHECK_AS(H > 0 && H % _num_heads == 0, "hidden_units % _num_heads == 0", false);
    _hidden_units = H;
    if (!check_vector(_inputs[2], H, "_scale_embedding.size() == hidden_units") ||
        !check_vector(_inputs[3], H, "_bias_embedding.size() == hidden_units"))
      return false;
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_block(i)) return false;
    const int32_t V = _w_full_out->ndim() == 2 ? _w_full_out->raw_width() : -1;
    return check_weight(_w_full_out, H, V, "_w_full_out->raw_height() == hidden_units") &&
           check_vector(_inputs[5 + kBlockInputs * _num_blocks], V,
                        "_w_full_out->raw_width() == _bias_full_out.size()");
  }

  // The block weights are re-laid with `flag` stored beside them.
  bool transpose_weights(bool flag) {
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        if (!transpose_tensor(block(i, m.offset), flag)) {
          KESTO_REPORT("%s was not true.", flag ? m.flagged : m.text);
          return false;
        }
    if (!transpose_tensor(_w_full_out, false)) {
      KESTO_REPORT("%s was not true.", "transpose_tensor(_w_full_out)");
      return false;
    }
    return true;
  }

  bool weights_relaid() const {
    KESTO_CHECK_AS(_w_full_out->_is_transpose, "weights are re-laid", false);
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        KESTO_CHECK_AS(block(i, m.offset)->_is_transpose, "weights are re-laid", false);
    return true;
  }

  // Position rows: sines at even steps, cosines at odd ones, one exponent
  // a column.
  void position_row(int32_t t, float* row) const {
    const int32_t H = _hidden_units;
    for (int32_t j = 0; j < H; ++j) {
      const float a = static_cast<float>(t) /
                      std::pow(10000.0f, static_cast<float>(2 * j) / static_cast<float>(H));
      row[j] = t % 2 == 0 ? std::sin(a) : std::cos(a);
    }
  }

  Tensor* block(int32_t i, int32_t k) const { return _inputs[4 + kBlockInputs * i + k]; }
  const Tensor* bias_full_out() const { return _inputs[5 + kBlockInputs * _num_blocks]; }

  static bool check_vector(const Tensor* t, int64_t size, const char* text) {
    if (t->data_type() == KestoDataType::FLOAT32 && t->ptr() != nullptr && t->size() == size)
      return true;
    KESTO_REPORT("%s was not true.", text);
    return false;
  }

  bool check_shapes(int32_t H) const;
  bool check_block(int32_t i) const;
  bool embed(int32_t id, float* x, const char* text) const;

  bool linear(const CMat& a, Tensor* w, const Tensor* b, const Mat& c) const {
    if (!kesto_gemm_wrapper(a, false, w, true, c, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(c, as_vector(b), c);
    return true;
  }

  void norm(const Mat& y, const Tensor* scale, const Tensor* shift) const {
    for (int32_t r = 0; r < y.rows(); ++r)
      layer_norm_row(y.row(r), y.row(r), y.cols(), _epsilon, scale->data<const float>(),
                     shift->data<const float>());
  }

  // out = LN(input + scalar · (a · W + b)).
  bool close(const Mat& input, const Mat& a, int32_t i, int32_t w, int32_t b, int32_t scale,
             int32_t shift, const Mat& out) const {
    if (!linear(CMat(a), block(i, w), block(i, b), out)) return false;
    kesto_scale(out, out, _scalar);
    kesto_add(out, input, out);
    norm(out, block(i, scale), block(i, shift));
    return true;
  }

  int32_t _sos = 0;
  int32_t _eos = 0;
  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  float _scalar = 0.0f;
  float _epsilon = 1e-6f;
  int32_t _hidden_units = 0;
  Tensor* _w_embedding = nullptr;
  Tensor* _w_full_out = nullptr;
};

// The widths a model file must have, in the order and with the texts a
// reader of the report knows.
bool DecoderV2Blocks::check_shapes(int32_t H) const {
  struct Check {
    bool ok;
    const char* text;
  };
  const auto holds = [](std::initializer_list<Check> checks) {
    for (const Check& c : checks)
      if (!c.ok) {
        KESTO_REPORT("%s was not true.", c.text);
        return false;
      }
    return true;
  };
  const int64_t h = H;
  if (!holds({{_inputs[2]->size() == h, "_scale_embedding.size() == hidden_units"},
              {_inputs[3]->size() == h, "_bias_embedding.size() == hidden_units"}}))
    return false;
  for (int32_t i = 0; i < _num_blocks; ++i) {
    const auto rh = [&](int32_t k) { return int64_t{block(i, k)->raw_height()}; };
    const auto rw = [&](int32_t k) { return int64_t{block(i, k)->raw_width()}; };
    const auto n = [&](int32_t k) { return block(i, k)->size(); };
    if (!holds({{rw(kWSelfQkv) == 3 * h, "_w_self_qkv[i]->raw_width() == 3 * hidden_units"},
                {n(kBiasSelfQkv) == 3 * h, "_bias_self_qkv[i].size() == 3 * hidden_units"},
                {rh(kWSelfLinear) == h, "_w_self_linear[i]->raw_height() == hidden_units"},
                {rw(kWSelfLinear) == h, "_w_self_linear[i]->raw_width() == hidden_units"},
                {n(kBiasSelfLinear) == h, "_bias_self_linear[i].size() == hidden_units"},
                {n(kScaleSelf) == h, "_scale_self[i].size() == hidden_units"},
                {n(kBSelf) == h, "_b_self[i].size() == hidden_units"},
                {rh(kWVanQ) == h, "_w_van_q[i]->raw_height() == hidden_units"},
                {rw(kWVanQ) == h, "_w_van_q[i]->raw_width() == hidden_units"},
                {n(kBiasVanQ) == h, "_bias_van_q[i].size() == hidden_units"},
                {rh(kWVanKv) == h, "_w_van_kv[i]->raw_height() == hidden_units"},
                {rw(kWVanKv) == 2 * h, "_w_van_kv[i]->raw_width() == 2 * hidden_units"},
                {n(kBiasVanKv) == 2 * h, "_bias_van_kv[i].size() == 2 * hidden_units"},
                {rh(kWVanLinear) == h, "_w_van_linear[i]->raw_height() == hidden_units"},
                {n(kBiasVanLinear) == h, "_bias_van_linear[i].size() == hidden_units"},
                {n(kScaleVan) == h, "_scale_van[i].size() == hidden_units"},
                {n(kBVan) == h, "_b_van[i].size() == hidden_units"},
                {rh(kWFull1) == h, "_w_full1[i]->raw_height() == hidden_units"},
                {rw(kWFull1) == h, "_w_full1[i]->raw_width() == hidden_units"},
                {n(kBiasFull1) == h, "_bias_full1[i].size() == hidden_units"},
                {rh(kWFull2) == h, "_w_full2[i]->raw_height() == hidden_units"},
                {rw(kWFull2) == h, "_w_full2[i]->raw_width() == hidden_units"},
                {n(kBiasFull2) == h, "_bias_full2[i].size() == hidden_units"},
                {n(kScaleFull) == h, "_scale_full[i].size() == hidden_units"},
                {n(kBFull) == h, "_b_full[i].size() == hidden_units"}}))
      return false;
  }
  return holds({{_w_full_out->raw_height() == H, "_w_full_out->raw_height() == hidden_units"},
                {_w_full_out->raw_width() == bias_full_out()->size(),
                 "_w_full_out->raw_width() == _bias_full_out.size()"}});
}

bool DecoderV2Blocks::check_block(int32_t i) const {
  const int32_t H = _hidden_units;
  // Every product reads its weight at the widths the rows have.
  if (!check_weight(block(i, kWSelfQkv), H, 3 * H, "_w_self_qkv[i] is [hidden_units, 3 * hidden_units]") ||
      !check_weight(block(i, kWSelfLinear), H, H, "_w_self_linear[i] is [hidden_units, hidden_units]") ||
      !check_weight(block(i, kWVanQ), H, H, "_w_van_q[i] is [hidden_units, hidden_units]") ||
      !check_weight(block(i, kWVanKv), H, 2 * H, "_w_van_kv[i] is [hidden_units, 2 * hidden_units]") ||
      !check_weight(block(i, kWVanLinear), H, H, "_w_van_linear[i] is [hidden_units, hidden_units]") ||
      !check_weight(block(i, kWFull1), H, H, "_w_full1[i] is [hidden_units, hidden_units]") ||
      !check_weight(block(i, kWFull2), H, H, "_w_full2[i] is [hidden_units, hidden_units]"))
    return false;
  const struct {
    int32_t offset;
    int64_t size;
    const char* text;
  } vectors[] = {{kBiasSelfQkv, 3 * H, "_bias_self_qkv[i].size() == 3 * hidden_units"},
                 {kBiasSelfLinear, H, "_bias_self_linear[i].size() == hidden_units"},
                 {kScaleSelf, H, "_scale_self[i].size() == hidden_units"},
                 {kBSelf, H, "_b_self[i].size() == hidden_units"},
                 {kBiasVanQ, H, "_bias_van_q[i].size() == hidden_units"},
                 {kBiasVanKv, 2 * H, "_bias_van_kv[i].size() == 2 * hidden_units"},
                 {kBiasVanLinear, H, "_bias_van_linear[i].size() == hidden_units"},
                 {kScaleVan, H, "_scale_van[i].size() == hidden_units"},
                 {kBVan, H, "_b_van[i].size() == hidden_units"},
                 {kBiasFull1, H, "_bias_full1[i].size() == hidden_units"},
                 {kBiasFull2, H, "_bias_full2[i].size() == hidden_units"},
                 {kScaleFull, H, "_scale_full[i].size() == hidden_units"},
                 {kBFull, H, "_b_full[i].size() == hidden_units"}};
  for (const auto& v : vectors)
    if (!check_vector(block(i, v.offset), v.size, v.text)) return false;
  return true;
}

// Row `id` of the table, dequantised with its factor when 8-bit.
bool DecoderV2Blocks::embed(int32_t id, float* x, const char* text) const {
  const Tensor* e = _w_embedding;
  if (id < 0 || id >= e->size(0)) {
    KESTO_REPORT("%s was not true.", text);
    return false;
  }
  const int32_t H = _hidden_units;
  if (e->data_type() == KestoDataType::INT8) {
    const int8_t* row = e->data<const int8_t>() + int64_t{id} * H;
    const float factor = e->scale().data()[id];
    for (int32_t j = 0; j < H; ++j) x[j] = static_cast<float>(row[j]) * factor;
  } else {
    std::memcpy(x, e->data<const float>() + int64_t{id} * H, sizeof(float) * H);
  }
  return true;
}

// A whole greedy attention decoder: from the start token, one step per
// token; every step's distribution is an output row and its most probable
// token the next input, until the end token or T + 49 tokens.
class TransformerDecoderV2 : public DecoderV2Blocks {
 public:
  bool inner_init() override { return read_attributes() && bind_inputs(); }

  bool optimizatize() override { return transpose_weights(false); }

  bool resize() override {
    const Tensor* enc = _inputs[0];
    const int32_t H = _hidden_units, V = _w_full_out->raw_width();
    if (!weights_relaid()) return false;
    // The cross projection reads frames of the model's width.
    KESTO_CHECK_AS(enc->data_type() == KestoDataType::FLOAT32 && enc->ndim() >= 1 &&
                       enc->view_cols() == H,
                   "encoder output width == hidden_units", false);
    KESTO_CHECK(enc->view_rows() <= kMaxFrames, false);
    const int64_t T = enc->view_rows(), L = T + kExtraSteps, N = _num_blocks;
    _history.assign(1, _sos);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(L), V})) return false;
    // Rows x, positions, qkv, contexts and rows after each sublayer; the
    // self caches; scores; the cross caches and the frames' projection.
    const int64_t h = H;
    return grow_scratch(_graph, 12 * h + 2 * L * h * N + L * _num_heads + T * _num_heads +
                                    2 * N * T * h + 2 * h * T);
  }

  bool run() override {
    const CMat enc = _inputs[0]->view<const float>();
    const int32_t T = enc.rows(), H = _hidden_units, L = T + kExtraSteps;
    const int32_t V = _w_full_out->raw_width(), A = _num_heads, dh = H / A;
    const int32_t B = _num_blocks;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat x = take(1, H), pos = take(1, H), qkv = take(1, 3 * H);
    std::vector<Mat> self_k(B), self_v(B), cross_k(B), cross_vt(B);
    for (int32_t i = 0; i < B; ++i) {
      self_k[i] = take(L, H);
      self_v[i] = take(L, H);
    }
    const Mat scores = take(1, L), ctx = take(1, H), x1 = take(1, H), cq = take(1, H);
    for (int32_t i = 0; i < B; ++i) {
      cross_k[i] = take(T, H);
      cross_vt[i] = take(H, T);
    }
    const Mat cross_scores = take(1, T), cctx = take(1, H), x2 = take(1, H), f = take(1, H);
    const Mat kv = take(T, 2 * H);
    // The frames are projected once for every step.
    for (int32_t i = 0; i < B && T > 0; ++i) {
      if (!linear(enc, block(i, kWVanKv), block(i, kBiasVanKv), kv)) return false;
      kesto_copy(cross_k[i], make_matrix<const float>(kv.data(), T, H, kv.ld()));
      kesto_transpose(make_matrix<const float>(kv.data() + H, T, H, kv.ld()), cross_vt[i]);
    }
    const Mat out = _outputs[0]->view<float>();
    const float inv = 1.0f / std::sqrt(static_cast<float>(dh));
    while (_history.back() != _eos) {
      const int32_t t = static_cast<int32_t>(_history.size()) - 1;
      if (static_cast<int32_t>(_history.size()) >= L) break;
      if (!embed(_history.back(), x.row(0), "kesto_embedding(_w_embedding, embedding_out, id)"))
        return false;
      position_row(t, pos.row(0));
      kesto_add(x, pos, x);
      norm(x, _inputs[2], _inputs[3]);
      kesto_scale(x, x, _scalar);
      for (int32_t i = 0; i < B; ++i) {
        if (!linear(CMat(x), block(i, kWSelfQkv), block(i, kBiasSelfQkv), qkv)) return false;
        std::memcpy(self_k[i].row(t), qkv.row(0) + H, sizeof(float) * H);
        std::memcpy(self_v[i].row(t), qkv.row(0) + 2 * H, sizeof(float) * H);
        const Mat q = make_matrix(qkv.data(), 1, H);
        kesto_scale(q, q, inv);
        // Each step sees itself and every earlier step.
        const Mat sc = make_matrix(scores.data(), 1, t + 1);
        for (int32_t h = 0; h < A; ++h) {
          const int64_t c = int64_t{h} * dh;
          kesto_gemm(make_matrix<const float>(q.data() + c, 1, dh), false,
                     make_matrix<const float>(self_k[i].data() + c, t + 1, dh, H), true, sc, 1.0f,
                     0.0f, nullptr);
          kesto_softmax(sc, sc);
          kesto_gemm(CMat(sc), false, make_matrix<const float>(self_v[i].data() + c, t + 1, dh, H),
                     false, make_matrix(ctx.data() + c, 1, dh), 1.0f, 0.0f, nullptr);
        }
        if (!close(x, ctx, i, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf, x1)) return false;
        if (!linear(CMat(x1), block(i, kWVanQ), block(i, kBiasVanQ), cq)) return false;
        kesto_scale(cq, cq, inv);
        for (int32_t h = 0; h < A && T > 0; ++h) {
          const int64_t c = int64_t{h} * dh;
          kesto_gemm(make_matrix<const float>(cq.data() + c, 1, dh), false,
                     make_matrix<const float>(cross_k[i].data() + c, T, dh, H), true, cross_scores,
                     1.0f, 0.0f, nullptr);
          kesto_softmax(cross_scores, cross_scores);
          kesto_gemm(CMat(cross_scores), false,
                     make_matrix<const float>(cross_vt[i].row(static_cast<int32_t>(c)), dh, T, T),
                     true, make_matrix(cctx.data() + c, 1, dh), 1.0f, 0.0f, nullptr);
        }
        if (T == 0) kesto_zero(cctx);
        if (!close(x1, cctx, i, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, x2)) return false;
        if (!linear(CMat(x2), block(i, kWFull1), block(i, kBiasFull1), f)) return false;
        kesto_activation_fwd(KestoActivationType::SIGMOID, f, f);
        if (!close(x2, f, i, kWFull2, kBiasFull2, kScaleFull, kBFull, x)) return false;
      }
      const Mat row = make_matrix(out.row(t), 1, V);
      if (!linear(CMat(x), _w_full_out, bias_full_out(), row)) return false;
      kesto_softmax(row, row);
      float best = kLeast;
      int32_t index = -1;
      for (int32_t j = 0; j < V; ++j)
        if (row.row(0)[j] > best) {
          best = row.row(0)[j];
          index = j;
        }
      _history.push_back(index);
    }
    const int32_t K = static_cast<int32_t>(_history.size()) - 1;
    _outputs[0]->_shape._dims[0] = K;
    const Mat decoded = make_matrix(out.data(), K, V);
    kesto_activation_fwd(_activation, decoded, decoded);
    return true;
  }

 private:
  std::vector<int32_t> _history;
};


// The same network one step per call for up to three hypotheses of the
// caller's beam search, inside the transformer graph: each hypothesis's
// self-attention keys and values are kept between steps and follow its
// parent, and the frames the graph caches while decoding goes on are
// projected once; step s of block i sees frames 0 ... s + its time delay.
class TransformerDecoderV2Stream : public DecoderV2Blocks {
 public:
  bool inner_init() override {
    _graph_t = dynamic_cast<TransformerGraph*>(_graph);
    KESTO_CHECK(_graph_t != nullptr, false);
    if (!read_attributes()) return false;
    _time_delay = _attributes->get_single_attribute<std::vector<int32_t>>("time_delay", {});
    KESTO_CHECK_AS(_time_delay.size() == static_cast<size_t>(_num_blocks),
                   "_time_delay.size() == _num_blocks", false);
    for (int32_t d : _time_delay) KESTO_CHECK_AS(d >= 0, "time_delay >= 0", false);
    if (!bind_inputs()) return false;
    const int32_t H = _hidden_units, C = _graph_t->_max_cache_frames;
    for (int32_t i = 0; i < _num_blocks; ++i)
      KESTO_CHECK_AS(add_state(Shape{kMaxStep * kMaxBeams, H}, false, KestoDataType::FLOAT32) &&
                         add_state(Shape{kMaxBeams * H, kMaxStep}, false, KestoDataType::FLOAT32) &&
                         add_state(Shape{C, H}, false, KestoDataType::FLOAT32) &&
                         add_state(Shape{H, C}, false, KestoDataType::FLOAT32),
                     "add_state(the block's caches)", false);
    return true;
  }

  bool optimizatize() override { return transpose_weights(true); }

  bool resize() override {
    if (!weights_relaid()) return false;
    const int32_t n = _graph_t->_beam_size, s = _graph_t->_decode_step, H = _hidden_units;
    const int32_t F = _graph_t->_stream_frames, C = _states[2]->size(0);
    KESTO_CHECK(n >= 0 && s >= 0 && F >= 0 && F <= C, false);
    const Tensor* cache = _graph_t->_encoder_cache.get();
    KESTO_CHECK_AS(cache != nullptr && (F == 0 || cache->view_cols() == H),
                   "encoder output width == hidden_units", false);
    if (!resize_to(_outputs[0], Shape{n, _w_full_out->raw_width()})) return false;
    // A cache emptied by an encode call without a new stream's decode call
    // holds none of the frames projected so far: project it all again.
    _projected = _graph_t->_encoder_frames;
    if (_projected < 0 || _projected > F) _projected = 0;
    const int64_t N = n, h = H, steps = std::min(s, kMaxStep - 1) + 1;
    return grow_scratch(_graph, 12 * N * h + steps + F + 2 * h * std::max(F - _projected, 1) +
                                    2 * N * h * steps * _num_blocks);
  }

  bool run() override {
    const int32_t n = _graph_t->_beam_size, s = _graph_t->_decode_step, H = _hidden_units;
    const int32_t F = _graph_t->_stream_frames, P = _projected, B = _num_blocks;
    const int32_t A = _num_heads, S = kMaxStep;
    const int32_t* tok = _graph_t->_labels;
    const int32_t* parent = _graph_t->_state_slots;
    // Everything a step could refuse is checked before any state changes.
    KESTO_CHECK_AS(n <= kMaxBeams, "input_height <= _max_beam_size", false);
    KESTO_CHECK_AS(s < kMaxStep, "length <= _max_step", false);
    for (int32_t h = 0; h < n; ++h) {
      KESTO_CHECK_AS(tok[h] >= 0 && tok[h] < _w_embedding->size(0),
                     "kesto_embedding(_w_embedding, embedding_out, label)", false);
      if (s > 0)
        KESTO_CHECK_AS(parent[h] >= 0 && parent[h] < _last_count,
                       "parent < hypotheses of the step before", false);
    }
    if (n == 0) return true;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat x = take(n, H), pos = take(n, H), qkv = take(n, 3 * H), scores = take(1, s + 1);
    const Mat ctx = take(n, H), x1 = take(n, H), cq = take(n, H), cross_scores = take(1, F);
    const Mat cctx = take(n, H), x2 = take(n, H), f = take(n, H);
    const Mat kv = take(std::max(F - P, 1), 2 * H);
    if (s > 0) {
      // Every hypothesis gathers its parent's rows before any is written back.
      std::vector<Mat> keys(B), values(B);
      for (int32_t i = 0; i < B; ++i) {
        keys[i] = take(int64_t{n} * (s + 1), H);
        values[i] = take(int64_t{n} * H, s + 1);
        const Mat k = self_keys(i)->view<float>(), v = self_values(i)->view<float>();
        for (int32_t h = 0; h < n; ++h) {
          kesto_copy(make_matrix(keys[i].row(h * (s + 1)), s + 1, H),
                     make_matrix<const float>(k.row(parent[h] * S), s + 1, H, k.ld()));
          kesto_copy(make_matrix(values[i].row(h * H), H, s + 1),
                     make_matrix<const float>(v.row(parent[h] * H), H, s + 1, v.ld()));
        }
      }
      for (int32_t i = 0; i < B; ++i) {
        const Mat k = self_keys(i)->view<float>(), v = self_values(i)->view<float>();
        for (int32_t h = 0; h < n; ++h) {
          kesto_copy(make_matrix(k.row(h * S), s + 1, H, k.ld()),
                     make_matrix<const float>(keys[i].row(h * (s + 1)), s + 1, H));
          kesto_copy(make_matrix(v.row(h * H), H, s + 1, v.ld()),
                     make_matrix<const float>(values[i].row(h * H), H, s + 1));
        }
      }
    }
    if (P < F) {
      // The frames cached since the last step join every block's cross caches.
      const CMat cache = _graph_t->_encoder_cache->view<const float>();
      const CMat frames = make_matrix(cache.row(P), F - P, H, cache.ld());
      for (int32_t i = 0; i < B; ++i) {
        if (!linear(frames, block(i, kWVanKv), block(i, kBiasVanKv), kv)) return false;
        const Mat ck = cross_keys(i)->view<float>(), cv = cross_values(i)->view<float>();
        kesto_copy(make_matrix(ck.row(P), F - P, H, ck.ld()),
                   make_matrix<const float>(kv.data(), F - P, H, kv.ld()));
        kesto_transpose(make_matrix<const float>(kv.data() + H, F - P, H, kv.ld()),
                        make_matrix(cv.data() + P, H, F - P, cv.ld()));
      }
    }
    for (int32_t h = 0; h < n; ++h) {
      embed(tok[h], x.row(h), "kesto_embedding(_w_embedding, embedding_out, label)");
      position_row(s, pos.row(h));
    }
    kesto_add(x, pos, x);
    norm(x, _inputs[2], _inputs[3]);
    kesto_scale(x, x, _scalar);
    for (int32_t i = 0; i < B; ++i) {
      if (!linear(CMat(x), block(i, kWSelfQkv), block(i, kBiasSelfQkv), qkv)) return false;
      const Mat k = self_keys(i)->view<float>(), v = self_values(i)->view<float>();
      for (int32_t h = 0; h < n; ++h) {
        std::memcpy(k.row(h * S + s), qkv.row(h) + H, sizeof(float) * H);
        kesto_transpose(make_matrix<const float>(qkv.row(h) + 2 * H, 1, H),
                        make_matrix(v.row(h * H) + s, H, 1, v.ld()));
        // Every step of the hypothesis, itself included, is visible.
        kesto_multihead_attention<true, true>(
            make_matrix(qkv.row(h), 1, H), make_matrix<const float>(k.row(h * S), s + 1, H, k.ld()),
            make_matrix<const float>(v.row(h * H), H, s + 1, v.ld()), scores, A,
            make_matrix(ctx.row(h), 1, H), s, 0);
      }
      if (!close(x, ctx, i, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf, x1)) return false;
      if (!linear(CMat(x1), block(i, kWVanQ), block(i, kBiasVanQ), cq)) return false;
      const Mat ck = cross_keys(i)->view<float>(), cv = cross_values(i)->view<float>();
      for (int32_t h = 0; h < n; ++h)
        kesto_multihead_attention<true, true>(
            make_matrix(cq.row(h), 1, H), make_matrix<const float>(ck.data(), F, H, ck.ld()),
            make_matrix<const float>(cv.data(), H, F, cv.ld()), cross_scores, A,
            make_matrix(cctx.row(h), 1, H), s, _time_delay[i]);
      if (!close(x1, cctx, i, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, x2)) return false;
      if (!linear(CMat(x2), block(i, kWFull1), block(i, kBiasFull1), f)) return false;
      kesto_activation_fwd(KestoActivationType::SIGMOID, f, f);
      if (!close(x2, f, i, kWFull2, kBiasFull2, kScaleFull, kBFull, x)) return false;
    }
    const Mat y = _outputs[0]->view<float>();
    if (!linear(CMat(x), _w_full_out, bias_full_out(), y)) return false;
    kesto_softmax(y, y);
    kesto_activation_fwd(_activation, y, y);
    _last_count = n;
    return true;
  }

 private:
  static constexpr int32_t kMaxBeams = 3;
  static constexpr int32_t kMaxStep = 100;

  Tensor* self_keys(int32_t i) const { return _states[4 * i]; }
  Tensor* self_values(int32_t i) const { return _states[4 * i + 1]; }
  Tensor* cross_keys(int32_t i) const { return _states[4 * i + 2]; }
  Tensor* cross_values(int32_t i) const { return _states[4 * i + 3]; }

  TransformerGraph* _graph_t = nullptr;
  std::vector<int32_t> _time_delay;
  int32_t _projected = 0;
  // Hypotheses of the last step run; the parents of a step lie below it.
  int32_t _last_count = 0;
};
}  // namespace

Operator* create_transformer_decoder_v2_op(const OperatorConfig&) { return new TransformerDecoderV2; }

Operator* create_transformer_decoder_v2_stream_op(const OperatorConfig&) {
  return new TransformerDecoderV2Stream;
}

}  // namespace zur_eredi::mobile
