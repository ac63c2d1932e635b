#pragma once
// The element-wise loop that "sin" and "cos" share.

#include <limits>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {

// Out[i] = f(X[i]) over X's elements; an Out or a buffer smaller than X is
// refused rather than written or read past.
template <float (*F)(float)>
void ApplyToEachElement(const operators::TrigonometricParam& p) {
  Check(p.X && p.Out);
  const int64_t count = p.X->numel();
  Check(count >= 0 && p.Out->numel() >= count);
  Check(count == 0 || (p.X->precision() == PrecisionType::kFloat &&
                       p.X->memory_size() >= static_cast<size_t>(count) * sizeof(float)));
  float* out = p.Out->mutable_data<float>();
  if (count == 0) return;
  const float* in = p.X->data<float>();
  for (int64_t i = 0; i < count; ++i) out[i] = F(in[i]);
}

}  // namespace varsok::lite::kernels::host
