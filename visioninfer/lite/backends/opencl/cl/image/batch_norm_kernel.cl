
// x × scale + bias with the folded statistics of the pixel's channel block.
__kernel void batch_norm(__read_only image2d_t input, __write_only image2d_t output,
                         __read_only image2d_t scale, __read_only image2d_t bias,
                         __private int width) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const int c = x / width;
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 s = READ_IMG_TYPE(CL_DTYPE_CHAR, scale, SAMPLER, (int2)(c, 0));
  const CL_DTYPE4 b = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(c, 0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(x, y), mad(v, s, b));
}
