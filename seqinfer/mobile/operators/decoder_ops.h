// Factories of the attention decoders: the one graph drivers step one token
// at a time ("ocr_decoder") and the beam decoder of recognition models
// ("decoder", "decoder_v2") and the step decoders of translation
// ("transformer_decoder", and "transformer_decoder_v3", the same step decoder over
// the whole encoder output, each in its own source), the whole-sequence decoder
// ("transformer_decoder_v1"), the whole greedy decoder of an ordinary graph
// ("transformer_decoder_v2") and its step form ("transformer_decoder_v2_stream",
// a source of its own), the language model's self-attention layer
// ("rnnlm_decoder") and the classifying layer over a memory
// ("fclassify_transformer_decoder"), and the streamed punctuation layers
// ("punc_transformer_decoder", "punc_transformer_decoder_v2", one source each);
// each other class lives in its own source.
#pragma once

#include <cstdint>
#include <set>

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_ocr_decoder_op(const OperatorConfig& config);
Operator* create_decoder_op(const OperatorConfig& config);
Operator* create_decoder_v2_op(const OperatorConfig& config);
Operator* create_transformer_decoder_op(const OperatorConfig& config);
Operator* create_transformer_decoder_v3_op(const OperatorConfig& config);
Operator* create_transformer_decoder_v1_op(const OperatorConfig& config);
Operator* create_rnnlm_decoder_op(const OperatorConfig& config);
Operator* create_fclassify_transformer_decoder_op(const OperatorConfig& config);
Operator* create_punc_transformer_decoder_op(const OperatorConfig& config);
Operator* create_punc_transformer_decoder_v2_op(const OperatorConfig& config);

// The encoder frames each of a block's tokens may see: token i of the block
// sees cur_frames + i + time_delay frames less the punctuation ids met so
// far, itself included (punc_count is advanced past the block); a stream's
// first token sees time_delay + 1 frames whatever it is. One mask entry per
// id.
void kesto_gen_time_mask(const Array<1, const float>& ids, const std::set<int32_t>& punc_ids,
                         int32_t time_delay, int32_t cur_frames, int32_t& punc_count,
                         const Array<1, int32_t>& mask);
Operator* create_transformer_decoder_v2_op(const OperatorConfig& config);
Operator* create_transformer_decoder_v2_stream_op(const OperatorConfig& config);

// A weight of any rank that the decoders re-lay and multiply transposed:
// FLOAT32 or INT8, of the model's (in, out) sizes `in` and `out` (out < 0:
// any), which the callers also size their states and scratch by, its
// re-laid view holding the rows and inputs the product reads, and, for INT8,
// a scale per output column. False after a report naming `what`, located at
// the caller's file and line.
bool check_weight(const Tensor* w, int32_t in, int32_t out, const char* what,
                  const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace zur_eredi::mobile
