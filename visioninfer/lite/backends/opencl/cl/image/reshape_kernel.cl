
// Lane i of output pixel (b·out_W + w, n·out_H + h) is output channel 4b + i:
// its dense position, split by the input's strides, names the input element.
__kernel void reshape(__read_only image2d_t input_image, __write_only image2d_t output_image,
                      __private const int out_C, __private const int out_H,
                      __private const int out_W, __private const int in_W,
                      __private const int in_H, __private const int in_Stride0,
                      __private const int in_Stride1, __private const int in_Stride2,
                      __private const int out_Stride0, __private const int out_Stride1,
                      __private const int out_Stride2) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / out_H;
  const int h = r % out_H;
  CL_DTYPE lanes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const int c = 4 * b + i;
    if (i > 0 && c >= out_C) break;
    const int p = n * out_Stride2 + c * out_Stride1 + h * out_Stride0 + w;
    const int in_n = p / in_Stride2;
    const int q = p % in_Stride2;
    const int in_c = q / in_Stride1;
    const int in_h = (q % in_Stride1) / in_Stride0;
    const int in_w = (q % in_Stride1) % in_Stride0;
    const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input_image, SAMPLER,
                                      (int2)((in_c / 4) * in_W + in_w, in_n * in_H + in_h));
    const int lane = in_c % 4;
    lanes[i] = lane == 0 ? v.x : lane == 1 ? v.y : lane == 2 ? v.z : v.w;
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(b * out_W + w, r),
                 (CL_DTYPE4)(lanes[0], lanes[1], lanes[2], lanes[3]));
}
