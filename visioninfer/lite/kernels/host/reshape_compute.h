#pragma once
// View kernels: Out gets X's elements under the shape that the operator's
// inference already gave it. A shape whose element count differs from X's
// fails instead of leaving Out with fewer bytes than it claims.

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

// Out keeps its shape and takes X's elements, shared or copied; fails when the
// element counts differ.
void View(const TensorLite& x, TensorLite* out, bool share);

using AnyHostKernel = KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny>;

// reshape, reshape2, flatten, flatten2: shares X when inplace, copies otherwise.
class ReshapeCompute : public AnyHostKernel {
 public:
  void Run() override;
};

// Always copy.
class SqueezeCompute : public AnyHostKernel {
 public:
  void Run() override;
};
class Squeeze2Compute : public AnyHostKernel {
 public:
  void Run() override;
};
class UnsqueezeCompute : public AnyHostKernel {
 public:
  void Run() override;
};
class Unsqueeze2Compute : public AnyHostKernel {
 public:
  void Run() override;
};

// shape: X's dimensions as int32 (low 32 bits); is_empty: whether X has no
// elements; lod_array_length: the number of tensors in the array.
class ShapeCompute : public AnyHostKernel {
 public:
  void Run() override;
};
class IsEmptyCompute : public AnyHostKernel {
 public:
  void Run() override;
};
class LoDArrayLengthCompute : public AnyHostKernel {
 public:
  void Run() override;
};

}  // namespace varsok::lite::kernels::host
