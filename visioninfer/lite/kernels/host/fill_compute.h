#pragma once
// Kernels that make tensors from scalars: "range" accumulates start + step
// element by element; "fill_constant" and "fill_constant_batch_size_like"
// write one value into every element. Out's shape is the operator's.

#include <cstdint>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

template <typename T, PrecisionType P>
class RangeCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  void Run() override;
};

// A value converted to an element type: bool is "not 0" (NaN too); integers
// truncate toward zero and saturate at the type's range (NaN gives 0), 8-bit
// integers keep the low 8 bits of the saturated 32-bit value.
template <typename T>
T ConvertFillValue(double value);

class FillConstantCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW> {
 public:
  // dtype 0 (bool), 2, 3, 5, 21; any other fails before Out is touched. A
  // ValueTensor is read by its own precision and must hold an element.
  void Run() override;
  template <typename T>
  void FillConstData();
};

class FillConstantBatchSizeLikeCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW> {
 public:
  // dtype 2, 3, 5, 21.
  void Run() override;
};

}  // namespace varsok::lite::kernels::host
