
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

// Out = X × factors, the factors of channel block x / w.
#define CHANNEL_MUL(factors)                                                       \
  const int x = get_global_id(0);                                                  \
  const int y = get_global_id(1);                                                  \
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y)); \
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), in * (factors))

// Pixel (b, 0) of Y holds channels 4b .. 4b + 3.
inline CL_DTYPE4 block_factors(__read_only image2d_t bias, int b) {
  return READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(b, 0));
}

// Y (C).
__kernel void channel_mul_d1(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  CHANNEL_MUL(channel_factors(bias, x / w));
}

// Y (1, C): row 0.
__kernel void channel_mul_d2(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  CHANNEL_MUL(channel_factors(bias, x / w));
}

// Y (C, 1, 1).
__kernel void channel_mul_d3(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  CHANNEL_MUL(block_factors(bias, x / w));
}

// Y (1, C, 1, 1).
__kernel void channel_mul_d4(__read_only image2d_t input, __read_only image2d_t bias,
                             __write_only image2d_t outputImage, int w) {
  CHANNEL_MUL(block_factors(bias, x / w));
}

// The same as channel_mul_d4.
__kernel void channel_mul(__read_only image2d_t input, __read_only image2d_t bias,
                          __write_only image2d_t outputImage, int w) {
  CHANNEL_MUL(block_factors(bias, x / w));
}
