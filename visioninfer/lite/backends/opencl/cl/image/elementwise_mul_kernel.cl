
__kernel void elementwise_mul(__read_only image2d_t input, __read_only image2d_t bias,
                              __write_only image2d_t outputImage) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 other = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(x, y));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * other);
}

// Lane x of pixels 4b .. 4b + 3 of row 0: the factors of channel block b
// when Y's channels run along its image width.
inline CL_DTYPE4 channel_factors(__read_only image2d_t bias, int b) {
  CL_DTYPE4 f;
  f.x = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(4 * b, 0)).x;
  f.y = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(4 * b + 1, 0)).x;
  f.z = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(4 * b + 2, 0)).x;
  f.w = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(4 * b + 3, 0)).x;
  return f;
}

// Y (C).
__kernel void channel_mul_d1(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * channel_factors(bias, x / w));
}

// Y (1, C): row 0.
__kernel void channel_mul_d2(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * channel_factors(bias, x / w));
}

// Y (C, 1, 1) or (1, C, 1, 1): pixel (b, 0) holds channels 4b .. 4b + 3.
__kernel void channel_mul_d3(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 f = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(x / w, 0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * f);
}

__kernel void channel_mul_d4(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 f = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(x / w, 0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * f);
}

// The same as channel_mul_d4.
__kernel void channel_mul(__read_only image2d_t input, __read_only image2d_t bias,
                          __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 f = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(x / w, 0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * f);
}
