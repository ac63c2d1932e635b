#pragma once
// "stack" lays its inputs out as [pre][N][post]; "unstack" takes output j
// from axis position j of every outer position. 4-byte elements move as raw
// blocks. Every input must hold the first input's elements, and the axis must
// lie in range, before anything is copied.

#include "visioninfer/lite/core/kernel.h"

namespace varsok::lite::kernels::host {

template <typename T, PrecisionType P>
class StackCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  void Run() override;
};

// Registered under kFloat for both element types.
template <typename T, PrecisionType P>
class UnstackCompute : public KernelLite<TargetType::kHost, PrecisionType::kFloat,
                                         DataLayoutType::kAny> {
 public:
  void Run() override;
};

}  // namespace varsok::lite::kernels::host
