
// One work-group per (image n, channel group g): its items stride over the
// plane's columns and rows, fold their partial sums in local memory for the
// mean and then the population variance, and write the normalised plane.
// The local array holds one entry per item: 256, or 64 and 128 for the
// planes 64 and 128 rows high, and the host never launches more items.
#if defined(LOCAL_MEM_64)
#define INSTANCE_NORM_LOCAL 64
#elif defined(LOCAL_MEM_128)
#define INSTANCE_NORM_LOCAL 128
#else
#define INSTANCE_NORM_LOCAL 256
#endif

__kernel void instance_norm(__private const int in_width, __private const int in_height,
                            __private const int in_c_group,
                            __private const int local_work_size_x,
                            __private const int local_work_size_y, __private const float epsilon,
                            __read_only image2d_t input, __write_only image2d_t output,
                            __read_only image2d_t scale, __read_only image2d_t bias) {
  const int k = get_global_id(0);
  const int n = k / in_c_group;
  const int g = k % in_c_group;
  const int w = get_local_id(1);
  const int h = get_local_id(2);
  const int lx = local_work_size_x;
  const int ly = local_work_size_y;
  const int i = w * ly + h;
  const int items = lx * ly;
  const int x0 = g * in_width;
  const int y0 = n * in_height;
  const float count = (float)(in_width * in_height);
  __local float4 shared[INSTANCE_NORM_LOCAL];

  float4 sum = (float4)0;
  for (int xi = w; xi < in_width; xi += lx) {
    for (int yi = h; yi < in_height; yi += ly) {
      sum += read_imagef(input, SAMPLER, (int2)(x0 + xi, y0 + yi));
    }
  }
  shared[i] = sum;
  barrier(CLK_LOCAL_MEM_FENCE);
  if (i < 32) {
    for (int j = i + 32; j < items; j += 32) shared[i] += shared[j];
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  if (i == 0) {
    float4 total = (float4)0;
    for (int j = 0; j < min(32, items); ++j) total += shared[j];
    shared[0] = total / count;
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  const float4 mean = shared[0];
  barrier(CLK_LOCAL_MEM_FENCE);

  float4 squares = (float4)0;
  for (int xi = w; xi < in_width; xi += lx) {
    for (int yi = h; yi < in_height; yi += ly) {
      const float4 d = read_imagef(input, SAMPLER, (int2)(x0 + xi, y0 + yi)) - mean;
      squares += d * d;
    }
  }
  shared[i] = squares;
  barrier(CLK_LOCAL_MEM_FENCE);
  if (i < 32) {
    for (int j = i + 32; j < items; j += 32) shared[i] += shared[j];
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  if (i == 0) {
    float4 total = (float4)0;
    for (int j = 0; j < min(32, items); ++j) total += shared[j];
    shared[0] = total / count;
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  const float4 variance = shared[0];

  const float4 s = (float4)1 / sqrt(variance + (float4)epsilon);
  const float4 factor = read_imagef(scale, SAMPLER, (int2)(g, n)) * s;
  const float4 offset = read_imagef(bias, SAMPLER, (int2)(g, n));
  for (int xi = w; xi < in_width; xi += lx) {
    for (int yi = h; yi < in_height; yi += ly) {
      const int2 pos = (int2)(x0 + xi, y0 + yi);
      float4 v = (read_imagef(input, SAMPLER, pos) - mean) * factor + offset;
#ifdef RELU
      v = fmax(v, (float4)0);
#endif
      WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, CONVERT_TYPE_TO(v, CL_DTYPE4));
    }
  }
}

// One work-group per plane at block (gx, gy): each item sums the plane's
// elements l, l + S, ... and their squares, a tree halves the sums (S a power
// of two, at most 1024), and every element becomes
// (x - mean) * scale * rsqrt(var + epsilon) + bias, var = E[x^2] - mean^2.
__kernel void instance_norm_varsok(__read_only image2d_t input, __write_only image2d_t output,
                                   __read_only image2d_t scale, __read_only image2d_t bias,
                                   __private const float epsilon, __private const int in_h,
                                   __private const int in_w) {
  __local CL_DTYPE4 sums[1024];
  __local CL_DTYPE4 squares[1024];
  const int gx = get_group_id(0);
  const int gy = get_group_id(1);
  const int l = get_local_id(0);
  const int size = get_local_size(0);
  const int count = in_h * in_w;
  const int x0 = gx * in_w;
  const int y0 = gy * in_h;
  CL_DTYPE4 sum = (CL_DTYPE4)0;
  CL_DTYPE4 square = (CL_DTYPE4)0;
  for (int e = l; e < count; e += size) {
    const CL_DTYPE4 v =
        READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x0 + e % in_w, y0 + e / in_w));
    sum += v;
    square += v * v;
  }
  sums[l] = sum;
  squares[l] = square;
  barrier(CLK_LOCAL_MEM_FENCE);
  // Halving steps S/2, S/4, ..., 1, written out: every item meets every
  // barrier, and no barrier sits in a loop, which PoCL's compiler handles
  // poorly.
#define INSTANCE_NORM_HALVE(step)                 \
  if ((step) < size && l < (step)) {              \
    sums[l] += sums[l + (step)];                  \
    squares[l] += squares[l + (step)];            \
  }                                               \
  barrier(CLK_LOCAL_MEM_FENCE)
  INSTANCE_NORM_HALVE(512);
  INSTANCE_NORM_HALVE(256);
  INSTANCE_NORM_HALVE(128);
  INSTANCE_NORM_HALVE(64);
  INSTANCE_NORM_HALVE(32);
  INSTANCE_NORM_HALVE(16);
  INSTANCE_NORM_HALVE(8);
  INSTANCE_NORM_HALVE(4);
  INSTANCE_NORM_HALVE(2);
  INSTANCE_NORM_HALVE(1);
#undef INSTANCE_NORM_HALVE
  const CL_DTYPE4 mean = sums[0] / (CL_DTYPE4)((CL_DTYPE)count);
  const CL_DTYPE4 variance = squares[0] / (CL_DTYPE4)((CL_DTYPE)count) - mean * mean;
  const CL_DTYPE4 inverse = rsqrt(variance + (CL_DTYPE4)((CL_DTYPE)epsilon));
  const CL_DTYPE4 s = READ_IMG_TYPE(CL_DTYPE_CHAR, scale, SAMPLER, (int2)(gx, gy));
  const CL_DTYPE4 b = READ_IMG_TYPE(CL_DTYPE_CHAR, bias, SAMPLER, (int2)(gx, gy));
  for (int e = l; e < count; e += size) {
    const int2 pos = (int2)(x0 + e % in_w, y0 + e / in_w);
    const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, (v - mean) * s * inverse + b);
  }
}
