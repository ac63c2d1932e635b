
// NCHW buffers (CL_DTYPE, or bytes) to default-layout images
// (CL_COMPUTE_DTYPE) and back. Work item (channel block, w, n·H + h).

__kernel void buffer_to_image2d(__global CL_DTYPE* in, __write_only image2d_t output_image,
                                __private const int out_H, __private const int out_W,
                                __private const int out_C, __private const int Stride0,
                                __private const int Stride1, __private const int Stride2) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / out_H;
  const int h = r % out_H;
  const int base = n * Stride2 + 4 * b * Stride1 + h * Stride0 + w;
  const int left = out_C - 4 * b;
  CL_COMPUTE_DTYPE4 out = (CL_COMPUTE_DTYPE4)0;
  out.x = CONVERT_TYPE_TO(in[base], CL_COMPUTE_DTYPE);
  if (left >= 2) out.y = CONVERT_TYPE_TO(in[base + Stride1], CL_COMPUTE_DTYPE);
  if (left >= 3) out.z = CONVERT_TYPE_TO(in[base + 2 * Stride1], CL_COMPUTE_DTYPE);
  if (left >= 4) out.w = CONVERT_TYPE_TO(in[base + 3 * Stride1], CL_COMPUTE_DTYPE);
  WRITE_IMG_TYPE(CL_COMPUTE_DTYPE_CHAR, output_image, (int2)(b * out_W + w, r), out);
}

__kernel void buffer_to_image2d_with_pre255(__global uchar* in, __write_only image2d_t output_image,
                                            __private const int out_H, __private const int out_W,
                                            __private const int out_C, __private const int Stride0,
                                            __private const int Stride1,
                                            __private const int Stride2) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / out_H;
  const int h = r % out_H;
  const int base = n * Stride2 + 4 * b * Stride1 + h * Stride0 + w;
  const int left = out_C - 4 * b;
  CL_COMPUTE_DTYPE4 out = (CL_COMPUTE_DTYPE4)0;
  out.x = CONVERT_TYPE_TO(in[base], CL_COMPUTE_DTYPE) / (CL_COMPUTE_DTYPE)255;
  if (left >= 2) out.y = CONVERT_TYPE_TO(in[base + Stride1], CL_COMPUTE_DTYPE) / (CL_COMPUTE_DTYPE)255;
  if (left >= 3)
    out.z = CONVERT_TYPE_TO(in[base + 2 * Stride1], CL_COMPUTE_DTYPE) / (CL_COMPUTE_DTYPE)255;
  if (left >= 4)
    out.w = CONVERT_TYPE_TO(in[base + 3 * Stride1], CL_COMPUTE_DTYPE) / (CL_COMPUTE_DTYPE)255;
  WRITE_IMG_TYPE(CL_COMPUTE_DTYPE_CHAR, output_image, (int2)(b * out_W + w, r), out);
}

__kernel void image2d_to_buffer(__read_only image2d_t input, __private const int in_width,
                                __private const int in_height, __global CL_DTYPE* out,
                                __private const int size_ch, __private const int size_block,
                                __private const int size_batch, __private const int C) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / in_height;
  const int h = r % in_height;
  const CL_COMPUTE_DTYPE4 v =
      READ_IMG_TYPE(CL_COMPUTE_DTYPE_CHAR, input, SAMPLER, (int2)(b * in_width + w, r));
  const int index = n * size_batch + b * size_block + h * in_width + w;
  const int left = C - 4 * b;
  out[index] = CONVERT_TYPE_TO(v.x, CL_DTYPE);
  if (left >= 2) out[index + size_ch] = CONVERT_TYPE_TO(v.y, CL_DTYPE);
  if (left >= 3) out[index + 2 * size_ch] = CONVERT_TYPE_TO(v.z, CL_DTYPE);
  if (left >= 4) out[index + 3 * size_ch] = CONVERT_TYPE_TO(v.w, CL_DTYPE);
}

__kernel void image2d_to_buffer_with_post255(__read_only image2d_t input,
                                             __private const int in_width,
                                             __private const int in_height, __global uchar* out,
                                             __private const int size_ch,
                                             __private const int size_block,
                                             __private const int size_batch,
                                             __private const int C) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int r = get_global_id(2);
  const int n = r / in_height;
  const int h = r % in_height;
  const float4 v = convert_float4(
      READ_IMG_TYPE(CL_COMPUTE_DTYPE_CHAR, input, SAMPLER, (int2)(b * in_width + w, r))) * 255.0f;
  const uchar4 bytes = convert_uchar4_sat(v);
  const int index = n * size_batch + b * size_block + h * in_width + w;
  const int left = C - 4 * b;
  out[index] = bytes.x;
  if (left >= 2) out[index + size_ch] = bytes.y;
  if (left >= 3) out[index + 2 * size_ch] = bytes.z;
  if (left >= 4) out[index + 3 * size_ch] = bytes.w;
}
