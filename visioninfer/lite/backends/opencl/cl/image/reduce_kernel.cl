
// Reductions over the axes of a default-layout image. The build options
// define DATAINIT (start value), OPERATOR(r, t) (accumulation),
// INNEROPERATOR(r) (the four lanes of a pixel into one) and POSTOPERATOR(r)
// (the final step, which may read axis_n). Loop counters are 16 bits wide:
// the host refuses extents of 65536 or more.
// Without the definitions the functions compute means.
#ifndef DATAINIT
#define DATAINIT 0
#define OPERATOR(r, t) r = (r + t);
#define INNEROPERATOR(r) r.x + r.y + r.z + r.w
#define POSTOPERATOR(r) (r / axis_n)
#endif

#define REDUCE_ARGS                                                                     \
  __read_only image2d_t input, __write_only image2d_t output, int4 in_nchw, int c4_n, \
      int c4_r, int cw4, int axis_n

// The first c4_r lanes of a pixel; the rest count as DATAINIT.
inline CL_DTYPE4 reduce_partial(CL_DTYPE4 v, int c4_r) {
  const CL_DTYPE init = (CL_DTYPE)(DATAINIT);
  if (c4_r < 2) v.y = init;
  if (c4_r < 3) v.z = init;
  return (CL_DTYPE4)(v.x, v.y, v.z, init);
}

__kernel void reduce_n(REDUCE_ARGS) {
  const int cw = get_global_id(0);
  const int bh = get_global_id(1);
  CL_DTYPE4 r = (CL_DTYPE4)(DATAINIT);
  for (ushort i = 0; i < (ushort)in_nchw.x; ++i) {
    const CL_DTYPE4 t = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(cw, in_nchw.z * i + bh));
    OPERATOR(r, t)
  }
  r = POSTOPERATOR(r);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(cw, bh), r);
}

__kernel void reduce_h(REDUCE_ARGS) {
  const int cw = get_global_id(0);
  const int bh = get_global_id(1);
  CL_DTYPE4 r = (CL_DTYPE4)(DATAINIT);
  for (ushort i = 0; i < (ushort)in_nchw.z; ++i) {
    const CL_DTYPE4 t = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(cw, in_nchw.z * bh + i));
    OPERATOR(r, t)
  }
  r = POSTOPERATOR(r);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(cw, bh), r);
}

__kernel void reduce_w(REDUCE_ARGS) {
  const int cw = get_global_id(0);
  const int bh = get_global_id(1);
  CL_DTYPE4 r = (CL_DTYPE4)(DATAINIT);
  for (ushort i = 0; i < (ushort)in_nchw.w; ++i) {
    const CL_DTYPE4 t = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(in_nchw.w * cw + i, bh));
    OPERATOR(r, t)
  }
  r = POSTOPERATOR(r);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(cw, bh), r);
}

__kernel void reduce_c(REDUCE_ARGS) {
  const int cw = get_global_id(0);
  const int bh = get_global_id(1);
  CL_DTYPE4 r = (CL_DTYPE4)(DATAINIT);
  for (ushort i = 0; i < (ushort)c4_n; ++i) {
    const CL_DTYPE4 t = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(in_nchw.w * i + cw, bh));
    OPERATOR(r, t)
  }
  if (c4_r > 0) {
    const CL_DTYPE4 t = reduce_partial(
        READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(cw4 + cw, bh)), c4_r);
    OPERATOR(r, t)
  }
  r.x = INNEROPERATOR(r);
  r = POSTOPERATOR(r);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(cw, bh), r);
}

// Lanes of axis_nhwc, in the order N, H, W, C: non-zero reduces that axis.
__kernel void reduce_multi_axis(REDUCE_ARGS, int4 axis_nhwc) {
  const int cw = get_global_id(0);
  const int bh = get_global_id(1);
  const ushort n_len = axis_nhwc.x ? (ushort)in_nchw.x : 1;
  const ushort h_len = axis_nhwc.y ? (ushort)in_nchw.z : 1;
  const ushort w_len = axis_nhwc.z ? (ushort)in_nchw.w : 1;
  const ushort c_len = axis_nhwc.w ? (ushort)c4_n : 1;
  CL_DTYPE4 r = (CL_DTYPE4)(DATAINIT);
  for (ushort n = 0; n < n_len; ++n) {
    for (ushort h = 0; h < h_len; ++h) {
      const int row = in_nchw.z * n + h + bh * h_len;
      for (ushort w = 0; w < w_len; ++w) {
        for (ushort c = 0; c < c_len; ++c) {
          const CL_DTYPE4 t = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER,
                                            (int2)(in_nchw.w * c + w + cw * w_len, row));
          OPERATOR(r, t)
        }
        if (axis_nhwc.w && c4_r > 0) {
          const CL_DTYPE4 t = reduce_partial(
              READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(cw4 + w + cw, row)), c4_r);
          OPERATOR(r, t)
        }
      }
    }
  }
  if (axis_nhwc.w) r.x = INNEROPERATOR(r);
  r = POSTOPERATOR(r);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output, (int2)(cw, bh), r);
}
