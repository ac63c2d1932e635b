// Factories of the recognition and translation encoders
// ("conformer_encoder", "conformer_encoder_v5", "encoder_block") and of the
// sentence pooling over encoder frames ("sentence_embedding"); each class
// lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_conformer_encoder_op(const OperatorConfig& config);
Operator* create_conformer_encoder_v5_op(const OperatorConfig& config);
Operator* create_encoder_block_op(const OperatorConfig& config);
Operator* create_sentence_embedding_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
