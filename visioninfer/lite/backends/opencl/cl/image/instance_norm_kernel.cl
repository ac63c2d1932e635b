
// One work-group per (image n, channel group g): its items stride over the
// plane's columns and rows, fold their partial sums in local memory for the
// mean and then the population variance, and write the normalised plane.
// The local array holds one entry per item, up to the 256 the host allows.
#define INSTANCE_NORM_LOCAL 256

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
