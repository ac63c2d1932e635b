
// Each lane's channel divided by (k + alpha·S)^beta, S the sum of squares of
// the channels within pad of it; lanes past the last channel are 0.
__kernel void lrn(__read_only image2d_t input, __write_only image2d_t output,
                  __private const int out_C, __private const int out_W,
                  __private const int local_size, __private const float k,
                  __private const float alpha, __private const float beta) {
  const int g = get_global_id(0);
  const int w = get_global_id(1);
  const int y = get_global_id(2);
  const int pad = (local_size - 1) / 2;
  const CL_DTYPE4 p = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(g * out_W + w, y));
  const float centre[4] = {(float)p.x, (float)p.y, (float)p.z, (float)p.w};
  float result[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    const int c = 4 * g + j;
    if (c >= out_C) break;
    float sum = 0;
    const int last = min(c + pad, out_C - 1);
    for (int i = max(c - pad, 0); i <= last; ++i) {
      const CL_DTYPE4 q =
          READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)((i / 4) * out_W + w, y));
      const int lane = i % 4;
      const CL_DTYPE v = lane == 0 ? q.x : (lane == 1 ? q.y : (lane == 2 ? q.z : q.w));
      sum += (float)(v * v);
    }
    result[j] = centre[j] / pow(k + alpha * sum, beta);
  }
  const CL_DTYPE4 out =
      (CL_DTYPE4)((CL_DTYPE)result[0], (CL_DTYPE)result[1], (CL_DTYPE)result[2], (CL_DTYPE)result[3]);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(g * out_W + w, y), out);
}
