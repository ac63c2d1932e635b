// One block of the post-norm transformer decoders that step every hypothesis
// by one token ("ocr_decoder", "decoder_v2"): a half-weight feed-forward,
// self-attention over the hypothesis's cached steps, attention over the
// encoder keys and values and a second half-weight feed-forward, each
// followed by a residual sum and a layer norm.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/core/tensor.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

// A block's weights in the model's input order; the v_glu entries are set
// only for gated linear units.
struct DecoderBlock {
  const Tensor *w_glu_0 = nullptr, *v_glu_0 = nullptr, *w_ff_0 = nullptr;
  Array<1, const float> b_glu_0, bv_glu_0, b_ff_0, ln_ff_0_scale, ln_ff_0_shift;
  const Tensor* w_qkv = nullptr;
  Array<1, const float> b_qkv;
  const Tensor* w_linear_self = nullptr;
  Array<1, const float> b_linear_self, ln_self_scale, ln_self_shift;
  const Tensor* w_q = nullptr;
  Array<1, const float> b_q;
  const Tensor* w_kv = nullptr;
  Array<1, const float> b_kv;
  const Tensor* w_linear_van = nullptr;
  Array<1, const float> b_linear_van, ln_van_scale, ln_van_shift;
  const Tensor *w_glu_1 = nullptr, *v_glu_1 = nullptr, *w_ff_1 = nullptr;
  Array<1, const float> b_glu_1, bv_glu_1, b_ff_1, ln_ff_1_scale, ln_ff_1_shift;

  // The larger inner width of the two feed-forward modules.
  int32_t inner_width() const;
};

// Inputs a block takes: 30 with gated linear units, 26 without.
constexpr int32_t decoder_block_inputs(bool is_glu) { return is_glu ? 30 : 26; }

// Binds the block whose first input is inputs[base] and checks what the step
// reads: every matrix a 2-D FLOAT32 or INT8 constant of its (in, out) sizes
// over width H and encoder width E, every vector a FLOAT32 constant of its
// layer's width. The matrices are appended to `matrices` in input order.
// False after a report naming the first fault.
bool bind_decoder_block(const std::vector<Tensor*>& inputs, int32_t base, int32_t H, int32_t E,
                        bool is_glu, DecoderBlock* block, std::vector<const Tensor*>* matrices,
                        const char* report_file = __builtin_FILE());

// Step scratch; float counts for n hypotheses, inner width F, S cached steps
// and T encoder rows are given by decoder_block_scratch_floats.
struct DecoderBlockScratch {
  float *t1, *t2, *ff, *qkv, *q, *self_scores, *ctx, *sub, *cross_q, *cross_ctx, *cross_scores;
};
__int128 decoder_block_scratch_floats(__int128 n, __int128 H, __int128 F, __int128 S, __int128 T);
// Carves the scratch from p on; p moves past it.
DecoderBlockScratch carve_decoder_block_scratch(float*& p, int64_t n, int64_t H, int64_t F,
                                                int64_t S, int64_t T);

struct DecoderBlockRun {
  int32_t heads = 1;
  bool is_glu = false;
  float ff_scale = 0.5f;
  float epsilon = 1e-6f;
  std::unique_ptr<GemmContext>* gemm_context = nullptr;
};

// x [n, H] through one block at step s. Hypothesis j's keys and values of
// this step go to row s of the caches, columns j·H on; its self-attention
// reads rows 0 .. s of those columns. The encoder attention reads T rows of
// `cross_keys` and `cross_values`, H values each, `cross_ld` apart, shared by
// every hypothesis. False when a product could not run.
bool decoder_block_step(const DecoderBlock& block, const DecoderBlockRun& how,
                        const Array<2, float>& x, int32_t s, const Array<2, float>& key_cache,
                        const Array<2, float>& value_cache, const float* cross_keys,
                        const float* cross_values, int64_t cross_ld, int32_t T,
                        const DecoderBlockScratch& w);

// out = in · weightᵀ + bias through the GEMM wrapper; false when the product
// could not run.
bool decoder_project(const Array<2, const float>& in, const Tensor* weight,
                     const Array<1, const float>& bias, const Array<2, float>& out,
                     std::unique_ptr<GemmContext>& gemm_context);

// Adds the sinusoid of position s to every row of x: sines on the first half
// of the columns, cosines on the second; an odd last column gets nothing.
void add_decoder_position(const Array<2, float>& x, int32_t s, float min_timescale,
                          float max_timescale);

}  // namespace zur_eredi::mobile
