
// One work item per output pixel (g·out_width + w, n·out_height + h), all
// four lanes: (x, y) is its place in the input plane before the border rule.
#define PAD2D_PARAMS                                                                     \
  __read_only image2d_t input, __write_only image2d_t output,                            \
      __private const int in_height, __private const int in_width,                       \
      __private const int out_height, __private const int out_width,                     \
      __private const int pad_h0, __private const int pad_h1, __private const int pad_w0, \
      __private const int pad_w1, __private const float pad_value

#define PAD2D_PLACE                              \
  const int g = get_global_id(0);                \
  const int w = get_global_id(1);                \
  const int r = get_global_id(2);                \
  const int n = r / out_height;                  \
  const int h = r % out_height;                  \
  const int2 out_pos = (int2)(g * out_width + w, r); \
  int x = w - pad_w0;                            \
  int y = h - pad_h0

#define PAD2D_COPY                                                                    \
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,                    \
                                    (int2)(g * in_width + x, n * in_height + y));     \
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, out_pos, v)

__kernel void pad2d_constant(PAD2D_PARAMS) {
  PAD2D_PLACE;
  if (x < 0 || y < 0 || x >= in_width || y >= in_height) {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, out_pos, (CL_DTYPE4)((CL_DTYPE)pad_value));
    return;
  }
  PAD2D_COPY;
}

// Mirrors without repeating the edge row or column.
__kernel void pad2d_reflect(PAD2D_PARAMS) {
  PAD2D_PLACE;
  x = abs(x);
  y = abs(y);
  if (x >= in_width) x = 2 * in_width - 2 - x;
  if (y >= in_height) y = 2 * in_height - 2 - y;
  PAD2D_COPY;
}

__kernel void pad2d_edge(PAD2D_PARAMS) {
  PAD2D_PLACE;
  x = clamp(x, 0, in_width - 1);
  y = clamp(y, 0, in_height - 1);
  PAD2D_COPY;
}
