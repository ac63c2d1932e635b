
// Work item (g, m) decodes target rows 4g .. 4g+3 (one per lane) at prior m:
// offsets in prior widths and heights, log size ratios, each times its
// variance, into corners. Built with -DNO_PRIOR_BOX_VAR the variances are 1.
__kernel void decode_center_size(__read_only image2d_t prior_box_image,
                                 __read_only image2d_t prior_box_var_image,
                                 __read_only image2d_t target_box_image,
                                 __write_only image2d_t output_image, __private const int out_C,
                                 __private const int out_H) {
  const int g = get_global_id(0);
  const int m = get_global_id(1) % out_H;
  CL_DTYPE p[4], q[4];
  CL_DTYPE4 t[4];
  for (int k = 0; k < 4; ++k) {
    p[k] = READ_IMG_TYPE(CL_DTYPE_CHAR, prior_box_image, SAMPLER, (int2)(k, m)).x;
#ifdef NO_PRIOR_BOX_VAR
    q[k] = (CL_DTYPE)1;
#else
    q[k] = READ_IMG_TYPE(CL_DTYPE_CHAR, prior_box_var_image, SAMPLER, (int2)(k, m)).x;
#endif
    t[k] = READ_IMG_TYPE(CL_DTYPE_CHAR, target_box_image, SAMPLER, (int2)(4 * g + k, m));
  }
  const CL_DTYPE pw = p[2] - p[0];
  const CL_DTYPE ph = p[3] - p[1];
  const CL_DTYPE pcx = (p[2] + p[0]) / (CL_DTYPE)2;
  const CL_DTYPE pcy = (p[3] + p[1]) / (CL_DTYPE)2;
  // Variance times offset, then times the prior's size: each product rounds
  // in that order.
  const CL_DTYPE4 cx = (CL_DTYPE4)q[0] * t[0] * (CL_DTYPE4)pw + (CL_DTYPE4)pcx;
  const CL_DTYPE4 cy = (CL_DTYPE4)q[1] * t[1] * (CL_DTYPE4)ph + (CL_DTYPE4)pcy;
  const CL_DTYPE4 hw = exp((CL_DTYPE4)q[2] * t[2]) * (CL_DTYPE4)pw / (CL_DTYPE4)2;
  const CL_DTYPE4 hh = exp((CL_DTYPE4)q[3] * t[3]) * (CL_DTYPE4)ph / (CL_DTYPE4)2;
  // Lanes past the last target row stay 0.
  const int rows = out_C - 4 * g;
  const CL_DTYPE4 keep = (CL_DTYPE4)(1, rows >= 2 ? 1 : 0, rows >= 3 ? 1 : 0, rows >= 4 ? 1 : 0);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(4 * g, m), (cx - hw) * keep);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(4 * g + 1, m), (cy - hh) * keep);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(4 * g + 2, m), (cx + hw) * keep);
  WRITE_IMG_TYPE(CL_DTYPE_CHAR, output_image, (int2)(4 * g + 3, m), (cy + hh) * keep);
}
