#pragma once
// The flat float view that the x86 element-wise kernels share: X read as n
// floats, Out allocated as n floats. A buffer too small for X's shape, or an
// Out of another count, is refused before anything is written.

#include <cstdint>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86 {

struct FloatMap {
  const float* in;
  float* out;
  int64_t n;
};

inline FloatMap MapFloats(const TensorLite* x, TensorLite* out) {
  Check(x != nullptr && out != nullptr);
  const int64_t n = x->numel();
  // Out's shape is the op's; it must take X's n values.
  Check(n >= 0 && out->numel() >= n);
  Check(n == 0 || (x->precision() == PrecisionType::kFloat &&
                   x->memory_size() >= static_cast<size_t>(n) * sizeof(float)));
  float* data = out->mutable_data<float>();
  return {n == 0 ? nullptr : x->data<float>(), data, n};
}

}  // namespace varsok::lite::kernels::x86
