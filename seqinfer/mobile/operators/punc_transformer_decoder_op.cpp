/*
 * Runs one post-norm decoder layer over a block of R tokens, and computes the mask that tells how
 * many encoder frames a token may see. inner_init fixes the widths and creates the caches,
 * optimizatize re-lays the weights, resize sizes the output and the scratch, and run needs all
 * three done. In run a block passes through self-attention, cross-attention and a feed-forward
 * step, each closed by residual_norm. Keys and values of earlier tokens and frames stay in the
 * state caches, so the stream counters decide which cache rows a call fills.
 */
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
#include "seqinfer/mobile/operators/punc_decoder_base.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

// punc_count is advanced in place, once per punctuation id, and the advance already applies to
// that id's own entry. A punctuation token therefore sees no more frames than the token before it.
// With cur_frames = 5, time_delay = 2, a count of 1 and two ids of which the second is
// punctuation, the mask is 5 + 0 + 2 - 1 = 6, then 5 + 1 + 2 - 2 = 6. first_mask passes a copy of
// the graph's count, so calling it leaves the graph unchanged.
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

using punc::Carver;
using punc::PuncDecoderBase;

// The decoder layer over a block of new tokens: causal self-attention over
// the stream, attention to the encoder frames the block's first token may
// see (each later token one more), one feed-forward block. Each encoder
// frame is projected once per stream.
class PuncTransformerDecoderOp : public PuncDecoderBase {
  // The values are positions in _inputs and continue after the ids and the decoder input named in
  // the base class. The last one is 22, which is why inner_init demands 23 inputs; inserting an
  // entry shifts those after it.
  enum Input : int32_t {
    kWSelfQkv = 3,
    kBSelfQkv,
    kWSelfLinear,
    kBSelfLinear,
    kScale1,
    kBias1,
    kWVanQ,
    kBVanQ,
    kWVanKv,
    kBVanKv,
    kWVanLinear,
    kBVanLinear,
    kScale2,
    kBias2,
    kWFull1,
    kBFull1,
    kWFull2,
    kBFull2,
    kScale3,
    kBias3,
  };

 public:
  bool inner_init() override {
    KESTO_CHECK_AS(_inputs.size() == 23u, "input_num == 23", false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    read_common();
    KESTO_CHECK(_num_heads > 0, false);
    // residual_norm multiplies each sublayer's result by _scale, so a factor near 0 would leave
    // little but the residual.
    KESTO_CHECK_AS(std::fabs(_scale) > 1e-6, "fabs(_scale) > 1e-6", false);
    _use_gelu = _attributes->get_single_attribute<int32_t>("use_gelu", 0);
    KESTO_CHECK(_use_gelu == 1 || _use_gelu == 0, false);
    static constexpr std::pair<int32_t, const char*> kSame[] = {
        {kWSelfLinear, "w_self_qkv->_is_transpose == w_self_linear->_is_transpose"},
        {kWVanQ, "w_self_qkv->_is_transpose == w_van_q->_is_transpose"},
        {kWVanKv, "w_self_qkv->_is_transpose == w_van_kv->_is_transpose"},
        {kWVanLinear, "w_self_qkv->_is_transpose == w_van_linear->_is_transpose"},
        {kWFull1, "w_self_qkv->_is_transpose == w_full1->_is_transpose"},
        {kWFull2, "w_self_qkv->_is_transpose == w_full2->_is_transpose"}};
    // The weights must arrive in one common layout, because optimizatize and the products treat
    // them alike.
    for (const auto& [w, text] : kSame)
      KESTO_CHECK_AS(_inputs[kWSelfQkv]->_is_transpose == _inputs[w]->_is_transpose, text, false);
    const Tensor* w_self_qkv = _inputs[kWSelfQkv];
    // One product yields queries, keys and values side by side. A width of 768 gives self_units =
    // 256, with queries in columns 0 to 255, keys in 256 to 511 and values in 512 to 767.
    KESTO_CHECK(w_self_qkv->raw_width() % 3 == 0, false);
    const int32_t self_units = w_self_qkv->raw_width() / 3;
    KESTO_CHECK_AS(size(kBSelfQkv) == 3 * self_units, "bias_self_qkv.size() == 3 * self_units",
                   false);
    KESTO_CHECK_AS(_inputs[kWSelfLinear]->raw_width() == self_units,
                   "w_self_linear->raw_width() == self_units", false);
    KESTO_CHECK_AS(_inputs[kWSelfLinear]->raw_width() == size(kBSelfLinear),
                   "w_self_linear->raw_width() == bias_self_linear.size()", false);
    KESTO_CHECK_AS(size(kScale1) == self_units, "scale1.size() == self_units", false);
    KESTO_CHECK_AS(size(kBias1) == self_units, "bias1.size() == self_units", false);
    KESTO_CHECK_AS(_inputs[kWVanQ]->raw_width() == size(kBVanQ),
                   "w_van_q->raw_width() == bias_van_q.size()", false);
    const int32_t van_units = size(kBVanQ);
    KESTO_CHECK_AS(_inputs[kWVanKv]->raw_width() == 2 * van_units,
                   "w_van_kv->raw_width() == 2 * van_units", false);
    KESTO_CHECK_AS(size(kBVanKv) == 2 * van_units, "bias_van_kv.size() == 2 * van_units", false);
    KESTO_CHECK_AS(_inputs[kWVanLinear]->raw_width() == van_units,
                   "w_van_linear->raw_width() == van_units", false);
    KESTO_CHECK_AS(size(kBVanLinear) == van_units, "bias_van_linear.size() == van_units", false);
    KESTO_CHECK_AS(size(kScale2) == van_units, "scale2.size() == van_units", false);
    KESTO_CHECK_AS(size(kBias2) == van_units, "bias2.size() == van_units", false);
    KESTO_CHECK_AS(_inputs[kWFull1]->raw_width() == size(kBFull1),
                   "w_full1->raw_width() == bias_full1.size()", false);
    KESTO_CHECK_AS(_inputs[kWFull2]->raw_width() == size(kBFull2),
                   "w_full2->raw_width() == bias_full2.size()", false);
    KESTO_CHECK_AS(size(kScale3) == size(kBias3), "scale3.size() == bias3.size()", false);
    KESTO_CHECK_AS(_inputs[kWFull2]->raw_width() == size(kScale3),
                   "w_full2->raw_width() == scale3.size()", false);
    if (!check_graph_and_output()) return false;
    for (int32_t w : {kWSelfQkv, kWSelfLinear, kWVanQ, kWVanKv, kWVanLinear, kWFull1, kWFull2})
      KESTO_CHECK_AS(relaid_view_holds(_inputs[w]), "weights' views hold their sizes", false);
    // The residual sums add rows of one width: the products read every
    // weight at these sizes.
    const int32_t S = self_units, C = van_units, F = size(kBFull1);
    // run adds y1, which is S wide, to y2, which is C wide, so the two attentions must agree on
    // their width.
    KESTO_CHECK_AS(S == C && S > 0, "self_units == van_units", false);
    // The height of w_van_kv is compared with itself here, so any encoder width passes. check_call
    // compares it with the encoder cache in resize, when that cache must exist.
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
    // The caches come last because their length is _max_frames, which check_graph_and_output has
    // just taken from the graph. The order in which add_caches adds them fixes the indices 0 to 3
    // of _states that the attention helpers use.
    return add_caches(S, C);
  }

  // check_call in resize refuses a weight whose _is_transpose flag is unset, so weights that
  // arrive without it have to pass through here first.
  bool optimizatize() override {
    return transpose({{kWSelfQkv, "transpose_tensor(w_self_qkv)"},
                      {kWSelfLinear, "transpose_tensor(w_self_linear)"},
                      {kWVanQ, "transpose_tensor(w_van_q)"},
                      {kWVanKv, "transpose_tensor(w_van_kv)"},
                      {kWVanLinear, "transpose_tensor(w_van_linear)"},
                      {kWFull1, "transpose_tensor(w_full1)"},
                      {kWFull2, "transpose_tensor(w_full2)"}});
  }

  // The scratch sum has to cover what run carves, so a new buffer there needs a term here. The
  // last term allows for _max_frames projected frames, the case where run starts again from frame
  // 0. With N = R = 4, S = 256, F = 1024 and L = 512 the sum is 4 + 3072 + 5120 + 4096 + 2048 +
  // 262144 = 276484.
  bool resize() override {
    const int32_t S = size(kScale1), F = size(kBFull1);
    if (!check_call({kWSelfQkv, kWSelfLinear, kWVanQ, kWVanKv, kWVanLinear, kWFull1, kWFull2}, S,
                    kWVanKv))
      return false;
    // The factors are 64-bit so that their products do not overflow int32_t.
    const int64_t R = _inputs[kX]->size(0), N = _inputs[kIds]->size(), L = _max_frames;
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(R), _inputs[kWFull2]->raw_width()}))
      return false;
    // mask, qkv, five rows of S, h, scores, kv.
    return grow_scratch(_graph, N + R * 3 * S + 5 * R * S + R * F + R * L + L * 2 * S);
  }

  // The stream counters are read here and never advanced. x, y1 and y2 must stay intact until the
  // following residual_norm has added them, which is why each sublayer writes to its own buffer.
  bool run() override {
    const int32_t R = _inputs[kX]->size(0), S = size(kScale1), F = size(kBFull1);
    const int32_t T0 = _cur_frames, Z = _punc->_stream_frames;
    int32_t F0 = _punc->_encoder_frames;
    // self_attend writes cache rows T0 to T0 + R - 1, so the block has to end within the cache.
    KESTO_CHECK_AS(int64_t{T0} + R <= _max_frames, "end_frame <= _max_frames", false);
    // Frames projected for an earlier utterance than the cache holds now
    // are projected again.
    if (F0 < 0 || F0 > Z) F0 = 0;
    auto* ws = static_cast<float*>(_graph->_workspace->ptr());
    auto* mask = reinterpret_cast<int32_t*>(ws);
    // The mask fills the first N slots of the workspace, one per token id, so the float buffers
    // begin behind it.
    Carver c{ws + _inputs[kIds]->size()};
    const int32_t first = first_mask(mask);
    const Mat qkv = c.take(R, 3 * S), att = c.take(R, S), y1 = c.take(R, S), q = c.take(R, S);
    const Mat att2 = c.take(R, S), y2 = c.take(R, S), h = c.take(R, F);
    // Both attentions use this buffer in turn. They need T0 + R and Z columns, and neither exceeds
    // _max_frames.
    float* scores = c.take(R, _max_frames).data();
    float* kv = c.p;
    const CMat x = _inputs[kX]->view<const float>();
    if (!linear(x, kWSelfQkv, kBSelfQkv, qkv)) return false;
    self_attend(qkv, T0, scores, att);
    if (!linear(CMat(att), kWSelfLinear, kBSelfLinear, y1)) return false;
    residual_norm(y1, x, kScale1, kBias1);
    if (!linear(CMat(y1), kWVanQ, kBVanQ, q)) return false;
    // The new frames must be in the cross caches before cross_attend, which reads frames 0 to Z -
    // 1 from there.
    if (!project_frames(F0, Z, kWVanKv, kBVanKv, kv)) return false;
    // With first = 3 and two tokens, row 0 sees frames 0 to 2 and row 1 sees frames 0 to 3.
    cross_attend(q, Z, first, scores, att2);
    if (!linear(CMat(att2), kWVanLinear, kBVanLinear, y2)) return false;
    residual_norm(y2, CMat(y1), kScale2, kBias2);
    if (!linear(CMat(y2), kWFull1, kBFull1, h)) return false;
    // use_gelu defaults to 0, so a model without the attribute gets the sigmoid.
    if (_use_gelu == 1)
      kesto_gelu(CMat(h), h);
    else
      kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(h), h);
    // The last product goes straight into the output tensor and is normalised there, so it needs
    // no scratch row.
    const Mat y = _outputs[0]->view<float>();
    if (!linear(CMat(h), kWFull2, kBFull2, y)) return false;
    residual_norm(y, CMat(y2), kScale3, kBias3);
    return true;
  }

 private:
  int32_t _use_gelu = 0;
};

}  // namespace

Operator* create_punc_transformer_decoder_op(const OperatorConfig&) {
  return new PuncTransformerDecoderOp;
}

}  // namespace zur_eredi::mobile
