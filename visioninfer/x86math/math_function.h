#pragma once
// The x86 math library's basic tensor routines: constant fills, axis
// permutations of rank 1 to 6, and row and column reductions. The function
// objects hold no state; callers make one for each use.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// The engine's half-precision value: its 16 bits, moved unchanged here.
struct float16 {
  uint16_t x;
};

// Writes num into every element; the tensor already holds their storage.
template <TargetType Target, typename T>
struct SetConstant {
  void operator()(const Context<Target>& context, TensorLite* tensor, T num) const;
};

// Puts the tensor on x86 as float storage and fills it with value.
template <TargetType Target>
void set_constant_with_place(const Context<Target>& context, TensorLite* tensor, float value);

// Output dimension i is input dimension axis[i]; out is shaped and
// allocated by the caller. Only the first Rank entries of axis are used.
template <TargetType Target, typename T, int Rank>
struct Transpose {
  void operator()(const Context<Target>& context, const TensorLite& in, TensorLite* out,
                  const std::vector<int>& axis) const;
};

// output[i, j] = input[i, j] + vector[j], rows the first extent.
template <TargetType Target, typename T>
struct RowwiseAdd {
  void operator()(const Context<Target>& context, const TensorLite& input, const TensorLite& vector,
                  TensorLite* output) const;
};

template <TargetType Target, typename T>
struct ColwiseSum {
  void operator()(const Context<Target>& context, const TensorLite& input, TensorLite* out) const;
};

template <TargetType Target, typename T>
struct RowwiseSum {
  void operator()(const Context<Target>& context, const TensorLite& input, TensorLite* out) const;
};

template <TargetType Target, typename T>
struct RowwiseMean {
  void operator()(const Context<Target>& context, const TensorLite& input, TensorLite* out) const;
};

}  // namespace varsok::lite::x86::math
