#include "conv2d_helpers.clh"

// Depthwise filters of any size, one output pixel per work item. The host's
// offset is the filter height's half minus the top padding on both axes, so
// that half comes back out of each axis and non-square filters stay aligned.
__kernel void depth_conv2d(__private const int global_size_dim0,
                           __private const int global_size_dim1,
                           __private const int global_size_dim2, __read_only image2d_t input,
                           __read_only image2d_t filter, __read_only image2d_t bias,
                           __write_only image2d_t output_image, __private const int stride_h,
                           __private const int stride_w, __private const int offset,
                           __private const int input_c, __private const int dilation,
                           __private const int input_width, __private const int input_height,
                           __private const int output_width, __private const int output_height,
                           __private const int filter_width, __private const int filter_height) {
  const int cb = get_global_id(0);
  const int wb = get_global_id(1);
  const int r = get_global_id(2);
  if (cb >= global_size_dim0 || wb >= global_size_dim1 || r >= global_size_dim2) return;
  const int n = r / output_height;
  const int h = r % output_height;
  const int x0 = wb * stride_w + offset - filter_height / 2;
  const int y0 = h * stride_h + offset - filter_height / 2;
  const int2 out_pos = (int2)(cb * output_width + wb, r);
  CL_DTYPE4 out = conv_bias(bias, cb, out_pos);
  for (int fy = 0; fy < filter_height; ++fy) {
    const int row = plane_row(n, y0 + fy * dilation, input_height);
    for (int fx = 0; fx < filter_width; ++fx) {
      const int col = plane_col(cb, x0 + fx * dilation, input_width);
      out = mad(read_pixel(input, col, row), read_pixel(filter, cb * filter_width + fx, fy), out);
    }
  }
  write_output(output_image, out_pos.x, out_pos.y, out);
}
