
// (0, 2, 3, 1) of a single image: output (0, c', h', w') is input (0, w', c', h').
__kernel void transpose_4d(__read_only image2d_t input_image, __write_only image2d_t output_image,
                           __private const int out_C, __private const int out_H,
                           __private const int out_W, __private const int in_W) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int h = r % out_H;
  const int lane = w % 4;
  CL_DTYPE lanes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const int c = 4 * b + i;
    if (i > 0 && c >= out_C) break;
    const CL_DTYPE4 v =
        READ_IMG_TYPE(CL_DTYPE_CHAR, input_image, SAMPLER, (int2)(in_W * (w / 4) + h, c));
    lanes[i] = lane == 0 ? v.x : lane == 1 ? v.y : lane == 2 ? v.z : v.w;
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(b * out_W + w, r),
                 (CL_DTYPE4)(lanes[0], lanes[1], lanes[2], lanes[3]));
}

// out[h'][w'] = in[w'][h'] for a rank-2 tensor.
__kernel void transpose_2d(__read_only image2d_t input_image, __write_only image2d_t output_image,
                           __private const int out_C, __private const int out_H,
                           __private const int out_W, __private const int in_W) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int h = r % out_H;
  const CL_DTYPE4 v =
      READ_IMG_TYPE(CL_DTYPE_CHAR, input_image, SAMPLER, (int2)(b * in_W + h, w));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(b * out_W + w, h), v);
}

// Input element idx goes to its output position out_idxs[idx].
__kernel void transpose_general_buffer(__global const CL_DTYPE* src, __global CL_DTYPE* dst,
                                       __global const int* out_idxs,
                                       __private const int out_tensor_c,
                                       __private const int out_tensor_h,
                                       __private const int out_tensor_w,
                                       __private const int out_tensor_hw) {
  const int h = get_global_id(0);
  const int w = get_global_id(1);
  const int c = get_global_id(2);
  const int idx = c * out_tensor_hw + h * out_tensor_w + w;
  dst[out_idxs[idx]] = src[idx];
}
