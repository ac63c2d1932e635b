
// scale × v + bias on all four lanes, in the element type.
__kernel void scale(__read_only image2d_t input, __write_only image2d_t output, __private float scale,
                    __private float bias, __private float alpha) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  const CL_DTYPE4 out = (CL_DTYPE4)((CL_DTYPE)scale) * v + (CL_DTYPE4)((CL_DTYPE)bias);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(x, y), out);
}

// The same, clamped to [0, alpha].
__kernel void scale_relu6(__read_only image2d_t input, __write_only image2d_t output,
                          __private float scale, __private float bias, __private float alpha) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  CL_DTYPE4 out = (CL_DTYPE4)((CL_DTYPE)scale) * v + (CL_DTYPE4)((CL_DTYPE)bias);
  out = fmin(fmax(out, (CL_DTYPE4)0), (CL_DTYPE4)((CL_DTYPE)alpha));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(x, y), out);
}
