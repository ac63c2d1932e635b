/*
 * Binds the weights of one decoder block from a flat input list, sizes and carves its scratch, and
 * runs the block for one token of n hypotheses. A caller binds first, asks for the float count,
 * carves the memory it reserved and then steps. The step rewrites x in place, so each stage reads
 * what the one before it left there. Self-attention history lives in caches the caller owns, one
 * row per step, which is why steps have to run in order from row 0. Encoder keys and values come
 * in ready made: w_kv is bound and checked here, but the step does not apply it.
 */
#include "seqinfer/mobile/operators/decoder_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/feed_forward.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"

namespace zur_eredi::mobile {

// Both feed-forward modules share their temporaries, so a caller choosing F for the scratch needs
// the wider of the two. The weights must be bound first.
int32_t DecoderBlock::inner_width() const {
  return std::max(w_glu_0->raw_width(), w_glu_1->raw_width());
}

bool bind_decoder_block(const std::vector<Tensor*>& inputs, int32_t base, int32_t H, int32_t E,
                        bool is_glu, DecoderBlock* block, std::vector<const Tensor*>* matrices,
                        const char* report_file) {
  DecoderBlock& k = *block;
  // Without gated linear units the two v_glu inputs of each module are absent.
  const auto index = [&](int32_t glu_offset) {
    // Offsets are written for the 30-input layout and shifted down past the absent pairs: without
    // gated units offset 4 (w_ff_0) reads base + 2, offset 22 (w_glu_1) base + 20 and offset 26
    // (w_ff_1) base + 22. Offsets 2, 3, 24 and 25 must not be asked for then, because they would
    // land on other tensors.
    return base + (is_glu            ? glu_offset
                   : glu_offset < 2  ? glu_offset
                   : glu_offset < 24 ? glu_offset - 2
                                     : glu_offset - 4);
  };
  const auto at = [&](int32_t glu_offset) {
    return inputs[static_cast<size_t>(index(glu_offset))];
  };
  // A vector of which the step reads the first `size` values.
  const auto vec = [&](int32_t glu_offset, int64_t size, Array<1, const float>* out) {
    const Tensor* t = at(glu_offset);
    // A longer vector passes too, and a null buffer is refused only if at least one value will be
    // read.
    if (t->data_type() != KestoDataType::FLOAT32 || t->size() < size || (size > 0 && !t->ptr())) {
      ErrorReporter::get()->report_source(report_file, __LINE__, "input %d: %s was not true.",
                                          index(glu_offset), "FLOAT32 of its layer's width");
      return false;
    }
    *out = as_vector(t);
    return true;
  };
  k.w_glu_0 = at(0);
  k.w_ff_0 = at(4);
  k.w_qkv = at(8);
  k.w_linear_self = at(10);
  k.w_q = at(14);
  k.w_kv = at(16);
  k.w_linear_van = at(18);
  k.w_glu_1 = at(22);
  k.w_ff_1 = at(26);
  if (is_glu) {
    k.v_glu_0 = at(2);
    k.v_glu_1 = at(24);
  }
  // Collected before the checks, so `matrices` may already hold this block's tensors when the
  // function returns false. The null test skips the v_glu entries of a block without gating.
  for (const Tensor* m : {k.w_glu_0, k.v_glu_0, k.w_ff_0, k.w_qkv, k.w_linear_self, k.w_q, k.w_kv,
                          k.w_linear_van, k.w_glu_1, k.v_glu_1, k.w_ff_1})
    if (m) matrices->push_back(m);
  // The inner width is not known in advance: it is read from the tensor once this check has
  // passed, and then becomes the size that v_glu_0, the biases of this module and w_ff_0 have to
  // match.
  if (!check_weight(k.w_glu_0, H, -1, "w_glu_0 is (H, F0)")) return false;
  const int32_t f0 = k.w_glu_0->raw_width();
  if (!check_weight(k.w_glu_1, H, -1, "w_glu_1 is (H, F1)")) return false;
  const int32_t f1 = k.w_glu_1->raw_width();
  // Without gating the short circuit leaves v_glu_0 alone, which is null then. With gating these
  // checks run ahead of the chain below, so a bad v_glu input is reported before a bad b_glu_0.
  const bool glu0 =
      !is_glu || (check_weight(k.v_glu_0, H, f0, "v_glu_0 is (H, F0)") && vec(3, f0, &k.bv_glu_0));
  const bool glu1 =
      !is_glu || (check_weight(k.v_glu_1, H, f1, "v_glu_1 is (H, F1)") && vec(25, f1, &k.bv_glu_1));
  return vec(1, f0, &k.b_glu_0) && glu0 && check_weight(k.w_ff_0, f0, H, "w_ff_0 is (F0, H)") &&
         vec(5, H, &k.b_ff_0) && vec(6, H, &k.ln_ff_0_scale) && vec(7, H, &k.ln_ff_0_shift) &&
         check_weight(k.w_qkv, H, 3 * H, "w_qkv is (H, 3H)") && vec(9, 3 * H, &k.b_qkv) &&
         check_weight(k.w_linear_self, H, H, "w_linear_self is (H, H)") &&
         vec(11, H, &k.b_linear_self) && vec(12, H, &k.ln_self_scale) &&
         vec(13, H, &k.ln_self_shift) && check_weight(k.w_q, H, H, "w_q is (H, H)") &&
         vec(15, H, &k.b_q) && check_weight(k.w_kv, E, 2 * H, "w_kv is (E, 2H)") &&
         vec(17, 2 * H, &k.b_kv) && check_weight(k.w_linear_van, H, H, "w_linear_van is (H, H)") &&
         vec(19, H, &k.b_linear_van) && vec(20, H, &k.ln_van_scale) &&
         vec(21, H, &k.ln_van_shift) && vec(23, f1, &k.b_glu_1) && glu1 &&
         check_weight(k.w_ff_1, f1, H, "w_ff_1 is (F1, H)") && vec(27, H, &k.b_ff_1) &&
         vec(28, H, &k.ln_ff_1_scale) && vec(29, H, &k.ln_ff_1_shift);
}

// Has to add up the same areas that carve_decoder_block_scratch takes, or the last ones would run
// past the buffer. For n = 4, H = 8, F = 32, S = 10 and T = 20 that is 256 for the two inner
// areas, 288 for the areas of width H and 3H, and 40 and 80 for the scores, 664 in all.
__int128 decoder_block_scratch_floats(__int128 n, __int128 H, __int128 F, __int128 S, __int128 T) {
  return 2 * n * F + n * H + 3 * n * H + n * H + n * S + n * H + n * H + n * H + n * H + n * T;
}

// The areas are adjacent and no limit is checked: p must start a run of at least
// decoder_block_scratch_floats values for the same five sizes. Nothing is initialised, so an area
// holds leftovers until the step writes it.
DecoderBlockScratch carve_decoder_block_scratch(float*& p, int64_t n, int64_t H, int64_t F,
                                                int64_t S, int64_t T) {
  const auto take = [&p](int64_t count) {
    float* at = p;
    p += count;
    return at;
  };
  DecoderBlockScratch w;
  w.t1 = take(n * F);
  w.t2 = take(n * F);
  w.ff = take(n * H);
  w.qkv = take(3 * n * H);
  w.q = take(n * H);
  w.self_scores = take(n * S);
  w.ctx = take(n * H);
  w.sub = take(n * H);
  w.cross_q = take(n * H);
  w.cross_ctx = take(n * H);
  w.cross_scores = take(n * T);
  return w;
}

using Mat = Array<2, float>;

bool decoder_project(const Array<2, const float>& in, const Tensor* weight,
                     const Array<1, const float>& bias, const Mat& out,
                     std::unique_ptr<GemmContext>& gemm) {
  if (!kesto_gemm_wrapper(in, false, weight, true, out, 1.0f, 0.0f, gemm, nullptr)) return false;
  kesto_add_bias(out, bias, out);
  return true;
}

namespace {

void layer_norm_rows(const Mat& x, const Array<1, const float>& scale,
                     const Array<1, const float>& shift, float epsilon) {
  for (int64_t r = 0; r < x.rows(); ++r)
    layer_norm_row(x.row(r), x.row(r), x.cols(), epsilon, scale.data(), shift.data());
}

// x = LN(x + ff_scale · ff(x)).
bool feed_forward(const Mat& x, const Tensor* w_glu, const Tensor* v_glu,
                  const Array<1, const float>& b_glu, const Array<1, const float>& bv_glu,
                  const Tensor* w_ff, const Array<1, const float>& b_ff,
                  const Array<1, const float>& scale, const Array<1, const float>& shift,
                  const DecoderBlockRun& how, const DecoderBlockScratch& w) {
  const auto n = static_cast<int32_t>(x.rows());
  const int32_t inner = w_glu->raw_width();
  const Mat ff = make_matrix(w.ff, n, x.cols());
  // The result goes to `ff` because x is still needed for the sum. The temporaries take this
  // module's own inner width, which fits as long as they were carved with inner_width() as F.
  if (!kesto_ff_hidden(x, w_glu, v_glu, w_ff, b_glu, bv_glu, b_ff, make_matrix(w.t1, n, inner),
                       make_matrix(w.t2, n, inner), ff, *how.gemm_context, how.is_glu))
    return false;
  kesto_scale(ff, ff, how.ff_scale);
  kesto_add(x, ff, x);
  layer_norm_rows(x, scale, shift, how.epsilon);
  return true;
}

// x = LN(x + context · weightᵀ + bias).
bool residual(const Mat& x, const Mat& context, const Tensor* weight,
              const Array<1, const float>& bias, const Array<1, const float>& scale,
              const Array<1, const float>& shift, const DecoderBlockRun& how,
              const DecoderBlockScratch& w) {
  const Mat sub = make_matrix(w.sub, static_cast<int32_t>(x.rows()), x.cols());
  if (!decoder_project(context, weight, bias, sub, *how.gemm_context)) return false;
  kesto_add(x, sub, x);
  layer_norm_rows(x, scale, shift, how.epsilon);
  return true;
}

// One head of one query over `rows` keys and values `ld` apart:
// out = softmax(q · Kᵀ) · V.
void attend(const float* q, const float* keys, const float* values, int64_t ld, int32_t rows,
            int32_t d, float* scores, float* out) {
  // One row of scores is enough, as heads and hypotheses are attended one after the other. The
  // query arrives already scaled by 1/sqrt(d), which gives the same scores as scaling the product.
  const Mat sc = make_matrix(scores, 1, rows);
  kesto_gemm(make_matrix(q, 1, d), false, make_matrix(keys, rows, d, ld), true, sc, 1.0f, 0.0f,
             nullptr);
  kesto_softmax(sc, sc);
  kesto_gemm(sc, false, make_matrix(values, rows, d, ld), false, make_matrix(out, 1, d), 1.0f, 0.0f,
             nullptr);
}

}  // namespace

bool decoder_block_step(const DecoderBlock& k, const DecoderBlockRun& how, const Mat& x, int32_t s,
                        const Mat& key_cache, const Mat& value_cache, const float* cross_keys,
                        const float* cross_values, int64_t cross_ld, int32_t T,
                        const DecoderBlockScratch& w) {
  const auto n = static_cast<int32_t>(x.rows());
  const int32_t H = x.cols();
  const int32_t d = H / how.heads;
  const float inv_d = 1.0f / std::sqrt(static_cast<float>(d));
  auto& gemm = *how.gemm_context;
  if (!feed_forward(x, k.w_glu_0, k.v_glu_0, k.b_glu_0, k.bv_glu_0, k.w_ff_0, k.b_ff_0,
                    k.ln_ff_0_scale, k.ln_ff_0_shift, how, w))
    return false;
  // Self-attention: this step's keys and values join the cache row s.
  const Mat qkv = make_matrix(w.qkv, n, 3 * H);
  if (!decoder_project(x, k.w_qkv, k.b_qkv, qkv, gemm)) return false;
  // A model of width 0 has caches without memory: nothing to write then.
  for (int32_t j = 0; j < n && H > 0; ++j) {
    // A qkv row is query, key and value side by side, H values each. The copies have to precede
    // attend(), which reads rows 0 .. s and so includes the row written here: a token attends to
    // itself as well.
    std::memcpy(key_cache.row(s) + int64_t{j} * H, qkv.row(j) + H, sizeof(float) * H);
    std::memcpy(value_cache.row(s) + int64_t{j} * H, qkv.row(j) + 2 * H, sizeof(float) * H);
  }
  const Mat q = make_matrix(w.q, n, H);
  kesto_copy(q, make_matrix<const float>(w.qkv, n, H, 3 * H));
  kesto_scale(q, q, inv_d);
  // Heads that do not split the width evenly leave its last columns to no
  // head: their context is zero, not what the scratch held.
  const bool uneven = int64_t{how.heads} * d != H;
  const Mat ctx = make_matrix(w.ctx, n, H);
  // With H = 10 and 4 heads, d is 2 and the heads fill columns 0 to 7; columns 8 and 9 are read by
  // the projection in residual() all the same.
  if (uneven) kesto_zero(ctx);
  // One stride serves both caches, so the two must be laid out alike.
  const int64_t ld = key_cache.ld();
  for (int32_t j = 0; j < n; ++j)
    for (int32_t h = 0; h < how.heads; ++h) {
      // Hypotheses lie side by side in a cache row: with H = 8 and d = 2, head 3 of hypothesis 1
      // starts at column 14.
      const int64_t col = int64_t{j} * H + int64_t{h} * d;
      attend(q.row(j) + h * d, key_cache.data() + col, value_cache.data() + col, ld, s + 1, d,
             w.self_scores, ctx.row(j) + h * d);
    }
  if (!residual(x, ctx, k.w_linear_self, k.b_linear_self, k.ln_self_scale, k.ln_self_shift, how, w))
    return false;
  // Encoder attention over keys and values every hypothesis shares.
  const Mat cq = make_matrix(w.cross_q, n, H);
  if (!decoder_project(x, k.w_q, k.b_q, cq, gemm)) return false;
  kesto_scale(cq, cq, inv_d);
  const Mat cctx = make_matrix(w.cross_ctx, n, H);
  if (uneven) kesto_zero(cctx);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t h = 0; h < how.heads; ++h)
      attend(cq.row(j) + h * d, cross_keys + h * d, cross_values + h * d, cross_ld, T, d,
             w.cross_scores, cctx.row(j) + h * d);
  if (!residual(x, cctx, k.w_linear_van, k.b_linear_van, k.ln_van_scale, k.ln_van_shift, how, w))
    return false;
  return feed_forward(x, k.w_glu_1, k.v_glu_1, k.b_glu_1, k.bv_glu_1, k.w_ff_1, k.b_ff_1,
                      k.ln_ff_1_scale, k.ln_ff_1_shift, how, w);
}

void add_decoder_position(const Mat& x, int32_t s, float min_timescale, float max_timescale) {
  const int32_t half = x.cols() / 2;
  if (half < 1) return;
  // With one frequency there is no spacing between frequencies.
  const float inc =
      half > 1 ? std::log(max_timescale / min_timescale) / static_cast<float>(half - 1) : 0.0f;
  const float p = static_cast<float>(s) * min_timescale;
  for (int32_t i = 0; i < half; ++i) {
    // The angles are shared by all rows because every hypothesis stands at the same step. With 4
    // columns, s = 3, min_timescale 1 and max_timescale 100, inc is ln 100 and the angles are 3
    // and 0.03; their sines go to columns 0 and 1, their cosines to 2 and 3.
    const float t = p * std::exp(-static_cast<float>(i) * inc);
    const float sn = std::sin(t), cs = std::cos(t);
    for (int64_t r = 0; r < x.rows(); ++r) {
      x.row(r)[i] += sn;
      x.row(r)[half + i] += cs;
    }
  }
}

}  // namespace zur_eredi::mobile
