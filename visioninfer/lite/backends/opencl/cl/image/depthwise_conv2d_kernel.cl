#include "conv2d_helpers.clh"

// One output pixel per work item; the filter pixel of tap (kx, ky) carries
// the block's four channels.
__kernel void depth_conv2d_3x3(__private const int global_size_dim0,
                               __private const int global_size_dim1,
                               __private const int global_size_dim2,
                               __read_only image2d_t input, __read_only image2d_t filter,
                               __read_only image2d_t bias, __write_only image2d_t output_image,
                               __private const int stride_h, __private const int stride_w,
                               __private const int offset, __private const int dilation,
                               __private const int input_c, __private const int input_width,
                               __private const int input_height, __private const int output_width,
                               __private const int output_height) {
  const int cb = get_global_id(0);
  const int wb = get_global_id(1);
  const int r = get_global_id(2);
  if (cb >= global_size_dim0 || wb >= global_size_dim1 || r >= global_size_dim2) return;
  const int n = r / output_height;
  const int h = r % output_height;
  const int2 out_pos = (int2)(cb * output_width + wb, r);
  CL_DTYPE4 out = conv_bias(bias, cb, out_pos);
  for (int ky = 0; ky < 3; ++ky) {
    const int row = plane_row(n, h * stride_h + offset - 1 + ky * dilation, input_height);
    for (int kx = 0; kx < 3; ++kx) {
      const int col = plane_col(cb, wb * stride_w + offset - 1 + kx * dilation, input_width);
      out = mad(read_pixel(input, col, row), read_pixel(filter, cb * 3 + kx, ky), out);
    }
  }
  write_output(output_image, out_pos.x, out_pos.y, out);
}

// Two adjacent output columns per work item, stride 1 and dilation 1: the
// four input columns of a row are read once for both.
__kernel void depth_conv2d_3x3s1(__private const int ou_ch_blk, __private const int ou_w_blk,
                                 __private const int ou_nh, __read_only image2d_t input,
                                 __read_only image2d_t filter, __read_only image2d_t bias,
                                 __write_only image2d_t output_image, __private const int stride,
                                 __private const int pad, __private const int dilation,
                                 __private const int in_ch, __private const int in_w,
                                 __private const int in_h, __private const int ou_w,
                                 __private const int ou_h) {
  const int cb = get_global_id(0);
  const int wb = get_global_id(1);
  const int r = get_global_id(2);
  if (cb >= ou_ch_blk || wb >= ou_w_blk || r >= ou_nh) return;
  const int c0 = 2 * wb;
  const int n = r / ou_h;
  const int h = r % ou_h;
  const bool second = c0 + 1 < ou_w;
  CL_DTYPE4 out0 = conv_bias(bias, cb, (int2)(cb * ou_w + c0, r));
  CL_DTYPE4 out1 = second ? conv_bias(bias, cb, (int2)(cb * ou_w + c0 + 1, r)) : (CL_DTYPE4)0;
  for (int ky = 0; ky < 3; ++ky) {
    const int row = plane_row(n, h - pad + ky, in_h);
    CL_DTYPE4 in[4];
    for (int j = 0; j < 4; ++j) in[j] = read_pixel(input, plane_col(cb, c0 - pad + j, in_w), row);
    for (int kx = 0; kx < 3; ++kx) {
      const CL_DTYPE4 w = read_pixel(filter, cb * 3 + kx, ky);
      out0 = mad(in[kx], w, out0);
      out1 = mad(in[kx + 1], w, out1);
    }
  }
  write_output(output_image, cb * ou_w + c0, r, out0);
  if (second) write_output(output_image, cb * ou_w + c0 + 1, r, out1);
}
