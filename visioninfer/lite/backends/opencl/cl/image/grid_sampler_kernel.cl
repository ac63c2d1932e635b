
// One work item per (channel group c, column w, four rows of one image): the
// rows' grid points sit in the lanes of two grid pixels. Rows past the
// image's height are skipped, so heights need not be multiples of 4.
__kernel void grid_sampler(__read_only image2d_t input, __read_only image2d_t grid,
                           __write_only image2d_t output, __private const int out_height,
                           __private const int out_width) {
  const int c = get_global_id(0);
  const int w = get_global_id(1);
  const int groups = (out_height + 3) / 4;
  const int n = get_global_id(2) / groups;
  const int h = (get_global_id(2) % groups) * 4;
  const int grid_row = n * out_width + w;
  const CL_DTYPE4 gx = READ_IMG_TYPE(CL_DTYPE_CHAR, grid, SAMPLER, (int2)(h / 2, grid_row));
  const CL_DTYPE4 gy = READ_IMG_TYPE(CL_DTYPE_CHAR, grid, SAMPLER, (int2)(h / 2 + 1, grid_row));
  const CL_DTYPE gxs[4] = {gx.x, gx.y, gx.z, gx.w};
  const CL_DTYPE gys[4] = {gy.x, gy.y, gy.z, gy.w};
  const int x_base = c * out_width;
  const int y_base = n * out_height;
  for (int j = 0; j < 4 && h + j < out_height; ++j) {
    const float x = (float)((gxs[j] + (CL_DTYPE)1) * (CL_DTYPE)(out_width - 1) / (CL_DTYPE)2);
    const float y = (float)((gys[j] + (CL_DTYPE)1) * (CL_DTYPE)(out_height - 1) / (CL_DTYPE)2);
    const float fx0 = floor(x);
    const float fy0 = floor(y);
    const int x0 = (int)fx0;
    const int y0 = (int)fy0;
    const CL_DTYPE xs = (CL_DTYPE)(x - fx0);
    const CL_DTYPE xe = (CL_DTYPE)(fx0 + 1 - x);
    const CL_DTYPE ys = (CL_DTYPE)(y - fy0);
    const CL_DTYPE ye = (CL_DTYPE)(fy0 + 1 - y);
    const bool in_x0 = x0 >= 0 && x0 < out_width;
    const bool in_x1 = x0 + 1 >= 0 && x0 + 1 < out_width;
    const bool in_y0 = y0 >= 0 && y0 < out_height;
    const bool in_y1 = y0 + 1 >= 0 && y0 + 1 < out_height;
    const CL_DTYPE4 zero = (CL_DTYPE4)0;
    const CL_DTYPE4 i00 = in_x0 && in_y0 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                                         (int2)(x_base + x0, y_base + y0))
                                         : zero;
    const CL_DTYPE4 i10 = in_x1 && in_y0 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                                         (int2)(x_base + x0 + 1, y_base + y0))
                                         : zero;
    const CL_DTYPE4 i01 = in_x0 && in_y1 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                                         (int2)(x_base + x0, y_base + y0 + 1))
                                         : zero;
    const CL_DTYPE4 i11 = in_x1 && in_y1 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                                         (int2)(x_base + x0 + 1, y_base + y0 + 1))
                                         : zero;
    const CL_DTYPE4 out = i00 * (CL_DTYPE4)(xe * ye) + i10 * (CL_DTYPE4)(xs * ye) +
                          i01 * (CL_DTYPE4)(xe * ys) + i11 * (CL_DTYPE4)(xs * ys);
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(x_base + w, y_base + h + j), out);
  }
}
