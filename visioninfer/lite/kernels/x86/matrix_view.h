#pragma once
// A tensor seen as a matrix: the same buffer with the shape that folds the
// dimensions before num_col_dims into rows and the rest into columns. No
// element is copied.

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86 {

inline TensorLite ReshapeToMatrix(const TensorLite& tensor, int num_col_dims) {
  if (tensor.dims().size() == 2) return tensor;
  TensorLite view;
  view.ShareDataWith(tensor);
  view.Resize(tensor.dims().Flatten2D(num_col_dims));
  return view;
}

}  // namespace varsok::lite::kernels::x86
