
// One input's slab of `total0` elements per outer index q into the output,
// whose slab is `total` long, starting `start` rows along the axis.
__kernel void concat_mul_buffer(__global const CL_DTYPE* x_data, __global CL_DTYPE* out_data,
                                int start, int total, int total0) {
  const int p = get_global_id(0);
  const int a = get_global_id(1);
  const int q = get_global_id(2);
  const int post = get_global_size(0);
  out_data[(start + a) * post + q * total + p] = x_data[a * post + q * total0 + p];
}
