#pragma once
// Enlarges a five-dimensional float tensor along depth, height and width. The
// border is filled by mode: 0 constant, 1 reflect (about the edge elements,
// without repeating them), 2 replicate, 3 circular. Paddings are (before,
// after) pairs and must not be negative; reflect needs each padding below its
// axis's extent, and every mode but constant a non-empty input. A failed check
// throws before anything is written; another mode code writes nothing.

#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::host::math {

// [n, c, d, h, w]; the output's extents must be the input's plus both
// paddings.
void pad3d_ncdhw_func(const TensorLite* input, TensorLite* output, int n, int c, int in_d, int in_h,
                      int in_w, int out_d, int out_h, int out_w, int mode, std::vector<int> pad_h,
                      std::vector<int> pad_w, std::vector<int> pad_d, float pad_value);
// [n, d, h, w, c].
void pad3d_ndhwc_func(const TensorLite* input, TensorLite* output, int n, int c, int in_d, int in_h,
                      int in_w, int out_d, int out_h, int out_w, int mode, std::vector<int> pad_h,
                      std::vector<int> pad_w, std::vector<int> pad_d, float pad_value);

void pad_ncdhw_constant(const float* din, float* dout, int n, int c, int in_d, int in_h, int in_w,
                        int out_d, int out_h, int out_w, int pad_top, int pad_bottom, int pad_left,
                        int pad_right, int pad_front, int pad_back, float pad_value);
void pad_ndhwc_constant(const float* din, float* dout, int n, int c, int in_d, int in_h, int in_w,
                        int out_d, int out_h, int out_w, int pad_top, int pad_bottom, int pad_left,
                        int pad_right, int pad_front, int pad_back, float pad_value);

// The mapped modes read only the paddings before each axis and run over the
// output extents given.
#define VISIONINFER_PAD3D_MAPPED(name)                                                            \
  void name(const float* din, float* dout, int n, int c, int in_d, int in_h, int in_w, int out_d, \
            int out_h, int out_w, int pad_top, int pad_bottom, int pad_left, int pad_right,       \
            int pad_front, int pad_back);
VISIONINFER_PAD3D_MAPPED(pad_ncdhw_reflect)
VISIONINFER_PAD3D_MAPPED(pad_ndhwc_reflect)
VISIONINFER_PAD3D_MAPPED(pad_ncdhw_replicate)
VISIONINFER_PAD3D_MAPPED(pad_ndhwc_replicate)
VISIONINFER_PAD3D_MAPPED(pad_ncdhw_circular)
VISIONINFER_PAD3D_MAPPED(pad_ndhwc_circular)
#undef VISIONINFER_PAD3D_MAPPED

}  // namespace varsok::lite::host::math
