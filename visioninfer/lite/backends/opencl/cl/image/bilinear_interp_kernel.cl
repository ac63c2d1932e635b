
// Output (h, w) blends the four input pixels around its centre.
__kernel void bilinear_interp(__read_only image2d_t input, __write_only image2d_t output,
                              __private const float scale_h, __private const float scale_w,
                              __private const float align_delta, __private const int in_dims_h,
                              __private const int in_dims_w, __private const int out_dims_h,
                              __private const int out_dims_w) {
  const int c = get_global_id(0);
  const int w = get_global_id(1);
  const int nh = get_global_id(2);
  const int n = nh / out_dims_h;
  const int h = nh % out_dims_h;
  float cx = ((float)w + align_delta) * scale_w - align_delta;
  float cy = ((float)h + align_delta) * scale_h - align_delta;
  if (cx <= 0.0f) cx = 0.0f;
  if (cy <= 0.0f) cy = 0.0f;
  const int x0 = (int)cx;
  const int y0 = (int)cy;
  const int x1 = min(x0 + 1, in_dims_w - 1);
  const int y1 = min(y0 + 1, in_dims_h - 1);
  const CL_DTYPE ax = (CL_DTYPE)(cx - (float)x0);
  const CL_DTYPE ay = (CL_DTYPE)(cy - (float)y0);
  const CL_DTYPE bx = (CL_DTYPE)1 - ax;
  const CL_DTYPE by = (CL_DTYPE)1 - ay;
  const int col = c * in_dims_w;
  const int row = n * in_dims_h;
  const CL_DTYPE4 p00 = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(col + x0, row + y0));
  const CL_DTYPE4 p01 = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(col + x1, row + y0));
  const CL_DTYPE4 p10 = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(col + x0, row + y1));
  const CL_DTYPE4 p11 = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(col + x1, row + y1));
  const CL_DTYPE4 out = (p00 * bx + p01 * ax) * by + (p10 * bx + p11 * ax) * ay;
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c * out_dims_w + w, nh), out);
}
