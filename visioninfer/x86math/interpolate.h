#pragma once
// Bilinear and nearest resizing of NCHW float images on x86: the output size
// from size tensors, a scale or fixed sizes, then every plane resampled.

#include <string>
#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// The first element of each tensor as a 32-bit integer; each must hold one.
std::vector<int> get_new_shape(const std::vector<const TensorLite*>& list_new_shape_tensor);

// Every element of the tensor, checked against its buffer.
template <typename T>
std::vector<T> get_new_data_from_tensor(const TensorLite* new_data_tensor);

void bilinear_interp(const float* src, float* dst, float ratio_h, float ratio_w, int in_h,
                     int in_w, int n, int c, int out_h, int out_w, bool align_corners,
                     bool align_mode);

void nearest_interp(const float* src, float* dst, float ratio_h, float ratio_w, int n, int c,
                    int in_h, int in_w, int out_h, int out_w, bool align_corners);

// Size: SizeTensor (two tensors) first; else a Scale tensor or a positive
// scale, then OutSize over either. A size that is not positive, a short size
// source, an unknown method or an X that does not hold its elements fails
// the check before Out is written.
void interpolate(const TensorLite* X, const TensorLite* OutSize,
                 std::vector<const TensorLite*> SizeTensor, const TensorLite* Scale,
                 TensorLite* Out, float scale, int out_h, int out_w, int align_mode,
                 bool align_corners, const std::string& interp_method);

}  // namespace varsok::lite::x86::math
