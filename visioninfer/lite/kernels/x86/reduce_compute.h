#pragma once
// Sums and means of a float tensor over listed axes (a negative one counts
// from the end) or over all its elements, accumulated in single precision.

#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86 {

struct SumFunctor {
  static constexpr bool kMean = false;
};
struct MeanFunctor {
  static constexpr bool kMean = true;
};

// Out receives the reduction of `input` over `axes`; Out's shape (with the
// kept axes of extent 1 removed under keep_dim) must be the preserved axes'
// extents. Repeated or out-of-range axes fail before anything is written.
template <TargetType Target, typename T, typename Functor>
void ReduceFunctor(const TensorLite& input, TensorLite* output, const std::vector<int>& axes,
                   bool keep_dim);

}  // namespace varsok::lite::kernels::x86
