/*
 * Runs a decoder layer for exactly one token per call, with a feed-forward block after each of its
 * two attentions. The set-up order is inner_init, optimizatize, resize, run, and _hidden_units
 * links them as the width of each residual row. Self-attention keys and values build up in the
 * state caches from call to call, while the cross-attention caches are filled again from frame 0
 * every time. Four residual_norm steps close the sublayers, and the configured activation is
 * applied to the finished output.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/punc_decoder_base.h"

namespace zur_eredi::mobile {
namespace {

using punc::Carver;
using punc::PuncDecoderBase;

// The one-token form: self-attention, a feed-forward block, attention to
// every cached frame the token may see (all projected again each call), a
// second feed-forward block, then the configured activation.
class PuncTransformerDecoderV2Op : public PuncDecoderBase {
  // The order follows the data flow, with the first feed-forward pair ahead of the
  // cross-attention. The last value is 28, matching the 29 inputs that inner_init demands.
  enum Input : int32_t {
    kWSelfQkv = 3,
    kBSelfQkv,
    kWSelfLinear,
    kBSelfLinear,
    kScale1,
    kBias1,
    kWFull1,
    kBFull1,
    kWFull2,
    kBFull2,
    kScale2,
    kBias2,
    kWVanQ,
    kBVanQ,
    kWVanKv,
    kBVanKv,
    kWVanLinear,
    kBVanLinear,
    kScale3,
    kBias3,
    kWFull3,
    kBFull3,
    kWFull4,
    kBFull4,
    kScale4,
    kBias4,
  };
  // inner_init loops over this list for the view check only. A new weight also needs its own entry
  // in the check_weight chain, in optimizatize and in the check_call list of resize.
  static constexpr int32_t kWeights[] = {kWSelfQkv, kWSelfLinear, kWFull1, kWFull2, kWVanQ,
                                         kWVanKv,   kWVanLinear,  kWFull3, kWFull4};

 public:
  // _activation is not restricted here, because run passes it on to kesto_activation_fwd. The
  // early checks tie each weight to its own bias and gain vectors, and the check_weight chain then
  // ties those widths to one another.
  bool inner_init() override {
    KESTO_CHECK_AS(_inputs.size() == 29u, "_inputs.size() == 29", false);
    read_common();
    KESTO_CHECK(_num_heads > 0, false);
    KESTO_CHECK_AS(std::fabs(_scale) > 1e-6, "fabs(_scale) > 1e-6", false);
    KESTO_CHECK_AS(_inputs[kWSelfQkv]->raw_width() % 3 == 0, "w_self_qkv->raw_width() % 3 == 0",
                   false);
    // The qkv weight sets the width for the whole layer: 768 columns give 256 hidden units. resize
    // and run rely on this value, so it must be stored before either is called.
    _hidden_units = _inputs[kWSelfQkv]->raw_width() / 3;
    const auto width = [this](int32_t i) { return _inputs[i]->raw_width(); };
    KESTO_CHECK_AS(width(kWSelfQkv) == size(kBSelfQkv),
                   "w_self_qkv->raw_width() == bias_self_qkv.size()", false);
    KESTO_CHECK_AS(width(kWSelfLinear) == _hidden_units,
                   "w_self_linear->raw_width() == _hidden_units", false);
    KESTO_CHECK_AS(width(kWSelfLinear) == size(kBSelfLinear),
                   "w_self_linear->raw_width() == bias_self_linear.size()", false);
    KESTO_CHECK_AS(size(kScale1) == size(kBSelfLinear), "scale1.size() == bias_self_linear.size()",
                   false);
    KESTO_CHECK_AS(size(kBias1) == size(kBSelfLinear), "bias1.size() == bias_self_linear.size()",
                   false);
    KESTO_CHECK_AS(width(kWFull1) == size(kBFull1), "w_full1->raw_width() == bias_full1.size()",
                   false);
    // This compares the second product only with its own bias. That its width is also H follows
    // from check_weight further down, which asks for [F1, H].
    KESTO_CHECK_AS(width(kWFull2) == size(kBFull2), "w_full2->raw_width() == bias_full2.size()",
                   false);
    KESTO_CHECK_AS(size(kScale2) == size(kBFull2), "scale2.size() == bias_full2.size()", false);
    KESTO_CHECK_AS(size(kBias2) == size(kBFull2), "bias2.size() == bias_full2.size()", false);
    KESTO_CHECK_AS(width(kWVanQ) == _hidden_units, "w_van_q->raw_width() == _hidden_units", false);
    KESTO_CHECK_AS(width(kWVanQ) == size(kBVanQ), "w_van_q->raw_width() == bias_van_q.size()",
                   false);
    KESTO_CHECK_AS(width(kWVanKv) == 2 * _hidden_units,
                   "w_van_kv->raw_width() == 2 * _hidden_units", false);
    KESTO_CHECK_AS(size(kBVanKv) == 2 * _hidden_units, "bias_van_kv.size() == 2 * _hidden_units",
                   false);
    KESTO_CHECK_AS(width(kWVanLinear) == size(kBVanLinear),
                   "w_van_linear->raw_width() == bias_van_linear.size()", false);
    KESTO_CHECK_AS(width(kWFull3) == size(kBFull3), "w_full3->raw_width() == bias_full3.size()",
                   false);
    KESTO_CHECK_AS(width(kWFull4) == size(kBFull4), "w_full4->raw_width() == bias_full4.size()",
                   false);
    KESTO_CHECK_AS(size(kScale4) == size(kBFull4), "scale4.size() == bias_full4.size()", false);
    KESTO_CHECK_AS(size(kBias4) == size(kBFull4), "bias4.size() == bias_full4.size()", false);
    if (!check_graph_and_output()) return false;
    for (int32_t w : kWeights)
      KESTO_CHECK_AS(relaid_view_holds(_inputs[w]), "weights' views hold their sizes", false);
    // Every residual adds rows of H values: the products read every weight
    // at these sizes, the third norm H gains and offsets.
    const int32_t H = _hidden_units, F1 = size(kBFull1), F3 = size(kBFull3);
    KESTO_CHECK_AS(H > 0, "_hidden_units > 0", false);
    // residual_norm reads as many gains and offsets as the row has columns, here H, so longer
    // vectors are accepted and their surplus is never read.
    KESTO_CHECK_AS(size(kScale3) >= H && size(kBias3) >= H,
                   "scale3 and bias3 hold _hidden_units values", false);
    // The inner widths F1 and F3 come from the bias sizes and may differ. The height of w_van_kv
    // is left open here, and check_call later matches it with the width of the encoder cache.
    if (!check_weight(_inputs[kWSelfQkv], H, 3 * H, "w_self_qkv is [H, 3H]") ||
        !check_weight(_inputs[kWSelfLinear], H, H, "w_self_linear is [H, H]") ||
        !check_weight(_inputs[kWFull1], H, F1, "w_full1 is [H, F1]") ||
        !check_weight(_inputs[kWFull2], F1, H, "w_full2 is [F1, H]") ||
        !check_weight(_inputs[kWVanQ], H, H, "w_van_q is [H, H]") ||
        !check_weight(_inputs[kWVanKv], _inputs[kWVanKv]->raw_height(), 2 * H,
                      "w_van_kv is [E, 2H]") ||
        !check_weight(_inputs[kWVanLinear], H, H, "w_van_linear is [H, H]") ||
        !check_weight(_inputs[kWFull3], H, F3, "w_full3 is [H, F3]") ||
        !check_weight(_inputs[kWFull4], F3, H, "w_full4 is [F3, H]"))
      return false;
    if (!vectors_are_floats({kBSelfQkv, kBSelfLinear, kScale1, kBias1, kBFull1, kBFull2, kScale2,
                             kBias2, kBVanQ, kBVanKv, kBVanLinear, kScale3, kBias3, kBFull3,
                             kBFull4, kScale4, kBias4}))
      return false;
    // Both attentions have width H, so the self and the cross caches get the same shapes.
    // _max_frames must already be read from the graph at this point.
    return add_caches(H, H);
  }

  // The products in run go through linear, which passes the weights as transposed, and resize
  // checks the flag before any of them is used.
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

  // The output gets R rows, but the scratch holds the working rows of a single token, since run
  // refuses any other R. With N = 1, H = 256, F = 1024 and L = 512 the sum is 1 + 768 + 1536 +
  // 1024 + 512 + 262144 = 265985.
  bool resize() override {
    const int32_t H = _hidden_units;
    if (!check_call({kWSelfQkv, kWSelfLinear, kWFull1, kWFull2, kWVanQ, kWVanKv, kWVanLinear,
                     kWFull3, kWFull4},
                    H, kWVanKv))
      return false;
    const int64_t R = _inputs[kX]->size(0), N = _inputs[kIds]->size(), L = _max_frames;
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(R), _inputs[kWFull4]->raw_width()}))
      return false;
    // The two feed-forward blocks share one inner row, so the wider counts: F1 = 1024 and F3 =
    // 2048 reserve 2048.
    const int64_t F = std::max(size(kBFull1), size(kBFull3));
    // mask, qkv, six rows of H, the wider inner row, scores, kv.
    return grow_scratch(_graph, N + 3 * H + 6 * H + F + L + L * 2 * H);
  }

  bool run() override {
    const int32_t H = _hidden_units, T0 = _cur_frames, Z = _punc->_stream_frames;
    // The token count is checked before anything is carved, because the buffers below assume one
    // row and one mask entry.
    KESTO_CHECK_AS(_inputs[kIds]->size() == 1 && _inputs[kX]->size(0) == 1, "input_height == 1",
                   false);
    // A single token ends at T0 + 1, so T0 = 511 is the last position that fits a cache of 512.
    KESTO_CHECK_AS(T0 < _max_frames, "end_frame <= _max_frames", false);
    auto* ws = static_cast<float*>(_graph->_workspace->ptr());
    auto* mask = reinterpret_cast<int32_t*>(ws);
    // One slot is skipped for the single mask entry that first_mask writes.
    Carver c{ws + 1};
    const int32_t first = first_mask(mask);
    const Mat qkv = c.take(1, 3 * H), att = c.take(1, H), y1 = c.take(1, H), y2 = c.take(1, H);
    const Mat q = c.take(1, H), att2 = c.take(1, H), y3 = c.take(1, H);
    float* inner = c.take(1, std::max(size(kBFull1), size(kBFull3))).data();
    float* scores = c.take(1, _max_frames).data();
    // The projected frames take the rest of the workspace, up to 2 * H values for each of Z
    // frames, and check_call has held Z to at most _max_frames.
    float* kv = c.p;
    const CMat x = _inputs[kX]->view<const float>();
    if (!linear(x, kWSelfQkv, kBSelfQkv, qkv)) return false;
    // This stores the token's keys and values at position T0 before attending, so the token sees
    // itself as well as the earlier ones.
    self_attend(qkv, T0, scores, att);
    if (!linear(CMat(att), kWSelfLinear, kBSelfLinear, y1)) return false;
    residual_norm(y1, x, kScale1, kBias1);
    const Mat f1 = make_matrix(inner, 1, size(kBFull1));
    if (!linear(CMat(y1), kWFull1, kBFull1, f1)) return false;
    // The first block uses kesto_gelu_accurate and the second kesto_gelu, so a helper shared by
    // both would have to keep that choice.
    kesto_gelu_accurate(CMat(f1), f1);
    if (!linear(CMat(f1), kWFull2, kBFull2, y2)) return false;
    residual_norm(y2, CMat(y1), kScale2, kBias2);
    if (!linear(CMat(y2), kWVanQ, kBVanQ, q)) return false;
    // Starting at 0 makes the cross caches independent of the graph's count of frames already
    // projected, at the price of projecting Z rows for every token.
    if (!project_frames(0, Z, kWVanKv, kBVanKv, kv)) return false;
    cross_attend(q, Z, first, scores, att2);
    if (!linear(CMat(att2), kWVanLinear, kBVanLinear, y3)) return false;
    residual_norm(y3, CMat(y2), kScale3, kBias3);
    // This lies over f1, whose values are no longer needed once y2 has been computed.
    const Mat f3 = make_matrix(inner, 1, size(kBFull3));
    if (!linear(CMat(y3), kWFull3, kBFull3, f3)) return false;
    kesto_gelu(CMat(f3), f3);
    const Mat y = _outputs[0]->view<float>();
    if (!linear(CMat(f3), kWFull4, kBFull4, y)) return false;
    residual_norm(y, CMat(y3), kScale4, kBias4);
    // The activation works in place on the normalised row, so it has to follow the last
    // residual_norm.
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  // Stays 0 until inner_init derives it, and inner_init fails if the derived width is not
  // positive.
  int32_t _hidden_units = 0;
};

}  // namespace

Operator* create_punc_transformer_decoder_v2_op(const OperatorConfig&) {
  return new PuncTransformerDecoderV2Op;
}

}  // namespace zur_eredi::mobile
