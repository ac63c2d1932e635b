
// One function on all four lanes of every pixel.
#define TRIGONOMETRIC(name, f)                                                               \
  __kernel void name(__read_only image2d_t input, __write_only image2d_t output) {           \
    const int x = get_global_id(0);                                                          \
    const int y = get_global_id(1);                                                          \
    const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, y));          \
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(x, y), f(v));                               \
  }

TRIGONOMETRIC(trigonometric_sin, native_sin)
TRIGONOMETRIC(trigonometric_cos, native_cos)
TRIGONOMETRIC(trigonometric_tan, native_tan)
TRIGONOMETRIC(trigonometric_atan, atan)
TRIGONOMETRIC(trigonometric_asin, asin)
TRIGONOMETRIC(trigonometric_acos, acos)
