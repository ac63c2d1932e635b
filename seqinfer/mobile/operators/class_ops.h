// Factories of the class-factored output layers ("class_full",
// "class_softmax", "class_softmax_out_two") and the range softmax and
// target lookup they share; each class lives in its own source.
#pragma once

#include "seqinfer/core/array.h"
#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_class_full_op(const OperatorConfig& config);
Operator* create_class_softmax_op(const OperatorConfig& config);
Operator* create_class_softmax_out_two_op(const OperatorConfig& config);

// Softmax over elements [first, end) in place, or from src into the same
// positions of dst; an empty range changes nothing.
void kesto_class_softmax(Array<1, float>& a, int first, int end);
void kesto_class_softmax(const Array<1, float>& src, Array<1, float>& dst, int first, int end);
// out[i][0] = in[i][idx[i]], 0 where idx[i] is -1.
void kesto_cal_class_likely_hood(const Array<2, float>& in, const Array<1, float>& idx,
                                 Array<2, float>& out);
void kesto_log10(const Array<2, float>& in, Array<2, float>& out);

// Whether every value of `t` truncates to an index in [lo, hi].
bool class_indices_within(const Tensor* t, int64_t lo, int64_t hi);
// Whether every input is a FLOAT32 tensor with data and every output (one
// at least) is FLOAT32.
bool class_tensors_float(const Operator& op);

}  // namespace zur_eredi::mobile
