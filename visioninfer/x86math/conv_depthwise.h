#pragma once
// The depthwise 3×3 fast path of the x86 float convolution: blocks the
// input and the filter into channel vectors, pads, convolves with the bias
// and the fused relu or relu6, and unblocks into Output. Not registered:
// the convolution kernel creates one for the shapes it suits (channels a
// multiple of 4). Needs a processor with AVX2 and FMA.

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86 {

template <typename T>
class DepthwiseConv;

template <>
class DepthwiseConv<float>
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  DepthwiseConv() = default;
  ~DepthwiseConv() override;

  // Works on the ConvParam the kernel holds; fails the check for a channel
  // count that is not a multiple of 4.
  void Run() override;

 private:
  // Scratch kept from run to run, so a steady model reallocates nothing.
  TensorLite packed_input_;
  TensorLite padded_input_;
  TensorLite packed_filter_;
  TensorLite packed_output_;
};

}  // namespace varsok::lite::kernels::x86
