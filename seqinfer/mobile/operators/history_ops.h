// Factories of the two operators whose result depends on more than the
// current input: "dropout" (the graph's random generator, replayed over the
// frames that stream chunks share) and "cusum" (a running sum carried from
// chunk to chunk). Each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_dropout_op(const OperatorConfig& config);
Operator* create_cusum_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
