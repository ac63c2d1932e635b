#pragma once
// Max and average pooling over {N, C, H, W} and {N, C, D, H, W} tensors,
// their gradients, and max pooling that records where each maximum came
// from. Windows are fixed (stride, kernel and the padding before each axis,
// clipped to the input) or adaptive ([floor(p·L/O), ceil((p+1)·L/O))). The
// caller shapes every tensor; the forward passes write every output
// element (on x86), the gradients add into the input gradient where its
// storage lies.

#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// The lowest finite float: the start of every max, also in double.
inline constexpr float kPoolLowest = -3.40282347e38f;

template <typename T>
class MaxPool {
 public:
  T initial() const { return static_cast<T>(kPoolLowest); }
  void compute(const T& x, T* y) const { *y = *y > x ? *y : x; }
  void finalize(const T& /*pool_size*/, T* /*y*/) const {}
};

template <typename T>
class AvgPool {
 public:
  T initial() const { return static_cast<T>(0); }
  void compute(const T& x, T* y) const { *y += x; }
  void finalize(const T& pool_size, T* y) const { *y /= pool_size; }
};

template <typename T>
class MaxPoolGrad {
 public:
  // dy to x when x is the window's maximum y, as a product, so a NaN or
  // infinite dy reaches the whole window.
  void compute(const T& x, const T& y, const T& dy, T /*scale*/, T* dx) const {
    *dx += dy * static_cast<T>(x == y);
  }
};

template <typename T>
class AvgPoolGrad {
 public:
  void compute(const T& /*x*/, const T& /*y*/, const T& dy, T scale, T* dx) const {
    *dx += scale * dy;
  }
};

template <TargetType Target, typename PoolProcess, typename T>
class Pool2dFunctor {
 public:
  // paddings entries 0 (top) and 2 (left) are read.
  void operator()(const Context<Target>& context, const TensorLite* input,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, PoolProcess pool_process, bool exclusive,
                  bool adaptive, TensorLite* output) const;
};

template <TargetType Target, typename PoolProcess, typename T>
class Pool3dFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, PoolProcess pool_process, bool exclusive,
                  bool adaptive, TensorLite* output) const;
};

template <TargetType Target, typename PoolProcess, typename T>
class Pool2dGradFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const TensorLite& output, const TensorLite& output_grad,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, PoolProcess pool_grad_process, bool exclusive,
                  bool adaptive, TensorLite* input_grad) const;
};

template <TargetType Target, typename PoolProcess, typename T>
class Pool3dGradFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const TensorLite& output, const TensorLite& output_grad,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, PoolProcess pool_grad_process, bool exclusive,
                  bool adaptive, TensorLite* input_grad) const;
};

// dy to the first window element equal to the output; fixed windows.
template <TargetType Target, typename T>
class MaxPool2dGradFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const TensorLite& output, const TensorLite& output_grad,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, TensorLite* input_grad) const;
};

template <TargetType Target, typename T>
class MaxPool3dGradFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const TensorLite& output, const TensorLite& output_grad,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, TensorLite* input_grad) const;
};

// The mask holds each maximum's position in its plane (volume), or −1.
template <TargetType Target, typename T1, typename T2>
class MaxPool2dWithIndexFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, bool adaptive, TensorLite* output,
                  TensorLite* mask) const;
};

template <TargetType Target, typename T1, typename T2>
class MaxPool3dWithIndexFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& input,
                  const std::vector<int>& ksize, const std::vector<int>& strides,
                  const std::vector<int>& paddings, bool adaptive, TensorLite* output,
                  TensorLite* mask) const;
};

// Output gradients to the recorded positions; a position outside the plane
// (−1 among them) names no element and adds nothing.
template <TargetType Target, typename T1, typename T2>
class MaxPool2dWithIndexGradFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& output_grad,
                  const TensorLite& mask, const std::vector<int>& ksize,
                  const std::vector<int>& strides, const std::vector<int>& paddings,
                  bool adaptive, TensorLite* input_grad) const;
};

template <TargetType Target, typename T1, typename T2>
class MaxPool3dWithIndexGradFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& output_grad,
                  const TensorLite& mask, const std::vector<int>& ksize,
                  const std::vector<int>& strides, const std::vector<int>& paddings,
                  bool adaptive, TensorLite* input_grad) const;
};

}  // namespace varsok::lite::x86::math
