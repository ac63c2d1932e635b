
// X − Y per pixel; the fused form defines RELU.
__kernel void elementwise_sub(__read_only image2d_t input, __read_only image2d_t bias,
                              __write_only image2d_t outputImage) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 other = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(x, y));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), activation_type4(in - other));
}

// Y (C): Y[c] in lane x of pixel (c, 0); the channel block is x / w.
__kernel void channel_sub(__read_only image2d_t input, __read_only image2d_t bias,
                          __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const int c = (x / w) * 4;
  CL_DTYPE4 other;
  other.x = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(c, 0)).x;
  other.y = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(c + 1, 0)).x;
  other.z = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(c + 2, 0)).x;
  other.w = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(c + 3, 0)).x;
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), activation_type4(in - other));
}

// Y (W): Y[k] in lane x of pixel (k, 0); x mod w is the column.
__kernel void width_sub(__read_only image2d_t input, __read_only image2d_t bias,
                        __write_only image2d_t outputImage, int w) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE other = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(x % w, 0)).x;
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, outputImage, (int2)(x, y), activation_type4(in - (CL_DTYPE4)other));
}
