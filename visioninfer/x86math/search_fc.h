#pragma once
// A fully connected layer over a two-dimensional input: Out = X · Wᵀ + b
// with W [out, in] and b [out], one GEMM for the whole batch.

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

template <TargetType Target, typename T>
class SearchFcFunctor {
 public:
  // Out is shaped [batch, out] by the caller. X must be [batch, in] and b
  // hold out values; both are checked before Out is written.
  void operator()(const Context<Target>& context, const TensorLite& X, const TensorLite& W,
                  const TensorLite& b, TensorLite* Out, int out_size);
};

}  // namespace varsok::lite::x86::math
