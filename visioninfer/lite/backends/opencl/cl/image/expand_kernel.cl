
// Each output position reads the input position it repeats: the output is
// the input tiled along N, H and W, so the position is the remainder by the
// input's extent (as the host kernels of expand compute it).
#define EXPAND_SOURCE                                                               \
  const int oc4 = get_global_id(0);                                                 \
  const int w = get_global_id(1);                                                   \
  const int nh = get_global_id(2);                                                  \
  if (oc4 >= OUT_C || w >= OUT_W || nh >= OUT_NH) return;                           \
  const int n = nh / output_height;                                                 \
  const int h = nh % output_height;                                                 \
  const int in_w = w % input_width;                                                 \
  const int in_nh = (n % (IN_NH / input_height)) * input_height + h % input_height;

#define EXPAND_ARGS                                                                     \
  int OUT_C, int OUT_W, int OUT_NH, int IN_C, int IN_W, int IN_NH, int input_width,     \
      int input_height, int output_width, int output_height, __read_only image2d_t input, \
      __write_only image2d_t output, int n_times, int c_times, int h_times, int w_times

__kernel void expend_c1(EXPAND_ARGS) {
  EXPAND_SOURCE
  CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(in_w, in_nh));
  v.y = 0;
  v.z = 0;
  v.w = 0;
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(oc4 * OUT_W + w, nh), v);
}

__kernel void expend_c2(EXPAND_ARGS) {
  EXPAND_SOURCE
  CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(in_w, in_nh));
  v.z = 0;
  v.w = 0;
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(oc4 * OUT_W + w, nh), v);
}

__kernel void expend_c3(EXPAND_ARGS) {
  EXPAND_SOURCE
  CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(in_w, in_nh));
  v.w = 0;
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(oc4 * OUT_W + w, nh), v);
}

__kernel void expend_c4(EXPAND_ARGS) {
  EXPAND_SOURCE
  const CL_DTYPE4 v = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(in_w, in_nh));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(oc4 * OUT_W + w, nh), v);
}

__kernel void expend_cn(EXPAND_ARGS) {
  EXPAND_SOURCE
  const CL_DTYPE4 v =
      READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(oc4 * IN_W + in_w, in_nh));
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(oc4 * OUT_W + w, nh), v);
}
