// Factories of the recognition encoders ("conformer_encoder"); each class
// lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_conformer_encoder_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
