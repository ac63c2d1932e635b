// Factories of the three-source mean ("reduce_mean") and the softmax
// ("softmax"); each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_reduce_mean_op(const OperatorConfig& config);
Operator* create_softmax_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
