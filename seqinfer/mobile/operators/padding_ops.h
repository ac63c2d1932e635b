// Factories of the padding operators: "pad" (any dimension, constant,
// reflect or replicate) and "padding" (zero frames at the ends of a
// stream). Each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_pad_op(const OperatorConfig& config);
Operator* create_padding_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
