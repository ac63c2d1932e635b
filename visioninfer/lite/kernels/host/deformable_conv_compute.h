#pragma once
// The two routines of the deformable convolution kernel, open to its tests
// and benchmarks.

#include <cstdint>

namespace varsok::lite {
class TensorLite;
}

namespace varsok::lite::kernels::host {

// Fills the column buffer of one pass: row c·kh·kw + t, column
// (s, y, x) holds mask · bilinear sample of channel c at tap t of image s.
template <typename T>
void ModulatedDeformableIm2colCPUKernel(int32_t num_kernels, const T* data_im, const T* data_offset,
                                        const T* data_mask, int32_t height, int32_t width,
                                        int32_t kernel_h, int32_t kernel_w, int32_t pad_h,
                                        int32_t pad_w, int32_t stride_h, int32_t stride_w,
                                        int32_t dilation_h, int32_t dilation_w,
                                        int32_t channel_per_deformable_group, int32_t batch_size,
                                        int32_t num_channels, int32_t deformable_group,
                                        int32_t height_col, int32_t width_col, T* data_col);

// Out[M, P] = alpha · X[M, K] · Y[K, P] + beta, M and P from Out's shape.
// Out's earlier contents are not read.
template <typename T>
void MatMul(const TensorLite& x, const TensorLite& y, T alpha, TensorLite* out, T beta);

}  // namespace varsok::lite::kernels::host
