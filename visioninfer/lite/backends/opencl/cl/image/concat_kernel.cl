
inline CL_DTYPE lane_of(CL_DTYPE4 v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

// Channel c of pixel column w, image row `row`, of an image whose blocks are W wide.
inline CL_DTYPE read_channel(__read_only image2d_t image, int c, int W, int w, int row) {
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, image, SAMPLER, (int2)((c / 4) * W + w, row));
  return lane_of(v, c % 4);
}

// Lanes past the last output channel stay 0. Channel c of the output is
// channel c − (channels before) of the input whose range holds it.
inline void concat_by_c(__write_only image2d_t output_image, int output_tensor_c,
                        int output_tensor_w, __read_only image2d_t in0, int c0,
                        __read_only image2d_t in1, int c1, __read_only image2d_t in2, int c2,
                        __read_only image2d_t in3) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int row = get_global_id(2);
  CL_DTYPE lanes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    int c = 4 * b + i;
    if (c >= output_tensor_c) break;
    if (c < c0) {
      lanes[i] = read_channel(in0, c, output_tensor_w, w, row);
    } else if ((c -= c0) < c1) {
      lanes[i] = read_channel(in1, c, output_tensor_w, w, row);
    } else if ((c -= c1) < c2) {
      lanes[i] = read_channel(in2, c, output_tensor_w, w, row);
    } else {
      lanes[i] = read_channel(in3, c - c2, output_tensor_w, w, row);
    }
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(b * output_tensor_w + w, row),
                 (CL_DTYPE4)(lanes[0], lanes[1], lanes[2], lanes[3]));
}

__kernel void concatByCWith3Inputs(__write_only image2d_t output_image,
                                   __private const int output_tensor_c,
                                   __private const int output_tensor_w,
                                   __read_only image2d_t input0_image,
                                   __private const int input0_tensor_c,
                                   __read_only image2d_t input1_image,
                                   __private const int input1_tensor_c,
                                   __read_only image2d_t input2_image,
                                   __private const int input2_tensor_c) {
  // The third range covers every channel left, so no fourth image is read.
  concat_by_c(output_image, output_tensor_c, output_tensor_w, input0_image, input0_tensor_c,
              input1_image, input1_tensor_c, input2_image, output_tensor_c, input2_image);
}

__kernel void concatByCWith4Inputs(__write_only image2d_t output_image,
                                   __private const int output_tensor_c,
                                   __private const int output_tensor_w,
                                   __read_only image2d_t input0_image,
                                   __private const int input0_tensor_c,
                                   __read_only image2d_t input1_image,
                                   __private const int input1_tensor_c,
                                   __read_only image2d_t input2_image,
                                   __private const int input2_tensor_c,
                                   __read_only image2d_t input3_image,
                                   __private const int input3_tensor_c) {
  concat_by_c(output_image, output_tensor_c, output_tensor_w, input0_image, input0_tensor_c,
              input1_image, input1_tensor_c, input2_image, input2_tensor_c, input3_image);
}

// Two inputs on the axis `flag` of the padded (N, C, H, W) output: 0 batch
// (width = H), 1 channels, 2 height (width = N), 3 width. C_0 is input 0's
// extent on that axis.
__kernel void concat2(__read_only image2d_t input0, __read_only image2d_t input1,
                      __write_only image2d_t output, __private const int flag,
                      __private const int C_0, __private const int out_C,
                      __private const int out_W, __private const int width) {
  const int w = get_global_id(0);
  const int b = get_global_id(1);
  const int row = get_global_id(2);
  const int2 out_pos = (int2)(b * out_W + w, row);
  CL_DTYPE4 v = (CL_DTYPE4)0;
  if (flag == 0) {
    const int n = row / width;
    v = n < C_0 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input0, SAMPLER, out_pos)
                : READ_IMG_TYPE(CL_DTYPE_CHAR, input1, SAMPLER, (int2)(out_pos.x, row - C_0 * width));
  } else if (flag == 1) {
    CL_DTYPE lanes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const int c = 4 * b + i;
      if (c >= out_C) break;
      lanes[i] = c < C_0 ? read_channel(input0, c, out_W, w, row)
                         : read_channel(input1, c - C_0, out_W, w, row);
    }
    v = (CL_DTYPE4)(lanes[0], lanes[1], lanes[2], lanes[3]);
  } else if (flag == 2) {
    // Each image of the batch puts input 0's rows before input 1's.
    const int out_H = (int)get_global_size(2) / width;
    const int n = row / out_H;
    const int h = row % out_H;
    v = h < C_0 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input0, SAMPLER, (int2)(out_pos.x, n * C_0 + h))
                : READ_IMG_TYPE(CL_DTYPE_CHAR, input1, SAMPLER,
                                (int2)(out_pos.x, n * (out_H - C_0) + h - C_0));
  } else {
    v = w < C_0 ? READ_IMG_TYPE(CL_DTYPE_CHAR, input0, SAMPLER, (int2)(b * C_0 + w, row))
                : READ_IMG_TYPE(CL_DTYPE_CHAR, input1, SAMPLER,
                                (int2)(b * (out_W - C_0) + (w - C_0), row));
  }
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, out_pos, v);
}
