#pragma once
// Softmax over a two-dimensional tensor (B rows, C classes) with the classes
// split as A × R: each row's softmax runs along A for every one of the R
// interleaved positions (class c = a·R + r), so an inner axis of a larger
// tensor is computed on its two-dimensional view. Y has X's shape.

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// Values below −64 become −64.
template <typename T>
struct ValueClip {
  T operator()(T x) const { return x < static_cast<T>(-64) ? static_cast<T>(-64) : x; }
};

// Shift by the row's maximum, exponentiate after the clip, normalise each
// axis group.
template <TargetType Target, typename T, bool is_test>
class SoftmaxEigen {
 public:
  void operator()(const Context<Target>& context, int axis_dim, const TensorLite* X,
                  TensorLite* Y) const;
};

// The float inference form takes its row routine from the jit lookup; every
// other form computes as SoftmaxEigen does.
template <TargetType Target, typename T, bool is_test>
class SoftmaxFunctor {
 public:
  void operator()(const Context<Target>& context, int axis_dim, const TensorLite* X,
                  TensorLite* Y) const;
};

// dX = (dY − Σ over the axis group of Y·dY) × Y.
template <TargetType Target, typename T>
class SoftmaxGradEigen {
 public:
  void operator()(const Context<Target>& context, int axis_dim, const TensorLite* y,
                  const TensorLite* y_grad, TensorLite* x_grad) const;
};

template <TargetType Target, typename T>
class SoftmaxGradFunctor {
 public:
  void operator()(const Context<Target>& context, int axis_dim, const TensorLite* y,
                  const TensorLite* y_grad, TensorLite* x_grad) const;
};

}  // namespace varsok::lite::x86::math
