// Max and average pooling of a default-layout image: one work item per
// output pixel (four channels). Windows are clipped to the input plane, so
// padding cells are never read.

#define POOL_PARAMS                                                                          \
  __read_only image2d_t input, __write_only image2d_t output, __private const int in_height, \
      __private const int in_width, __private const int out_height,                          \
      __private const int out_width, __private const int ksize_h, __private const int ksize_w, \
      __private const int stride_h, __private const int stride_w, __private const int pad_top, \
      __private const int pad_left

__kernel void pool_max(POOL_PARAMS) {
  const int c = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / out_height;
  const int h = r % out_height;
  int y0 = h * stride_h - pad_top;
  const int y1 = min(y0 + ksize_h, in_height);
  y0 = max(y0, 0);
  int x0 = w * stride_w - pad_left;
  const int x1 = min(x0 + ksize_w, in_width);
  x0 = max(x0, 0);
  CL_DTYPE4 result = (CL_DTYPE4)(MIN_VALUE);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      result = fmax(result, READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                          (int2)(c * in_width + x, n * in_height + y)));
    }
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c * out_width + w, r), result);
}

__kernel void pool_avg(POOL_PARAMS) {
  const int c = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / out_height;
  const int h = r % out_height;
  int y0 = h * stride_h - pad_top;
  const int y1 = min(y0 + ksize_h, in_height);
  y0 = max(y0, 0);
  int x0 = w * stride_w - pad_left;
  const int x1 = min(x0 + ksize_w, in_width);
  x0 = max(x0, 0);
  CL_DTYPE4 sum = (CL_DTYPE4)(0);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      sum += READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                           (int2)(c * in_width + x, n * in_height + y));
    }
  }
#ifdef EXCLUSIVE
  const int divisor = (y1 - y0) * (x1 - x0);
#else
  const int divisor = ksize_h * ksize_w;
#endif
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c * out_width + w, r), sum / (CL_DTYPE4)(divisor));
}

__kernel void pool_max_global(POOL_PARAMS) {
  const int c = get_global_id(0);
  const int r = get_global_id(2);
  CL_DTYPE4 result = (CL_DTYPE4)(MIN_VALUE);
  for (int y = 0; y < in_height; ++y) {
    for (int x = 0; x < in_width; ++x) {
      result = fmax(result, READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                          (int2)(c * in_width + x, r * in_height + y)));
    }
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c, r), result);
}

// Sums in single precision whatever the image's element type.
__kernel void pool_avg_global(POOL_PARAMS) {
  const int c = get_global_id(0);
  const int r = get_global_id(2);
  float4 sum = (float4)(0.0f);
  for (int y = 0; y < in_height; ++y) {
    for (int x = 0; x < in_width; ++x) {
      sum += convert_float4(READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                          (int2)(c * in_width + x, r * in_height + y)));
    }
  }
  const float scale = 1.0f / (float)(in_height * in_width);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c, r), CONVERT_TYPE_TO(sum * scale, CL_DTYPE4));
}
