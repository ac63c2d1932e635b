// Factories of the operators that only move rows and blocks: "concat",
// "broadcast_concat", "repeat", "slice", "switch_slice", "get_last_time" and
// "downsample", and their two kernels. Each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_concat_op(const OperatorConfig& config);
Operator* create_broadcast_concat_op(const OperatorConfig& config);
Operator* create_repeat_op(const OperatorConfig& config);
Operator* create_slice_op(const OperatorConfig& config);
Operator* create_switch_slice_op(const OperatorConfig& config);
Operator* create_get_last_time_op(const OperatorConfig& config);
Operator* create_downsample_op(const OperatorConfig& config);

// y's first x0.cols columns take x0; then x1's rows, repeated down y, take
// the next x1.cols columns. Rows past the last whole block of x1.rows get no
// x1 part, and none does when x1 has more rows than y.
void kesto_broadcast_concat(const Array<2, const float>& x0, const Array<2, const float>& x1,
                            const Array<2, float>& y);
// y (one row of x.cols values) = the last row of x.
void kesto_get_last_frame(const Array<2, const float>& x, const Array<2, float>& y);

// Product of dims [from, to) of t; 1 for an empty range.
int64_t dims_product(const Tensor* t, int from, int to);

}  // namespace zur_eredi::mobile
