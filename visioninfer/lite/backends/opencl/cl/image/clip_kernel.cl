
// Every lane limited to [min_val, max_val].
__kernel void clip(__read_only image2d_t input, __private float min_val, __private float max_val,
                   __write_only image2d_t output) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(x, y),
                 clamp(v, (CL_DTYPE4)((CL_DTYPE)min_val), (CL_DTYPE4)((CL_DTYPE)max_val)));
}
