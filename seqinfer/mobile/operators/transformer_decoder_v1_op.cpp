/*
 * Decodes a complete label sequence in one pass: labels become scaled embeddings with sinusoidal
 * positions, the blocks rewrite these hidden rows in turn, and the rows leave as logits or as they
 * are. The methods depend on their order: inner_init fixes the widths, optimizatize re-lays the
 * weights, resize refuses weights that are not re-laid and sizes the shared workspace, and run
 * carves that workspace without measuring it again. Nothing computed in run is kept for the next
 * call.
 */
#include <cmath>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/transformer_block_inputs.h"

namespace zur_eredi::mobile {
namespace {

constexpr int32_t kBlockInputs = kTransformerBlockInputs;
// A reference keeps the array type, so range-for still knows its length.
constexpr const auto& kMatrices = kTransformerBlockMatrices;

// Unmasked multi-head attention of every query over every key: q is scaled
// in place, v is [Tk, hidden], and one scores matrix serves every head.
void kesto_multihead_attention_func(const Mat& q, const CMat& k, const CMat& v, const Mat& scores,
                                    int32_t hidden, int32_t heads, const Mat& out) {
  const int32_t dk = hidden / heads;
  // Scaling q once equals scaling every head's scores by 1/√dk; 512 units in 8 heads give dk = 64
  // and a factor of 1/8. The caller's q is overwritten, so it must not be needed afterwards.
  kesto_scale(q, q, 1.0f / std::sqrt(static_cast<float>(dk)));
  for (int32_t g = 0; g < heads; ++g) {
    // Head g takes dk neighbouring columns of the shared rows: with dk = 64, head 3 starts at
    // column 192. The leading dimension stays that of the whole matrix, so each view steps over
    // the other heads.
    const int64_t c = int64_t{g} * dk;
    kesto_gemm(make_matrix<const float>(q.data() + c, q.rows(), dk, q.ld()), false,
               make_matrix<const float>(k.data() + c, k.rows(), dk, k.ld()), true, scores, 1.0f,
               0.0f, nullptr);
    // The next head overwrites these scores, so this head's output has to be computed before the
    // loop goes on.
    kesto_softmax(scores, scores);
    kesto_gemm(CMat(scores), false, make_matrix<const float>(v.data() + c, v.rows(), dk, v.ld()),
               false, make_matrix(out.data() + c, out.rows(), dk, out.ld()), 1.0f, 0.0f, nullptr);
  }
}

// The whole-sequence translation decoder: a complete label sequence over a
// complete encoder output in one call, every label position seeing every
// other, through post-norm blocks of self-attention, attention over the
// frames and a gated feed-forward; then the logits by the tied embedding,
// or the hidden rows.
class TransformerDecoderV1Op : public Operator {
 public:
  bool inner_init() override {
    _num_heads = _graph->_num_heads;
    KESTO_CHECK(_num_heads > 0, false);
    _num_blocks = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    KESTO_CHECK(_num_blocks > 0, false);
    _use_embedding_gemm = _attributes->get_single_attribute<int32_t>("use_embedding_gemm", 1);
    KESTO_CHECK(_use_embedding_gemm == 0 || _use_embedding_gemm == 1, false);
    // Must come before the inputs are indexed: encoder output, labels and embedding, then 22 per
    // block, so 6 blocks need 135.
    KESTO_CHECK(static_cast<int>(_inputs.size()) == 22 * _num_blocks + 3, false);
    _w_embedding = _inputs[2];
    _hidden_units = _w_embedding->raw_height();
    KESTO_CHECK(_hidden_units % _num_heads == 0, false);
    _embedding_scale = std::sqrt(static_cast<float>(_hidden_units));
    // Passing true lets the feed-forward's inner width be less than 4H.
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_transformer_block_shapes(&_inputs[3 + kBlockInputs * i], _hidden_units, true))
        return false;
    // What the products read beyond the model file's own widths.
    KESTO_CHECK(_hidden_units > 0, false);
    if (!check_weight(_w_embedding, _hidden_units, -1, "_w_embedding is [H, V]")) return false;
    // An 8-bit table has one scale per vocabulary entry (a raw column),
    // with or without a record that says so; scales by row are not.
    KESTO_CHECK_AS(
        _w_embedding->data_type() == KestoDataType::FLOAT32 ||
            _w_embedding->_quantization_type == KestoQuantizationType::KESTO_COL ||
            _w_embedding->_quantization_type == KestoQuantizationType::NO_QUANTIZATION_TYPE,
        "quan_type == KestoQuantizationType::KESTO_COL || "
        "quan_type == KestoQuantizationType::NO_QUANTIZATION_TYPE",
        false);
    // A second pass, because check_block compares each block with block 0 and covers weights and
    // vectors that the shape check leaves out.
    for (int32_t i = 0; i < _num_blocks; ++i)
      if (!check_block(i)) return false;
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(_w_embedding, false)) {
      KESTO_REPORT("%s was not true.", "transpose_tensor(_w_embedding)");
      return false;
    }
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        if (!transpose_tensor(block(i, m.offset), false)) {
          KESTO_REPORT("%s was not true.", m.text);
          return false;
        }
    return true;
  }

  bool resize() override {
    // The products pass every weight with the transposed flag set, which fits only the re-laid
    // storage.
    KESTO_CHECK_AS(_w_embedding->_is_transpose, "weights are re-laid", false);
    for (int32_t i = 0; i < _num_blocks; ++i)
      for (const auto& m : kMatrices)
        KESTO_CHECK_AS(block(i, m.offset)->_is_transpose, "weights are re-laid", false);
    const Tensor* enc = _inputs[0];
    const Tensor* labels = _inputs[1];
    // The frames' width is what the key/value projection reads.
    KESTO_CHECK_AS(enc->data_type() == KestoDataType::FLOAT32 && enc->ndim() == 2 &&
                       enc->size(1) == block(0, kWVanKv)->raw_height(),
                   "encoder output is [S, _w_van_kv rows]", false);
    // One label a row: [T] or [T, 1].
    KESTO_CHECK_AS(labels->data_type() == KestoDataType::FLOAT32 && labels->ndim() >= 1 &&
                       labels->size() == labels->size(0),
                   "labels hold T values", false);
    const int64_t T = labels->size(0), S = enc->size(0), H = _hidden_units;
    // Rows are counted in int32.
    KESTO_CHECK(T <= INT32_MAX && S <= INT32_MAX, false);
    // Logits have one column per vocabulary entry; without the embedding product the rows keep
    // their H columns.
    const int32_t out_width = _use_embedding_gemm ? _w_embedding->raw_width() : _hidden_units;
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(T), out_width})) return false;
    const int64_t G = block(0, kWGlu)->raw_width();
    // An upper bound on what run carves, not the exact sum: run takes 9·T·H, one T·S matrix and
    // 2·S·H. For T = 2, S = 3, H = 4, G = 8 and 2 heads this asks for 176 floats and run uses 138.
    // A new matrix in run must still fit. The 128-bit terms keep long sequences from overflowing
    // the sum.
    return grow_scratch_wide(_graph, __int128{T} * T + 10 * __int128{T} * H +
                                         __int128{_num_heads} * T * S + 4 * __int128{S} * H +
                                         2 * __int128{G} * T);
  }

  bool run() override {
    const Tensor* labels = _inputs[1];
    const CMat enc = _inputs[0]->view<const float>();
    const int32_t T = labels->size(0), S = enc.rows(), H = _hidden_units;
    const int32_t V = _w_embedding->raw_width(), G = block(0, kWGlu)->raw_width();
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    // Hands out consecutive pieces of the workspace without a bounds check; the bound computed in
    // resize is what keeps them inside.
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat x = take(T, H), qkv = take(T, 3 * H), scores = take(T, T), ctx = take(T, H);
    const Mat y = take(T, H), q = take(T, H), kv = take(S, 2 * H), cross_scores = take(T, S);
    const Mat cctx = take(T, H), z = take(T, H), a = take(T, G), b = take(T, G);
    // Every label names a row of the table; truncated toward zero.
    std::vector<int32_t> tokens(T);
    const float* values = labels->data<const float>();
    for (int32_t r = 0; r < T; ++r) {
      const float v = values[r];
      // With V = 100, −0.4 becomes row 0 and 99.7 becomes row 99, while −1, 100 and NaN are
      // refused.
      KESTO_CHECK_AS(v > -1.0f && v < static_cast<float>(V),
                     "kesto_embedding(_w_embedding, embedding_out, label)", false);
      tokens[r] = static_cast<int32_t>(v);
    }
    // An empty sequence succeeds with an output of no rows, before any kernel is called.
    if (T == 0) return true;
    if (!kesto_embedding_v2(
            make_matrix<const int32_t>(tokens.data(), 1, T), _w_embedding, _embedding_scale, T, x,
            {KestoQuantizationType::KESTO_COL, KestoQuantizationType::NO_QUANTIZATION_TYPE}))
      return false;
    // Sines go to the first half of the columns and cosines to the second. An odd H leaves its
    // last column without a position: for H = 5, columns 0–1 and 2–3 are changed and 4 is not.
    const int32_t half = H / 2;
    if (half >= 1) {
      // Widths of 2 or 3 have one timescale: its increment is 0.
      const float c = half > 1
                          ? std::log(_max_timescale / _min_timescale) / static_cast<float>(half - 1)
                          : 0.0f;
      for (int32_t r = 0; r < T; ++r) {
        const float pos = static_cast<float>(r) * _min_timescale;
        for (int32_t i = 0; i < half; ++i) {
          // The factor falls geometrically from 1 at i = 0 to _min_timescale / _max_timescale at
          // the last i. For H = 512, c is about 0.0451 and the factor at i = 255 is 0.00001. Row 0
          // gets 0 in the sine half and 1 in the cosine half.
          const float e = pos * std::exp(-static_cast<float>(i) * c);
          x.row(r)[i] += std::sin(e);
          x.row(r)[half + i] += std::cos(e);
        }
      }
    }
    // The hidden rows go from x to y to z and back to x, so each sub-layer still has its residual
    // input intact while it writes elsewhere.
    for (int32_t i = 0; i < _num_blocks; ++i) {
      if (!linear(CMat(x), i, kWSelfQkv, kBiasSelfQkv, qkv)) return false;
      // q, k and v lie side by side in each row of qkv, so the views start at columns 0, H and 2H
      // and keep its row stride. Scaling q in place touches only its own columns, and the next
      // block refills qkv.
      kesto_multihead_attention_func(make_matrix(qkv.data(), T, H, qkv.ld()),
                                     make_matrix<const float>(qkv.data() + H, T, H, qkv.ld()),
                                     make_matrix<const float>(qkv.data() + 2 * H, T, H, qkv.ld()),
                                     scores, H, _num_heads, ctx);
      if (!close(x, ctx, i, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf, y)) return false;
      // The queries come from the labels, the keys and values from the frames. Each block projects
      // the frames again, with weights of its own.
      if (!linear(CMat(y), i, kWVanQ, kBiasVanQ, q) || !linear(enc, i, kWVanKv, kBiasVanKv, kv))
        return false;
      kesto_multihead_attention_func(q, make_matrix<const float>(kv.data(), S, H, kv.ld()),
                                     make_matrix<const float>(kv.data() + H, S, H, kv.ld()),
                                     cross_scores, H, _num_heads, cctx);
      if (!close(y, cctx, i, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan, z)) return false;
      if (!linear(CMat(z), i, kWGlu, kBiasWGlu, a) || !linear(CMat(z), i, kVGlu, kBiasVGlu, b))
        return false;
      // The gate: b becomes a · sigmoid(b), element by element, before the projection back to H.
      kesto_activation_fwd(KestoActivationType::SIGMOID, b, b);
      kesto_mul(a, b, b);
      if (!close(z, b, i, kWFf, kBiasWFf, kScaleFf, kBiasFf, x)) return false;
    }
    const Mat out = _outputs[0]->view<float>();
    if (_use_embedding_gemm) {
      if (!kesto_gemm_wrapper(CMat(x), false, _w_embedding, true, out, 1.0f, 0.0f,
                              _graph->_gemm_context, nullptr))
        return false;
    } else {
      kesto_copy(out, CMat(x));
    }
    // Applied in both modes, to the logits as well as to the copied hidden rows.
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  // The three inputs before the blocks are skipped: kWVanQ of block 1 is input 3 + 22 + 6 = 31.
  Tensor* block(int32_t i, int32_t k) const { return _inputs[3 + kBlockInputs * i + k]; }

  bool check_block(int32_t i) const {
    const int32_t H = _hidden_units;
    const Tensor* kv = block(i, kWVanKv);
    // Taken from the weight itself, so the check below leaves the height open. The comparison with
    // block 0 then settles it, since resize matches the encoder with block 0 alone.
    const int32_t D = kv->raw_height();
    const Tensor* glu = block(i, kWGlu);
    // Every block's feed-forward has block 0's inner width, at most 4H.
    const int32_t G = block(0, kWGlu)->raw_width();
    if (!check_weight(block(i, kWSelfQkv), H, 3 * H, "_w_self_qkv[i] is [H, 3H]") ||
        !check_weight(block(i, kWSelfLinear), H, H, "_w_self_linear[i] is [H, H]") ||
        !check_weight(block(i, kWVanQ), H, H, "_w_van_q[i] is [H, H]") ||
        !check_weight(kv, D, 2 * H, "_w_van_kv[i] is [D, 2H]") ||
        !check_weight(block(i, kWVanLinear), H, H, "_w_van_linear[i] is [H, H]") ||
        !check_weight(glu, H, G, "_w_glu[i] is [H, G] with block 0's G") ||
        !check_weight(block(i, kVGlu), H, G, "_v_glu[i] is [H, G]") ||
        !check_weight(block(i, kWFf), G, H, "_w_ff[i] is [G, H]"))
      return false;
    KESTO_CHECK_AS(G > 0 && G <= 4 * H, "_w_ff[i]->raw_height() <= 4 * _hidden_units", false);
    KESTO_CHECK_AS(D == block(0, kWVanKv)->raw_height(), "_w_van_kv[i] rows == _w_van_kv[0] rows",
                   false);
    return check_transformer_block_vectors(&_inputs[3 + kBlockInputs * i], H, G);
  }

  bool linear(const CMat& a, int32_t i, int32_t w, int32_t b, const Mat& c) const {
    if (!kesto_gemm_wrapper(a, false, block(i, w), true, c, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    // Adds the bias in place to the product just written, so `c` must not share memory with `a`.
    kesto_add_bias(c, as_vector(block(i, b)), c);
    return true;
  }

  // out = LN(residual + a · W + b).
  bool close(const Mat& residual, const Mat& a, int32_t i, int32_t w, int32_t b, int32_t scale,
             int32_t shift, const Mat& out) const {
    // `out` is overwritten before the residual is added, so it must be neither `residual` nor `a`.
    if (!linear(CMat(a), i, w, b, out)) return false;
    kesto_add(out, residual, out);
    const float* sc = block(i, scale)->data<const float>();
    const float* sh = block(i, shift)->data<const float>();
    for (int32_t r = 0; r < out.rows(); ++r)
      layer_norm_row(out.row(r), out.row(r), out.cols(), _epsilon, sc, sh);
    return true;
  }

  int32_t _num_blocks = 0;
  int32_t _num_heads = 0;
  int32_t _hidden_units = 0;
  int32_t _use_embedding_gemm = 1;
  float _embedding_scale = 1.0f;
  // No attribute sets the timescales or the epsilon; run uses these values as they stand.
  float _min_timescale = 1.0f;
  float _max_timescale = 100000.0f;
  float _epsilon = 1e-6f;
  Tensor* _w_embedding = nullptr;
};

}  // namespace

Operator* create_transformer_decoder_v1_op(const OperatorConfig&) {
  return new TransformerDecoderV1Op;
}

}  // namespace zur_eredi::mobile
