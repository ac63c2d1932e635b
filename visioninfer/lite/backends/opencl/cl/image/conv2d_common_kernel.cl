#include "conv2d_helpers.clh"

// Any ungrouped filter: four adjacent output columns per work item; filter
// rows above the input are skipped instead of read as zeros.
__kernel void conv2d_common(__private const int global_size_dim0,
                            __private const int global_size_dim1,
                            __private const int global_size_dim2,
                            __read_only image2d_t input_image, __read_only image2d_t filter,
                            __read_only image2d_t bias, __write_only image2d_t output_image,
                            __private const int input_width, __private const int input_height,
                            __private const int in_channel_block_length,
                            __private const int output_width, __private const int output_height,
                            __private const int kernel_width, __private const int kernel_height,
                            __private const int stride_width, __private const int stride_height,
                            __private const int padding_width,
                            __private const int padding_height,
                            __private const int dilation_width,
                            __private const int dilation_height) {
  const int cb = get_global_id(0);
  const int wb = get_global_id(1);
  const int r = get_global_id(2);
  if (cb >= global_size_dim0 || wb >= global_size_dim1 || r >= global_size_dim2) return;
  const int n = r / output_height;
  const int h = r % output_height;
  const int x0 = 4 * wb * stride_width - padding_width;
  const int t0 = h * stride_height - padding_height;
  const int skipped = t0 < 0 ? (-t0 + dilation_height - 1) / dilation_height : 0;
  const int y_end = min(t0 + kernel_height * dilation_height, input_height);

  CL_DTYPE4 out[4];
  for (int k = 0; k < 4; ++k) {
    out[k] = conv_bias(bias, cb, (int2)(cb * output_width + 4 * wb + k, r));
  }
  for (int b = 0; b < in_channel_block_length; ++b) {
    int counter = cb * kernel_width * kernel_height + skipped * kernel_width;
    for (int iy = t0 + skipped * dilation_height; iy < y_end; iy += dilation_height) {
      const int row = n * input_height + iy;
      for (int kx = 0; kx < kernel_width; ++kx, ++counter) {
        const CL_DTYPE4 g0 = read_pixel(filter, 4 * b, counter);
        const CL_DTYPE4 g1 = read_pixel(filter, 4 * b + 1, counter);
        const CL_DTYPE4 g2 = read_pixel(filter, 4 * b + 2, counter);
        const CL_DTYPE4 g3 = read_pixel(filter, 4 * b + 3, counter);
        for (int k = 0; k < 4; ++k) {
          const int x = x0 + k * stride_width + kx * dilation_width;
          const CL_DTYPE4 in = read_pixel(input_image, plane_col(b, x, input_width), row);
          out[k] = mad_lanes(in, g0, g1, g2, g3, out[k]);
        }
      }
    }
  }
  const int columns = min(4, output_width - 4 * wb);
  for (int k = 0; k < columns; ++k) {
    write_output(output_image, cb * output_width + 4 * wb + k, r, out[k]);
  }
}
