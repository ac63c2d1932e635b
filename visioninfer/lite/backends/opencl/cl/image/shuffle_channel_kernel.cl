
// Output channel oc takes input channel (oc mod group) × group_size + oc / group.
__kernel void shuffle_channel(__read_only image2d_t input, __write_only image2d_t output,
                              int group, int group_size, int channels, int out_W) {
  const int w = get_global_id(0);
  const int c4 = get_global_id(1);
  const int nh = get_global_id(2);
  CL_DTYPE lanes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const int oc = 4 * c4 + i;
    if (oc >= channels) break;
    const int ic = (oc % group) * group_size + oc / group;
    const CL_DTYPE4 v =
        READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)((ic / 4) * out_W + w, nh));
    const int lane = ic % 4;
    lanes[i] = lane == 0 ? v.x : lane == 1 ? v.y : lane == 2 ? v.z : v.w;
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(c4 * out_W + w, nh),
                 (CL_DTYPE4)(lanes[0], lanes[1], lanes[2], lanes[3]));
}
