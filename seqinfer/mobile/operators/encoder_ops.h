// Factories of the recognition encoders ("conformer_encoder",
// "conformer_encoder_v5"); each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_conformer_encoder_op(const OperatorConfig& config);
Operator* create_conformer_encoder_v5_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
