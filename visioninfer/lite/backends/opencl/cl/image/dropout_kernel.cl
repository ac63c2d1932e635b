
// Inference-time dropout: every lane of pixel (g·out_W + w, row) scaled by
// 1 − dropoutPro.
__kernel void dropout(__read_only image2d_t input_image, __write_only image2d_t output_image,
                      __private const int out_W, __private const float dropoutPro) {
  const int g = get_global_id(0);
  const int w = get_global_id(1);
  const int row = get_global_id(2);
  const int2 pos = (int2)(g * out_W + w, row);
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input_image, SAMPLER, pos);
  const CL_DTYPE4 out = v * (CL_DTYPE4)((CL_DTYPE)(1.0f - dropoutPro));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, pos, out);
}
