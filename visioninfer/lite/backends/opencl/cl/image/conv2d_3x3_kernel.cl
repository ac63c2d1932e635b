#include "conv2d_helpers.clh"

inline CL_DTYPE lane_of(CL_DTYPE4 v, int lane) {
  return lane == 0 ? v.x : lane == 1 ? v.y : lane == 2 ? v.z : v.w;
}

// Grouped 3 × 3 filters, one output pixel per work item: each of the block's
// four output channels sums over its own group's input channels.
__kernel void conv2d_3x3(__private const int global_size_dim0,
                         __private const int global_size_dim1,
                         __private const int global_size_dim2, __read_only image2d_t input_image,
                         __read_only image2d_t filter, __read_only image2d_t bias,
                         __write_only image2d_t output_image, __private const int stride,
                         __private const int offset, __private const int input_c,
                         __private const int dilation, __private const int input_width,
                         __private const int input_height, __private const int output_width,
                         __private const int output_height, __private const int output_c,
                         __private const int filter_tensor_c, __private const int filter_width,
                         __private const int filter_height, __private const int group,
                         __private const int input_tensor_c) {
  const int cb = get_global_id(0);
  const int wb = get_global_id(1);
  const int r = get_global_id(2);
  if (cb >= global_size_dim0 || wb >= global_size_dim1 || r >= global_size_dim2) return;
  const int n = r / output_height;
  const int h = r % output_height;
  const int cx = wb * stride + offset;
  const int cy = h * stride + offset;
  const int2 out_pos = (int2)(cb * output_width + wb, r);
  const int per_group = output_c / group;
  CL_DTYPE sums[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const int co = 4 * cb + i;
    if (co >= output_c) break;
    const int first = (co / per_group) * filter_tensor_c;
    CL_DTYPE sum = 0;
    for (int f = 0; f < filter_tensor_c; ++f) {
      const int ci = first + f;
      for (int ky = 0; ky < 3; ++ky) {
        const int row = plane_row(n, cy + (ky - 1) * dilation, input_height);
        for (int kx = 0; kx < 3; ++kx) {
          const int col = plane_col(ci / 4, cx + (kx - 1) * dilation, input_width);
          const CL_DTYPE value = lane_of(read_pixel(input_image, col, row), ci % 4);
          const CL_DTYPE weight =
              lane_of(read_pixel(filter, (f / 4) * 3 + kx, co * 3 + ky), f % 4);
          sum = mad(weight, value, sum);
        }
      }
    }
    sums[i] = sum;
  }
  const CL_DTYPE4 out =
      conv_bias(bias, cb, out_pos) + (CL_DTYPE4)(sums[0], sums[1], sums[2], sums[3]);
  write_output(output_image, out_pos.x, out_pos.y, out);
}
