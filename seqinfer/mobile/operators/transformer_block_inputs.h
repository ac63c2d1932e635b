// The 22 inputs of one translation decoder block, in model order, which the
// step decoders and the whole-sequence decoder share.
#pragma once

#include <cstdint>

#include "seqinfer/core/tensor.h"

namespace zur_eredi::mobile {

// Offsets of a block's inputs from its first.
enum TransformerBlockInput : int32_t {
  kWSelfQkv = 0, kBiasSelfQkv, kWSelfLinear, kBiasSelfLinear, kScaleSelf, kBSelf,
  kWVanQ, kBiasVanQ, kWVanKv, kBiasVanKv, kWVanLinear, kBiasVanLinear, kScaleVan, kBVan,
  kWGlu, kBiasWGlu, kVGlu, kBiasVGlu, kWFf, kBiasWFf, kScaleFf, kBiasFf,
};
constexpr int32_t kTransformerBlockInputs = 22;

// The block's matrices in the order they are re-laid, with the report of a
// failed re-lay.
struct TransformerBlockMatrix {
  int32_t offset;
  const char* text;
};
inline constexpr TransformerBlockMatrix kTransformerBlockMatrices[] = {
    {kWSelfQkv, "transpose_tensor(_w_self_qkv[i])"},
    {kWSelfLinear, "transpose_tensor(_w_self_linear[i])"},
    {kWVanQ, "transpose_tensor(_w_van_q[i])"},
    {kWVanKv, "transpose_tensor(_w_van_kv[i])"},
    {kWVanLinear, "transpose_tensor(_w_van_linear[i])"},
    {kWGlu, "transpose_tensor(_w_glu[i])"},
    {kVGlu, "transpose_tensor(_v_glu[i])"},
    {kWFf, "transpose_tensor(_w_ff[i])"}};

// The widths a model file's block must have, checked in the order and with
// the texts a reader of the report knows: `block` points at the block's first
// input; with `ff_at_most` the feed-forward's inner width may be below 4H.
// False after a report naming the first that fails, located at the caller's
// file and line (as for the vectors below).
bool check_transformer_block_shapes(Tensor* const* block, int32_t H, bool ff_at_most,
                                    const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The block's vectors are FLOAT32 constants of width H (3H, 2H for the
// fused projections, G for the feed-forward's inner branches); `block`
// points at the block's first input. False after a report naming the first
// that is not.
bool check_transformer_block_vectors(Tensor* const* block, int32_t H, int32_t G,
                                     const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace zur_eredi::mobile
