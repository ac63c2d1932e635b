
// Each work item maps one pixel (four lanes) of the input to the same pixel
// of the output; threshold and scale are the activation's two parameters.

__kernel void relu(__read_only image2d_t input, __write_only image2d_t output,
                   __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, fmax(in, (CL_DTYPE4)0));
}

__kernel void relu6(__read_only image2d_t input, __write_only image2d_t output,
                    __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  in = fmax(in, (CL_DTYPE4)0);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, fmin(in, (CL_DTYPE4)threshold));
}

__kernel void sigmoid(__read_only image2d_t input, __write_only image2d_t output,
                      __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  const float4 in = convert_float4(READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos));
  const float4 out = 1.0f / (1.0f + pow((float4)2.71828182f, -in));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, CONVERT_TYPE_TO(out, CL_DTYPE4));
}

__kernel void hard_sigmoid(__read_only image2d_t input, __write_only image2d_t output,
                           __private const float value_offset, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  CL_DTYPE4 out = clamp(in * (CL_DTYPE4)scale + (CL_DTYPE4)value_offset, (CL_DTYPE4)0,
                        (CL_DTYPE4)1);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, out);
}

__kernel void leaky_relu(__read_only image2d_t input, __write_only image2d_t output,
                         __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  const CL_DTYPE s = (CL_DTYPE)scale;
  CL_DTYPE4 out = select(in * s, in, isgreaterequal(in, (CL_DTYPE4)0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, out);
}

// The slopes of the pixel's channel block: pixel (x / width, 0).
__kernel void prelu_channel(__read_only image2d_t input, __write_only image2d_t output,
                            __private const float threshold, __private const float scale,
                            __private const int width, __read_only image2d_t alpha) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  CL_DTYPE4 s = READ_IMG_TYPE(CL_DTYPE_CHAR, alpha, SAMPLER, (int2)(pos.x / width, 0));
  CL_DTYPE4 out = select(in * s, in, isgreaterequal(in, (CL_DTYPE4)0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, out);
}

// Slopes shaped like one image of the batch: rows repeat every `height`.
__kernel void prelu_element(__read_only image2d_t input, __write_only image2d_t output,
                            __private const float threshold, __private const float scale,
                            __private const int height, __read_only image2d_t alpha) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  CL_DTYPE4 s = READ_IMG_TYPE(CL_DTYPE_CHAR, alpha, SAMPLER, (int2)(pos.x, pos.y % height));
  CL_DTYPE4 out = select(in * s, in, isgreaterequal(in, (CL_DTYPE4)0));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, out);
}

__kernel void tanh_act(__read_only image2d_t input, __write_only image2d_t output,
                       __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  CL_DTYPE4 out = (exp(in) - exp(-in)) / (exp(in) + exp(-in));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, out);
}

__kernel void exp_act(__read_only image2d_t input, __write_only image2d_t output,
                      __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, exp(in));
}

__kernel void swish(__read_only image2d_t input, __write_only image2d_t output,
                    __private const float threshold, __private const float scale) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  CL_DTYPE4 out = in / ((CL_DTYPE4)1 + exp(-(CL_DTYPE)scale * in));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, out);
}

__kernel void hard_swish(__read_only image2d_t input, __write_only image2d_t output,
                         __private const float threshold, __private const float scale,
                         __private const float offset) {
  const int2 pos = (int2)(get_global_id(0), get_global_id(1));
  CL_DTYPE4 in = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, pos);
  CL_DTYPE4 gate = fmin((CL_DTYPE4)threshold, fmax((CL_DTYPE4)0, in + (CL_DTYPE4)offset));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, pos, in * gate / (CL_DTYPE4)scale);
}
