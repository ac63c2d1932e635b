// Factories of the operators that hand tensors to the application's
// callbacks: "call_back" (the graph's duration callback, in place) and
// "common_callback" (a callback registered under the operator's name that
// returns every output). Each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_call_back_op(const OperatorConfig& config);
Operator* create_common_callback_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
