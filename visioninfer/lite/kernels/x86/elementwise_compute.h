#pragma once
// Elementwise X ∘ Y on x86 with Y broadcast over X: Y, without its trailing
// 1s, covers a run of X's dimensions from the axis (by default ending at
// X's last), each equal to X's or, at one position, 1. X is viewed as
// [pre, n, post].

#include <cstdint>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86 {

template <typename T>
struct SubFunctor {
  T operator()(T a, T b) const { return a - b; }
};
template <typename T>
struct AddFunctor {
  T operator()(T a, T b) const { return a + b; }
};
template <typename T>
struct MulFunctor {
  T operator()(T a, T b) const { return a * b; }
};

// dims without its trailing 1s; empty when every dimension is 1.
DDimLite trim_trailing_singular_dims(const DDimLite& dims);

// pre, n and post of X around the trimmed Y placed at `axis`; mid_flag 1
// when Y is 1 where X is not, which broadcasts Y across that dimension.
// Fails the check where Y differs from X and is not 1.
void get_mid_dims(const DDimLite& x_dims, const DDimLite& y_dims, int axis, int* pre, int* n,
                  int* post, int* mid_flag);

// Out = functor(X, Y) elementwise in X's shape; every shape is checked
// before an element is written. Out may be X.
template <typename Functor, TargetType Target, typename T, typename OutType = T>
void ElementwiseComputeEx(const Context<Target>& context, const TensorLite* x,
                          const TensorLite* y, int axis, Functor functor, TensorLite* z);

}  // namespace varsok::lite::kernels::x86
