#pragma once
// The context projection of a sequence convolution: every row of every
// sequence becomes context_length input rows side by side, taken from
// context_start + t · context_stride + k within its own sequence and zero
// where that row falls outside it. col is [rows of the input,
// context_length × width], shaped and allocated by the caller.

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

template <TargetType Target, typename T>
class ContextProjectFunctor {
 public:
  // Rows before the first and after the last of a sequence come out zero;
  // up_pad and down_pad only bound that window. Trainable padding (rows
  // taken from padding_data) is not provided: it fails the check.
  void operator()(const Context<Target>& context, const TensorLite& in,
                  const TensorLite* padding_data, bool padding_trainable, int context_start,
                  int context_length, int context_stride, int up_pad, int down_pad,
                  TensorLite* col) const;
};

}  // namespace varsok::lite::x86::math
