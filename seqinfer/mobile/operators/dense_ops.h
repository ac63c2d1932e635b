// Factories of the dense layers ("full", "switch_full", "matmul", "highway")
// and the parametric rectifier ("prelu"); each class lives in its own source.
#pragma once

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_full_op(const OperatorConfig& config);
Operator* create_switch_full_op(const OperatorConfig& config);
Operator* create_matmul_op(const OperatorConfig& config);
Operator* create_highway_op(const OperatorConfig& config);
Operator* create_prelu_op(const OperatorConfig& config);

// y ← (1 − t)·x + y·t; the three arrays are dense with y's column count.
void kesto_highway_eltwise(const Array<2, const float>& x, const Array<2, const float>& t,
                           const Array<2, float>& y);
// Rectifiers with slopes w: y = x where x > 0, else x·w[0] (1-D), x·w[column]
// (2-D) or x·w[middle index] (3-D). Zero and NaN take the product.
void kesto_prelu_1d(const Array<1, const float>& x, const Array<1, const float>& w,
                    const Array<1, float>& y);
void kesto_prelu_2d(const Array<2, const float>& x, const Array<1, const float>& w,
                    const Array<2, float>& y);
void kesto_prelu_3d(const Array<3, const float>& x, const Array<1, const float>& w,
                    const Array<3, float>& y);

}  // namespace zur_eredi::mobile
