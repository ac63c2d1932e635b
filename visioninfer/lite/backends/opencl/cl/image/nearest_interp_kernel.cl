
// Output (h, w) reads input (⌊h / scale_h⌋, ⌊w / scale_w⌋) of its block and
// image, with scale = out / in. The quotient is taken in integers: relaxed
// device math may land just below an exact integer and pick the previous pixel.
__kernel void nearest_interp(__read_only image2d_t input, __write_only image2d_t output,
                             __private const float scale_h, __private const float scale_w,
                             __private const int in_dims_h, __private const int out_dims_h,
                             __private const int in_dims_w, __private const int out_dims_w) {
  const int c = get_global_id(0);
  const int w = get_global_id(1);
  const int nh = get_global_id(2);
  const int n = nh / out_dims_h;
  const int h = nh % out_dims_h;
  const int2 in_pos = (int2)(c * in_dims_w + (int)(((long)w * in_dims_w) / out_dims_w),
                             n * in_dims_h + (int)(((long)h * in_dims_h) / out_dims_h));
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, in_pos);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c * out_dims_w + w, nh), v);
}
