#include "conv2d_helpers.clh"

// Four output columns per work item, spaced by the global width extent, each
// weight set read once for the four. `surplus` padding lanes of the last
// input channel block are left out (0 when the channels fill every block).
inline void conv2d_1x1(int global_size_dim0, int global_size_dim1, int global_size_dim2,
                       __read_only image2d_t input_image, __read_only image2d_t filter,
                       __read_only image2d_t bias, __write_only image2d_t output_image,
                       int stride, int offset, int input_c_block, int surplus,
                       int input_width, int input_height, int output_height, int old_w) {
  const int cb = get_global_id(0);
  const int wb = get_global_id(1);
  const int r = get_global_id(2);
  if (cb >= global_size_dim0 || wb >= global_size_dim1 || r >= global_size_dim2) return;
  const int n = r / output_height;
  const int row = plane_row(n, (r % output_height) * stride + offset, input_height);

  int wk[4];
  int xk[4];
  CL_DTYPE4 out[4];
  for (int k = 0; k < 4; ++k) {
    wk[k] = wb + k * global_size_dim1;
    xk[k] = wk[k] * stride + offset;
    out[k] = conv_bias(bias, cb, (int2)(cb * old_w + wk[k], r));
  }
  const CL_DTYPE4 keep = (CL_DTYPE4)(1, surplus < 3, surplus < 2, surplus < 1);
  for (int i = 0; i < input_c_block; ++i) {
    const CL_DTYPE4 w0 = read_pixel(filter, cb, 4 * i);
    const CL_DTYPE4 w1 = read_pixel(filter, cb, 4 * i + 1);
    const CL_DTYPE4 w2 = read_pixel(filter, cb, 4 * i + 2);
    const CL_DTYPE4 w3 = read_pixel(filter, cb, 4 * i + 3);
    for (int k = 0; k < 4; ++k) {
      CL_DTYPE4 in = read_pixel(input_image, plane_col(i, xk[k], input_width), row);
      if (i == input_c_block - 1) in *= keep;
      out[k] = mad_lanes(in, w0, w1, w2, w3, out[k]);
    }
  }
  for (int k = 0; k < 4; ++k) {
    if (wk[k] < old_w) write_output(output_image, cb * old_w + wk[k], r, out[k]);
  }
}

__kernel void conv2d_1x1_opt(__private const int global_size_dim0,
                             __private const int global_size_dim1,
                             __private const int global_size_dim2,
                             __read_only image2d_t input_image, __read_only image2d_t filter,
                             __read_only image2d_t bias, __write_only image2d_t output_image,
                             __private const int stride, __private const int offset,
                             __private const int input_c_block, __private const int input_c_origin,
                             __private const int dilation, __private const int input_width,
                             __private const int input_height, __private const int output_width,
                             __private const int output_height, __private const int old_w) {
  conv2d_1x1(global_size_dim0, global_size_dim1, global_size_dim2, input_image, filter, bias,
             output_image, stride, offset, input_c_block, 4 * input_c_block - input_c_origin,
             input_width, input_height, output_height, old_w);
}

__kernel void conv2d_1x1_simple(__private const int global_size_dim0,
                                __private const int global_size_dim1,
                                __private const int global_size_dim2,
                                __read_only image2d_t input_image, __read_only image2d_t filter,
                                __read_only image2d_t bias, __write_only image2d_t output_image,
                                __private const int stride, __private const int offset,
                                __private const int input_c, __private const int input_c_origin,
                                __private const int dilation, __private const int input_width,
                                __private const int input_height, __private const int output_width,
                                __private const int output_height, __private const int old_w) {
  conv2d_1x1(global_size_dim0, global_size_dim1, global_size_dim2, input_image, filter, bias,
             output_image, stride, offset, input_c, 0, input_width, input_height, output_height,
             old_w);
}
