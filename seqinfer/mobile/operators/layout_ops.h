// Factories of the operators that change one tensor's shape or layout:
// "reshape", "transpose", "shift" and "trunc". Each class lives in its own
// source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_reshape_op(const OperatorConfig& config);
Operator* create_transpose_op(const OperatorConfig& config);
Operator* create_shift_op(const OperatorConfig& config);
Operator* create_trunc_op(const OperatorConfig& config);

}  // namespace zur_eredi::mobile
