/*
 * Decodes a whole sequence greedily in a single run, projecting the encoder frames once and then
 * feeding each chosen token back as the next input. Weights must be re-laid by optimizatize before
 * resize accepts them, and resize reserves the output rows and the scratch that run carves up
 * without further checks. The token history links the two: resize resets it to the start token and
 * run appends to it, so each run needs a resize before it. At the end the output is cut to the
 * steps really taken.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/transformer_decoder_v2_blocks.h"

namespace zur_eredi::mobile {
namespace {

using namespace decoder_v2;

constexpr int32_t kExtraSteps = 50;
// The smallest positive normal float: a distribution value must pass it.
constexpr float kLeast = 1.1754944e-38f;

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
    // The cross projection reads a frame's values against the first rows of
    // _w_van_kv: only a frame wider than its H rows would read past it.
    KESTO_CHECK_AS(
        enc->data_type() == KestoDataType::FLOAT32 && enc->ndim() >= 1 && enc->view_cols() <= H,
        "encoder output width <= hidden_units", false);
    // Rows, with the extra steps, are counted in int32.
    KESTO_CHECK(enc->view_rows() <= INT32_MAX - kExtraSteps, false);
    // 64-bit counts keep the products in the scratch size from wrapping; L itself fits int32
    // because of the check above.
    const int64_t T = enc->view_rows(), L = T + kExtraSteps, N = _num_blocks;
    _history.assign(1, _sos);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(L), V})) return false;
    // Rows x, positions, qkv, contexts and rows after each sublayer; the
    // self caches; scores; the cross caches and the frames' projection.
    const __int128 h = H;
    // The sum has to cover every take() in run. For h = 4, T = 2, one block and two heads it is
    // 604, of which run takes 546.
    return grow_scratch_wide(_graph, 12 * h + 2 * L * h * N + __int128{L} * _num_heads +
                                         __int128{T} * _num_heads + 2 * N * T * h + 2 * h * T);
  }

  bool run() override {
    const CMat enc = _inputs[0]->view<const float>();
    const int32_t T = enc.rows(), H = _hidden_units, L = T + kExtraSteps;
    const int32_t V = _w_full_out->raw_width(), A = _num_heads, dh = H / A;
    const int32_t B = _num_blocks;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    // Hands out consecutive pieces of the workspace and does not check the end, so a new piece
    // also needs room in resize.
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
      // Columns 0 to H - 1 of kv are keys and the next H are values. Both are copied out because
      // the next block overwrites kv.
      kesto_copy(cross_k[i], make_matrix<const float>(kv.data(), T, H, kv.ld()));
      kesto_transpose(make_matrix<const float>(kv.data() + H, T, H, kv.ld()), cross_vt[i]);
    }
    const Mat out = _outputs[0]->view<float>();
    // Scaling the queries once gives the same scores as scaling every product: with H = 512 and 8
    // heads, dh is 64 and the factor 0.125.
    const float inv = 1.0f / std::sqrt(static_cast<float>(dh));
    while (_history.back() != _eos) {
      const int32_t t = static_cast<int32_t>(_history.size()) - 1;
      // The history includes the start token, so with T = 0 and L = 50 the loop stops after 49
      // tokens.
      if (static_cast<int32_t>(_history.size()) >= L) break;
      if (!embed(_history.back(), x.row(0), "kesto_embedding(_w_embedding, embedding_out, id)"))
        return false;
      position_row(t, pos.row(0));
      kesto_add(x, pos, x);
      norm(x, _inputs[2], _inputs[3]);
      kesto_scale(x, x, _scalar);
      for (int32_t i = 0; i < B; ++i) {
        if (!linear(CMat(x), block(i, kWSelfQkv), block(i, kBiasSelfQkv), qkv)) return false;
        // Key and value go into row t before the attention below, which reads rows 0 to t.
        std::memcpy(self_k[i].row(t), qkv.row(0) + H, sizeof(float) * H);
        std::memcpy(self_v[i].row(t), qkv.row(0) + 2 * H, sizeof(float) * H);
        const Mat q = make_matrix(qkv.data(), 1, H);
        kesto_scale(q, q, inv);
        // Each step sees itself and every earlier step.
        const Mat sc = make_matrix(scores.data(), 1, t + 1);
        // The heads write A * dh columns; with H = 10 and A = 4 that is 8, and no head writes the
        // last two.
        kesto_zero_uncovered_heads(ctx, A, H);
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
        // Without frames there is nothing to attend to.
        if (T == 0) kesto_zero(cctx);
        kesto_zero_uncovered_heads(cctx, A, H);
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
        if (!close(x1, cctx, i, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, x2)) return false;
        if (!linear(CMat(x2), block(i, kWFull1), block(i, kBiasFull1), f)) return false;
        kesto_activation_fwd(KestoActivationType::SIGMOID, f, f);
        if (!close(x2, f, i, kWFull2, kBiasFull2, kScaleFull, kBFull, x)) return false;
      }
      const Mat row = make_matrix(out.row(t), 1, V);
      if (!linear(CMat(x), _w_full_out, bias_full_out(), row)) return false;
      kesto_softmax(row, row);
      // The strict comparison gives ties to the lower index: 0.2, 0.4, 0.4 picks 1. If nothing
      // passes kLeast, as with NaNs, index stays -1, which cannot equal _eos; embed refuses it if
      // another step follows.
      float best = kLeast;
      int32_t index = -1;
      for (int32_t j = 0; j < V; ++j)
        if (row.row(0)[j] > best) {
          best = row.row(0)[j];
          index = j;
        }
      _history.push_back(index);
    }
    // The start token has no row but the end token does: two tokens and then the end token give K
    // = 3.
    const int32_t K = static_cast<int32_t>(_history.size()) - 1;
    _outputs[0]->_shape._dims[0] = K;
    const Mat decoded = make_matrix(out.data(), K, V);
    // Applied after the loop, so it has no influence on which tokens were chosen.
    kesto_activation_fwd(_activation, decoded, decoded);
    return true;
  }

 private:
  // The start token followed by the chosen ones; its size minus one is the step about to run.
  std::vector<int32_t> _history;
};

}  // namespace

// The caller receives a newly allocated operator and has to release it.
Operator* create_transformer_decoder_v2_op(const OperatorConfig&) {
  return new TransformerDecoderV2;
}

}  // namespace zur_eredi::mobile
