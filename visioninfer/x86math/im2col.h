#pragma once
// Unfolding an image [C, H, W] into a column tensor, and folding one back by
// summation: layout kChannelsFirst is [C, KH, KW, OH, OW] (the convolution's
// matrix operand), kOutputFirst is [OH, OW, C, KH, KW]. Volumes [C, D, H, W]
// unfold into [C, KD, KH, KW, OD, OH, OW]. The column tensor, or for a fold
// the image, is shaped by the caller; a fold adds into what is there.

#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

enum class ColFormat { kChannelsFirst = 0, kOutputFirst = 1 };

template <ColFormat Format, TargetType Target, typename T>
class Im2ColFunctor {
 public:
  // Only padding entries 0 and 1 (top, left) are read.
  void operator()(const Context<Target>& context, const TensorLite& im,
                  const std::vector<int>& dilation, const std::vector<int>& stride,
                  const std::vector<int>& padding, TensorLite* col) const;
};

template <ColFormat Format, TargetType Target, typename T>
class Col2ImFunctor {
 public:
  // padding is {top, left, bottom, right}; the sizes are checked first.
  void operator()(const Context<Target>& context, const TensorLite& col,
                  const std::vector<int>& dilation, const std::vector<int>& stride,
                  const std::vector<int>& padding, TensorLite* im) const;
};

template <TargetType Target, typename T>
class Vol2ColFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& vol,
                  const std::vector<int>& dilations, const std::vector<int>& strides,
                  const std::vector<int>& paddings, TensorLite* col) const;
};

template <TargetType Target, typename T>
class Col2VolFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& col,
                  const std::vector<int>& dilations, const std::vector<int>& strides,
                  const std::vector<int>& paddings, TensorLite* vol) const;
};

// The format-0 unfolding's general path and its stride-1, dilation-1,
// padding-1 path.
template <typename T>
void im2col_common(const TensorLite& im, const std::vector<int>& dilation,
                   const std::vector<int>& stride, const std::vector<int>& padding,
                   TensorLite* col);
template <typename T>
void im2col_sh1sw1dh1dw1ph1pw1(const TensorLite& im, TensorLite* col);

}  // namespace varsok::lite::x86::math
