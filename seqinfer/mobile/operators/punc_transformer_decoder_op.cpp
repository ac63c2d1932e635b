#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/punc_transformer_graph.h"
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

void kesto_gen_time_mask(const Array<1, const float>& ids, const std::set<int32_t>& punc_ids,
                         int32_t time_delay, int32_t cur_frames, int32_t& punc_count,
                         const Array<1, int32_t>& mask) {
  const int32_t n = ids.cols();
  for (int32_t i = 0; i < n; ++i) {
    if (is_punc_id(punc_ids, ids.data()[i])) ++punc_count;
    mask.data()[i] = cur_frames + i + time_delay - punc_count;
  }
  // The first token of a stream sees the frames of its delay whatever it is.
  if (cur_frames == 0 && n > 0) mask.data()[0] = time_delay + 1;
}

namespace {

constexpr float kEpsilon = 1e-6f;

// What both punctuation decoder layers share: the graph's caches and
// counters, the post-norm residual with its scale, and the two attentions
// over the state caches (self keys [L, S] and values [S, L], cross keys
// [L, C] and values [C, L], L the graph's frame limit).
class PuncDecoderBase : public Operator {
 protected:
  enum : int32_t { kIds = 0, kX = 2 };

  bool init_common() {
    _punc = dynamic_cast<PuncTransformerGraph*>(_graph);
    KESTO_CHECK_AS(_punc != nullptr, "_graph is a PuncTransformerGraph", false);
    KESTO_CHECK(_outputs.size() == 1u && _outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _scale = _attributes->get_single_attribute<float>("scalar", 1.0f);
    _time_delay = _attributes->get_single_attribute<int32_t>("time_delay", 0);
    _max_frames = _punc->_max_stream_frames;
    return true;
  }

  // Every vector input is read as floats of its element count.
  bool vectors_are_floats(std::initializer_list<int32_t> inputs) const {
    for (int32_t v : inputs)
      KESTO_CHECK_AS(_inputs[v]->data_type() == KestoDataType::FLOAT32 && _inputs[v]->ptr() != nullptr,
                     "vectors are FLOAT32 constants", false);
    return true;
  }

  int32_t size(int32_t i) const { return static_cast<int32_t>(_inputs[i]->size()); }

  bool add_caches(int32_t S, int32_t C) {
    const auto state = [this](Shape s) { return add_state(s, false, KestoDataType::FLOAT32); };
    KESTO_CHECK_AS(state({_max_frames, S}) && state({S, _max_frames}) && state({_max_frames, C}) &&
                       state({C, _max_frames}),
                   "add_state(caches of _max_frames)", false);
    return true;
  }

  bool transpose(std::initializer_list<std::pair<int32_t, const char*>> weights) {
    for (const auto& [i, text] : weights)
      if (!transpose_tensor(_inputs[i], false)) {
        KESTO_REPORT("%s was not true.", text);
        return false;
      }
    return true;
  }

  // What every call reads: re-laid weights, ids and rows of width d, and
  // encoder frames at the width `kv` projects.
  bool check_call(std::initializer_list<int32_t> weights, int32_t d, int32_t kv) const {
    for (int32_t w : weights) KESTO_CHECK_AS(_inputs[w]->_is_transpose, "weights are re-laid", false);
    const Tensor* ids = _inputs[kIds];
    KESTO_CHECK_AS(ids->data_type() == KestoDataType::FLOAT32 && ids->size() >= 1 && ids->ptr() != nullptr,
                   "token ids are FLOAT32 values", false);
    const Tensor* x = _inputs[kX];
    KESTO_CHECK_AS(x->data_type() == KestoDataType::FLOAT32 && x->ndim() == 2 && x->size(1) == d,
                   "decoder input is [R, self_units]", false);
    const Tensor* cache = _punc->_encoder_cache.get();
    const int32_t Z = _punc->_stream_frames;
    KESTO_CHECK_AS(cache != nullptr && Z >= 0 && Z <= cache->size(0) && Z <= _max_frames &&
                       cache->view_cols() == _inputs[kv]->raw_height(),
                   "encoder frames are [Z, w_van_kv rows]", false);
    return true;
  }

  // mask[0] of the call: the encoder frames its first token may see.
  int32_t first_mask(int32_t* mask) const {
    int32_t count = _punc->_punc_count;
    const Tensor* ids = _inputs[kIds];
    kesto_gen_time_mask(make_vector(ids->data<const float>(), static_cast<int32_t>(ids->size())),
                        _punc->_punc_labels, _time_delay, _cur_frames, count,
                        make_vector(mask, static_cast<int32_t>(ids->size())));
    return mask[0];
  }

  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& out) const {
    if (!kesto_gemm_wrapper(a, false, _inputs[w], true, out, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(out, as_vector(_inputs[b]), out);
    return true;
  }

  // y = LN(residual + _scale · y).
  void residual_norm(const Mat& y, const CMat& residual, int32_t gain, int32_t shift) const {
    kesto_scale(CMat(y), y, _scale);
    kesto_add(CMat(y), residual, y);
    const float* g = _inputs[gain]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < y.rows(); ++r) layer_norm_row(y.row(r), y.row(r), y.cols(), kEpsilon, g, b);
  }

  // The call's rows take stream positions T0 ...: their keys and values join
  // the self caches and each row sees the stream up to itself.
  void self_attend(const Mat& qkv, int32_t T0, float* scores, const Mat& out) const {
    const int32_t R = qkv.rows(), S = qkv.cols() / 3, T1 = T0 + R;
    const Mat keys = _states[0]->view<float>(), values = _states[1]->view<float>();
    kesto_copy(make_matrix(keys.row(T0), R, S, keys.ld()),
               make_matrix<const float>(qkv.data() + S, R, S, qkv.ld()));
    kesto_transpose(make_matrix<const float>(qkv.data() + 2 * S, R, S, qkv.ld()),
                    make_matrix(values.data() + T0, S, R, values.ld()));
    kesto_multihead_attention<true, true>(make_matrix(qkv.data(), R, S, qkv.ld()),
                                          make_matrix<const float>(keys.data(), T1, S, keys.ld()),
                                          make_matrix<const float>(values.data(), S, T1, values.ld()),
                                          make_matrix(scores, R, T1), _num_heads, out, T0, 0);
  }

  // Encoder frames F0 ... Z - 1 join the cross caches through `w_kv`.
  bool project_frames(int32_t F0, int32_t Z, int32_t w_kv, int32_t b_kv, float* scratch) const {
    if (F0 >= Z) return true;
    const int32_t rows = Z - F0, C = _inputs[w_kv]->raw_width() / 2;
    const CMat cache = _punc->_encoder_cache->view<const float>();
    const Mat kv = make_matrix(scratch, rows, 2 * C);
    if (!linear(make_matrix(cache.row(F0), rows, cache.cols(), cache.ld()), w_kv, b_kv, kv)) return false;
    const Mat keys = _states[2]->view<float>(), values = _states[3]->view<float>();
    kesto_copy(make_matrix(keys.row(F0), rows, C, keys.ld()), make_matrix<const float>(kv.data(), rows, C, kv.ld()));
    kesto_transpose(make_matrix<const float>(kv.data() + C, rows, C, kv.ld()),
                    make_matrix(values.data() + F0, C, rows, values.ld()));
    return true;
  }

  // Row j sees encoder frames 0 ... first + j - 1 of the Z cached.
  void cross_attend(const Mat& q, int32_t Z, int32_t first, float* scores, const Mat& out) const {
    const Mat keys = _states[2]->view<float>(), values = _states[3]->view<float>();
    const int32_t C = q.cols();
    kesto_multihead_attention<true, true>(q, make_matrix<const float>(keys.data(), Z, C, keys.ld()),
                                          make_matrix<const float>(values.data(), C, Z, values.ld()),
                                          make_matrix(scores, q.rows(), Z), _num_heads, out, first - 1, 0);
  }

  PuncTransformerGraph* _punc = nullptr;
  int32_t _num_heads = 0;
  float _scale = 1.0f;
  int32_t _time_delay = 0;
  int32_t _max_frames = 512;
};

// A scratch cursor over the graph's workspace.
struct Carver {
  float* p;
  Mat take(int64_t rows, int64_t cols) {
    Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    p += rows * cols;
    return m;
  }
};

// The decoder layer over a block of new tokens: causal self-attention over
// the stream, attention to the encoder frames the block's first token may
// see (each later token one more), one feed-forward block. Each encoder
// frame is projected once per stream.
class PuncTransformerDecoderOp : public PuncDecoderBase {
  enum Input : int32_t {
    kWSelfQkv = 3, kBSelfQkv, kWSelfLinear, kBSelfLinear, kScale1, kBias1, kWVanQ, kBVanQ, kWVanKv,
    kBVanKv, kWVanLinear, kBVanLinear, kScale2, kBias2, kWFull1, kBFull1, kWFull2, kBFull2, kScale3,
    kBias3,
  };

 public:
  bool inner_init() override {
    KESTO_CHECK_AS(_inputs.size() == 23u, "input_num == 23", false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    if (!init_common()) return false;
    KESTO_CHECK(_num_heads > 0, false);
    KESTO_CHECK_AS(std::fabs(_scale) > 1e-6, "fabs(_scale) > 1e-6", false);
    _use_gelu = _attributes->get_single_attribute<int32_t>("use_gelu", 0);
    KESTO_CHECK(_use_gelu == 1 || _use_gelu == 0, false);
    for (int32_t w : {kWSelfQkv, kWSelfLinear, kWVanQ, kWVanKv, kWVanLinear, kWFull1, kWFull2})
      KESTO_CHECK_AS(_inputs[w]->ndim() == 2, "weights are 2-D", false);
    static constexpr std::pair<int32_t, const char*> kSame[] = {
        {kWSelfLinear, "w_self_qkv->_is_transpose == w_self_linear->_is_transpose"},
        {kWVanQ, "w_self_qkv->_is_transpose == w_van_q->_is_transpose"},
        {kWVanKv, "w_self_qkv->_is_transpose == w_van_kv->_is_transpose"},
        {kWVanLinear, "w_self_qkv->_is_transpose == w_van_linear->_is_transpose"},
        {kWFull1, "w_self_qkv->_is_transpose == w_full1->_is_transpose"},
        {kWFull2, "w_self_qkv->_is_transpose == w_full2->_is_transpose"}};
    for (const auto& [w, text] : kSame)
      KESTO_CHECK_AS(_inputs[kWSelfQkv]->_is_transpose == _inputs[w]->_is_transpose, text, false);
    const Tensor* w_self_qkv = _inputs[kWSelfQkv];
    KESTO_CHECK(w_self_qkv->raw_width() % 3 == 0, false);
    const int32_t self_units = w_self_qkv->raw_width() / 3;
    KESTO_CHECK_AS(size(kBSelfQkv) == 3 * self_units, "bias_self_qkv.size() == 3 * self_units", false);
    KESTO_CHECK_AS(_inputs[kWSelfLinear]->raw_width() == self_units,
                   "w_self_linear->raw_width() == self_units", false);
    KESTO_CHECK_AS(_inputs[kWSelfLinear]->raw_width() == size(kBSelfLinear),
                   "w_self_linear->raw_width() == bias_self_linear.size()", false);
    KESTO_CHECK_AS(size(kScale1) == self_units, "scale1.size() == self_units", false);
    KESTO_CHECK_AS(size(kBias1) == self_units, "bias1.size() == self_units", false);
    KESTO_CHECK_AS(_inputs[kWVanQ]->raw_width() == size(kBVanQ), "w_van_q->raw_width() == bias_van_q.size()",
                   false);
    const int32_t van_units = size(kBVanQ);
    KESTO_CHECK_AS(_inputs[kWVanKv]->raw_width() == 2 * van_units, "w_van_kv->raw_width() == 2 * van_units",
                   false);
    KESTO_CHECK_AS(size(kBVanKv) == 2 * van_units, "bias_van_kv.size() == 2 * van_units", false);
    KESTO_CHECK_AS(_inputs[kWVanLinear]->raw_width() == van_units,
                   "w_van_linear->raw_width() == van_units", false);
    KESTO_CHECK_AS(size(kBVanLinear) == van_units, "bias_van_linear.size() == van_units", false);
    KESTO_CHECK_AS(size(kScale2) == van_units, "scale2.size() == van_units", false);
    KESTO_CHECK_AS(size(kBias2) == van_units, "bias2.size() == van_units", false);
    KESTO_CHECK_AS(_inputs[kWFull1]->raw_width() == size(kBFull1), "w_full1->raw_width() == bias_full1.size()",
                   false);
    KESTO_CHECK_AS(_inputs[kWFull2]->raw_width() == size(kBFull2), "w_full2->raw_width() == bias_full2.size()",
                   false);
    KESTO_CHECK_AS(size(kScale3) == size(kBias3), "scale3.size() == bias3.size()", false);
    KESTO_CHECK_AS(_inputs[kWFull2]->raw_width() == size(kScale3), "w_full2->raw_width() == scale3.size()",
                   false);
    // The residual sums add rows of one width, and the heads split both
    // attentions evenly: the products read every weight at these sizes.
    const int32_t S = self_units, C = van_units, F = size(kBFull1);
    KESTO_CHECK_AS(S == C && S > 0, "self_units == van_units", false);
    KESTO_CHECK_AS(S % _num_heads == 0, "self_units % _num_heads == 0", false);
    if (!check_weight(_inputs[kWSelfQkv], S, 3 * S, "w_self_qkv is [self_units, 3 * self_units]") ||
        !check_weight(_inputs[kWSelfLinear], S, S, "w_self_linear is [self_units, self_units]") ||
        !check_weight(_inputs[kWVanQ], S, C, "w_van_q is [self_units, van_units]") ||
        !check_weight(_inputs[kWVanKv], _inputs[kWVanKv]->raw_height(), 2 * C,
                      "w_van_kv is [E, 2 * van_units]") ||
        !check_weight(_inputs[kWVanLinear], C, C, "w_van_linear is [van_units, van_units]") ||
        !check_weight(_inputs[kWFull1], C, F, "w_full1 is [van_units, F]") ||
        !check_weight(_inputs[kWFull2], F, C, "w_full2 is [F, van_units]"))
      return false;
    if (!vectors_are_floats({kBSelfQkv, kBSelfLinear, kScale1, kBias1, kBVanQ, kBVanKv, kBVanLinear,
                             kScale2, kBias2, kBFull1, kBFull2, kScale3, kBias3}))
      return false;
    return add_caches(S, C);
  }

  bool optimizatize() override {
    return transpose({{kWSelfQkv, "transpose_tensor(w_self_qkv)"},
                      {kWSelfLinear, "transpose_tensor(w_self_linear)"},
                      {kWVanQ, "transpose_tensor(w_van_q)"},
                      {kWVanKv, "transpose_tensor(w_van_kv)"},
                      {kWVanLinear, "transpose_tensor(w_van_linear)"},
                      {kWFull1, "transpose_tensor(w_full1)"},
                      {kWFull2, "transpose_tensor(w_full2)"}});
  }

  bool resize() override {
    const int32_t S = size(kScale1), F = size(kBFull1);
    if (!check_call({kWSelfQkv, kWSelfLinear, kWVanQ, kWVanKv, kWVanLinear, kWFull1, kWFull2}, S, kWVanKv))
      return false;
    const int64_t R = _inputs[kX]->size(0), N = _inputs[kIds]->size(), L = _max_frames;
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(R), _inputs[kWFull2]->raw_width()})) return false;
    // mask, qkv, five rows of S, h, scores, kv.
    return grow_scratch(_graph, N + R * 3 * S + 5 * R * S + R * F + R * L + L * 2 * S);
  }

  bool run() override {
    const int32_t R = _inputs[kX]->size(0), S = size(kScale1), F = size(kBFull1);
    const int32_t T0 = _cur_frames, Z = _punc->_stream_frames;
    int32_t F0 = _punc->_encoder_frames;
    KESTO_CHECK_AS(int64_t{T0} + R <= _max_frames, "end_frame <= _max_frames", false);
    // Frames projected for an earlier utterance than the cache holds now
    // are projected again.
    if (F0 < 0 || F0 > Z) F0 = 0;
    auto* ws = static_cast<float*>(_graph->_workspace->ptr());
    auto* mask = reinterpret_cast<int32_t*>(ws);
    Carver c{ws + _inputs[kIds]->size()};
    const int32_t first = first_mask(mask);
    const Mat qkv = c.take(R, 3 * S), att = c.take(R, S), y1 = c.take(R, S), q = c.take(R, S);
    const Mat att2 = c.take(R, S), y2 = c.take(R, S), h = c.take(R, F);
    float* scores = c.take(R, _max_frames).data();
    float* kv = c.p;
    const CMat x = _inputs[kX]->view<const float>();
    if (!linear(x, kWSelfQkv, kBSelfQkv, qkv)) return false;
    self_attend(qkv, T0, scores, att);
    if (!linear(CMat(att), kWSelfLinear, kBSelfLinear, y1)) return false;
    residual_norm(y1, x, kScale1, kBias1);
    if (!linear(CMat(y1), kWVanQ, kBVanQ, q)) return false;
    if (!project_frames(F0, Z, kWVanKv, kBVanKv, kv)) return false;
    cross_attend(q, Z, first, scores, att2);
    if (!linear(CMat(att2), kWVanLinear, kBVanLinear, y2)) return false;
    residual_norm(y2, CMat(y1), kScale2, kBias2);
    if (!linear(CMat(y2), kWFull1, kBFull1, h)) return false;
    if (_use_gelu == 1)
      kesto_gelu(CMat(h), h);
    else
      kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(h), h);
    const Mat y = _outputs[0]->view<float>();
    if (!linear(CMat(h), kWFull2, kBFull2, y)) return false;
    residual_norm(y, CMat(y2), kScale3, kBias3);
    return true;
  }

 private:
  int32_t _use_gelu = 0;
};

// The one-token form: self-attention, a feed-forward block, attention to
// every cached frame the token may see (all projected again each call), a
// second feed-forward block, then the configured activation.
class PuncTransformerDecoderV2Op : public PuncDecoderBase {
  enum Input : int32_t {
    kWSelfQkv = 3, kBSelfQkv, kWSelfLinear, kBSelfLinear, kScale1, kBias1, kWFull1, kBFull1, kWFull2,
    kBFull2, kScale2, kBias2, kWVanQ, kBVanQ, kWVanKv, kBVanKv, kWVanLinear, kBVanLinear, kScale3,
    kBias3, kWFull3, kBFull3, kWFull4, kBFull4, kScale4, kBias4,
  };
  static constexpr int32_t kWeights[] = {kWSelfQkv, kWSelfLinear, kWFull1, kWFull2, kWVanQ,
                                         kWVanKv,   kWVanLinear,  kWFull3, kWFull4};

 public:
  bool inner_init() override {
    KESTO_CHECK_AS(_inputs.size() == 29u, "_inputs.size() == 29", false);
    if (!init_common()) return false;
    KESTO_CHECK(_num_heads > 0, false);
    KESTO_CHECK_AS(std::fabs(_scale) > 1e-6, "fabs(_scale) > 1e-6", false);
    for (int32_t w : kWeights) KESTO_CHECK_AS(_inputs[w]->ndim() == 2, "weights are 2-D", false);
    KESTO_CHECK_AS(_inputs[kWSelfQkv]->raw_width() % 3 == 0, "w_self_qkv->raw_width() % 3 == 0", false);
    _hidden_units = _inputs[kWSelfQkv]->raw_width() / 3;
    const auto width = [this](int32_t i) { return _inputs[i]->raw_width(); };
    KESTO_CHECK_AS(width(kWSelfQkv) == size(kBSelfQkv), "w_self_qkv->raw_width() == bias_self_qkv.size()", false);
    KESTO_CHECK_AS(width(kWSelfLinear) == _hidden_units, "w_self_linear->raw_width() == _hidden_units", false);
    KESTO_CHECK_AS(width(kWSelfLinear) == size(kBSelfLinear),
                   "w_self_linear->raw_width() == bias_self_linear.size()", false);
    KESTO_CHECK_AS(size(kScale1) == size(kBSelfLinear), "scale1.size() == bias_self_linear.size()", false);
    KESTO_CHECK_AS(size(kBias1) == size(kBSelfLinear), "bias1.size() == bias_self_linear.size()", false);
    KESTO_CHECK_AS(width(kWFull1) == size(kBFull1), "w_full1->raw_width() == bias_full1.size()", false);
    KESTO_CHECK_AS(width(kWFull2) == size(kBFull2), "w_full2->raw_width() == bias_full2.size()", false);
    KESTO_CHECK_AS(size(kScale2) == size(kBFull2), "scale2.size() == bias_full2.size()", false);
    KESTO_CHECK_AS(size(kBias2) == size(kBFull2), "bias2.size() == bias_full2.size()", false);
    KESTO_CHECK_AS(width(kWVanQ) == _hidden_units, "w_van_q->raw_width() == _hidden_units", false);
    KESTO_CHECK_AS(width(kWVanQ) == size(kBVanQ), "w_van_q->raw_width() == bias_van_q.size()", false);
    KESTO_CHECK_AS(width(kWVanKv) == 2 * _hidden_units, "w_van_kv->raw_width() == 2 * _hidden_units", false);
    KESTO_CHECK_AS(size(kBVanKv) == 2 * _hidden_units, "bias_van_kv.size() == 2 * _hidden_units", false);
    KESTO_CHECK_AS(width(kWVanLinear) == size(kBVanLinear),
                   "w_van_linear->raw_width() == bias_van_linear.size()", false);
    KESTO_CHECK_AS(width(kWFull3) == size(kBFull3), "w_full3->raw_width() == bias_full3.size()", false);
    KESTO_CHECK_AS(width(kWFull4) == size(kBFull4), "w_full4->raw_width() == bias_full4.size()", false);
    KESTO_CHECK_AS(size(kScale4) == size(kBFull4), "scale4.size() == bias_full4.size()", false);
    KESTO_CHECK_AS(size(kBias4) == size(kBFull4), "bias4.size() == bias_full4.size()", false);
    // Every residual adds rows of H values, the third norm too, and the
    // heads split H evenly: the products read every weight at these sizes.
    const int32_t H = _hidden_units, F1 = size(kBFull1), F3 = size(kBFull3);
    KESTO_CHECK_AS(H > 0 && H % _num_heads == 0, "_hidden_units % _num_heads == 0", false);
    KESTO_CHECK_AS(size(kScale3) == H && size(kBias3) == H, "scale3 and bias3 hold _hidden_units", false);
    if (!check_weight(_inputs[kWSelfQkv], H, 3 * H, "w_self_qkv is [H, 3H]") ||
        !check_weight(_inputs[kWSelfLinear], H, H, "w_self_linear is [H, H]") ||
        !check_weight(_inputs[kWFull1], H, F1, "w_full1 is [H, F1]") ||
        !check_weight(_inputs[kWFull2], F1, H, "w_full2 is [F1, H]") ||
        !check_weight(_inputs[kWVanQ], H, H, "w_van_q is [H, H]") ||
        !check_weight(_inputs[kWVanKv], _inputs[kWVanKv]->raw_height(), 2 * H, "w_van_kv is [E, 2H]") ||
        !check_weight(_inputs[kWVanLinear], H, H, "w_van_linear is [H, H]") ||
        !check_weight(_inputs[kWFull3], H, F3, "w_full3 is [H, F3]") ||
        !check_weight(_inputs[kWFull4], F3, H, "w_full4 is [F3, H]"))
      return false;
    if (!vectors_are_floats({kBSelfQkv, kBSelfLinear, kScale1, kBias1, kBFull1, kBFull2, kScale2, kBias2,
                             kBVanQ, kBVanKv, kBVanLinear, kScale3, kBias3, kBFull3, kBFull4, kScale4,
                             kBias4}))
      return false;
    return add_caches(H, H);
  }

  bool optimizatize() override {
    return transpose({{kWSelfQkv, "transpose_tensor(w_self_qkv)"},
                      {kWSelfLinear, "transpose_tensor(w_self_linear)"},
                      {kWFull1, "transpose_tensor(w_full1)"},
                      {kWFull2, "transpose_tensor(w_full2)"},
                      {kWVanQ, "transpose_tensor(w_van_q)"},
                      {kWVanKv, "transpose_tensor(w_van_kv)"},
                      {kWVanLinear, "transpose_tensor(w_van_linear)"},
                      {kWFull3, "transpose_tensor(w_full3)"},
                      {kWFull4, "transpose_tensor(w_full4)"}});
  }

  bool resize() override {
    const int32_t H = _hidden_units;
    if (!check_call({kWSelfQkv, kWSelfLinear, kWFull1, kWFull2, kWVanQ, kWVanKv, kWVanLinear, kWFull3,
                     kWFull4},
                    H, kWVanKv))
      return false;
    const int64_t R = _inputs[kX]->size(0), N = _inputs[kIds]->size(), L = _max_frames;
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(R), _inputs[kWFull4]->raw_width()})) return false;
    const int64_t F = std::max(size(kBFull1), size(kBFull3));
    // mask, qkv, six rows of H, the wider inner row, scores, kv.
    return grow_scratch(_graph, N + 3 * H + 6 * H + F + L + L * 2 * H);
  }

  bool run() override {
    const int32_t H = _hidden_units, T0 = _cur_frames, Z = _punc->_stream_frames;
    KESTO_CHECK_AS(_inputs[kIds]->size() == 1 && _inputs[kX]->size(0) == 1, "input_height == 1", false);
    KESTO_CHECK_AS(T0 < _max_frames, "end_frame <= _max_frames", false);
    auto* ws = static_cast<float*>(_graph->_workspace->ptr());
    auto* mask = reinterpret_cast<int32_t*>(ws);
    Carver c{ws + 1};
    const int32_t first = first_mask(mask);
    const Mat qkv = c.take(1, 3 * H), att = c.take(1, H), y1 = c.take(1, H), y2 = c.take(1, H);
    const Mat q = c.take(1, H), att2 = c.take(1, H), y3 = c.take(1, H);
    float* inner = c.take(1, std::max(size(kBFull1), size(kBFull3))).data();
    float* scores = c.take(1, _max_frames).data();
    float* kv = c.p;
    const CMat x = _inputs[kX]->view<const float>();
    if (!linear(x, kWSelfQkv, kBSelfQkv, qkv)) return false;
    self_attend(qkv, T0, scores, att);
    if (!linear(CMat(att), kWSelfLinear, kBSelfLinear, y1)) return false;
    residual_norm(y1, x, kScale1, kBias1);
    const Mat f1 = make_matrix(inner, 1, size(kBFull1));
    if (!linear(CMat(y1), kWFull1, kBFull1, f1)) return false;
    kesto_gelu_accurate(CMat(f1), f1);
    if (!linear(CMat(f1), kWFull2, kBFull2, y2)) return false;
    residual_norm(y2, CMat(y1), kScale2, kBias2);
    if (!linear(CMat(y2), kWVanQ, kBVanQ, q)) return false;
    if (!project_frames(0, Z, kWVanKv, kBVanKv, kv)) return false;
    cross_attend(q, Z, first, scores, att2);
    if (!linear(CMat(att2), kWVanLinear, kBVanLinear, y3)) return false;
    residual_norm(y3, CMat(y2), kScale3, kBias3);
    const Mat f3 = make_matrix(inner, 1, size(kBFull3));
    if (!linear(CMat(y3), kWFull3, kBFull3, f3)) return false;
    kesto_gelu(CMat(f3), f3);
    const Mat y = _outputs[0]->view<float>();
    if (!linear(CMat(f3), kWFull4, kBFull4, y)) return false;
    residual_norm(y, CMat(y3), kScale4, kBias4);
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  int32_t _hidden_units = 0;
};

}  // namespace

Operator* create_punc_transformer_decoder_op(const OperatorConfig&) { return new PuncTransformerDecoderOp; }
Operator* create_punc_transformer_decoder_v2_op(const OperatorConfig&) {
  return new PuncTransformerDecoderV2Op;
}

}  // namespace zur_eredi::mobile
