#pragma once
// The position of the greatest element along one axis. Among equal values,
// and whenever a comparison is unordered (NaN), the later candidate wins.

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::host::math {

// `axis` in [0, rank); the axis must have candidates. Out's shape is set and
// must hold the product of the other axes' extents.
template <typename InType, typename OutType>
void argmax_func(const TensorLite* input, int axis, TensorLite* output);

}  // namespace varsok::lite::host::math
