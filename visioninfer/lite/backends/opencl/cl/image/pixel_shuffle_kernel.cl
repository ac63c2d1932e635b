
// Lane k of channel k of output block c4 comes from the channel of the r × r
// group that covers (h mod r, w mod r).
__kernel void pixel_shuffle(__read_only image2d_t input, __write_only image2d_t output,
                            int in_n, int in_c, int in_h, int in_w, int out_n, int out_c,
                            int out_h, int out_w, int upscale_factor) {
  const int c4 = get_global_id(0);
  const int w = get_global_id(1);
  const int nh = get_global_id(2);
  const int r = upscale_factor;
  const int n = nh / out_h;
  const int h = nh % out_h;
  const int y = n * in_h + h / r;
  CL_DTYPE lanes[4];
  for (int k = 0; k < 4; ++k) {
    const int oc = 4 * c4 + k;
    const int ic = oc * r * r + (h % r) * r + (w % r);
    const CL_DTYPE4 v =
        READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)((ic / 4) * in_w + w / r, y));
    const int lane = ic % 4;
    lanes[k] = lane == 0 ? v.x : lane == 1 ? v.y : lane == 2 ? v.z : v.w;
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c4 * out_w + w, nh),
                 (CL_DTYPE4)(lanes[0], lanes[1], lanes[2], lanes[3]));
}
