// Factories of the attention decoders: the one graph drivers step one token
// at a time ("ocr_decoder") and the beam decoder of recognition models
// ("decoder", "decoder_v2") and the step decoders of translation
// ("transformer_decoder", and "transformer_decoder_v3", the same class over
// the whole encoder output), the whole-sequence decoder
// ("transformer_decoder_v1"), the whole greedy decoder of an ordinary graph
// ("transformer_decoder_v2") and its step form ("transformer_decoder_v2_stream",
// in the same source), the language model's self-attention layer
// ("rnnlm_decoder") and the classifying layer over a memory
// ("fclassify_transformer_decoder"); each other class lives in its own source.
#pragma once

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
Operator* create_transformer_decoder_v2_op(const OperatorConfig& config);
Operator* create_transformer_decoder_v2_stream_op(const OperatorConfig& config);

// A 2-D weight that the decoders multiply transposed: FLOAT32 or INT8, of the
// model's (in, out) sizes `in` and `out` (out < 0: any), and, for INT8, one
// scale per output column. False after a report naming `what`.
bool check_weight(const Tensor* w, int32_t in, int32_t out, const char* what);

}  // namespace zur_eredi::mobile
