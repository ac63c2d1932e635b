// Factories of the recognition and translation encoders
// ("conformer_encoder", "conformer_encoder_v5", "encoder_block",
// "encoder_block_v2", "encoder_bert"), of the encoders' input rows
// ("encoder_encoding"), of the sentence pooling over encoder frames
// ("sentence_embedding") and of the BERT input embeddings ("embed_bert",
// "embed_bert_v2"); each class lives in its own source.
#pragma once

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_conformer_encoder_op(const OperatorConfig& config);
Operator* create_conformer_encoder_v5_op(const OperatorConfig& config);
Operator* create_encoder_block_op(const OperatorConfig& config);
Operator* create_encoder_block_v2_op(const OperatorConfig& config);
Operator* create_encoder_bert_op(const OperatorConfig& config);
Operator* create_encoder_encoding_op(const OperatorConfig& config);
Operator* create_sentence_embedding_op(const OperatorConfig& config);
Operator* create_embed_bert_op(const OperatorConfig& config);
Operator* create_embed_bert_v2_op(const OperatorConfig& config);

// The BERT embedding operators' tables are rows stored untransposed and
// every tensor of theirs is FLOAT32, except that with `int8_tables` the
// tables (the 2-D inputs after the ids) may be INT8 rows with their scales,
// which the shared lookup converts; y's rows are layer-normalised in place
// with the gain and offset tensors.
bool bert_tables_are_rows(const Operator& op, bool int8_tables = false);
void bert_layer_norm(const Array<2, float>& y, const Tensor* scale, const Tensor* shift,
                     float epsilon);

}  // namespace zur_eredi::mobile
