
// Work item (channel block b, column w, image row) reads input pixel
// (b·in_dims_last + w, row) and writes it where its output keeps it.

#define SPLIT_PARAMS                                                                      \
  __read_only image2d_t input, __write_only image2d_t output0,                            \
      __write_only image2d_t output1, __private const int axis,                           \
      __private const int out0_dims_axis, __private const int in_dims_second,             \
      __private const int in_dims_last, __private const int width

__kernel void SplitBatch(SPLIT_PARAMS) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int row = get_global_id(2);
  const int x = b * in_dims_last + w;
  const CL_DTYPE4 p = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, row));
  if (row / width < out0_dims_axis) {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output0, (int2)(x, row), p);
  } else {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output1, (int2)(x, row - out0_dims_axis * width), p);
  }
}

__kernel void SplitChannel(SPLIT_PARAMS) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int row = get_global_id(2);
  const int x = b * in_dims_last + w;
  const CL_DTYPE4 p = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, row));
  const int k = out0_dims_axis % 4;
  const int s = out0_dims_axis / 4;
  if (4 * b + 4 <= out0_dims_axis) {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output0, (int2)(x, row), p);
  }
  if (k != 0 && b == s) {
    CL_DTYPE4 head = (CL_DTYPE4)0;
    head.x = p.x;
    if (k > 1) head.y = p.y;
    if (k > 2) head.z = p.z;
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output0, (int2)(x, row), head);
  }
  if (4 * b + 4 > out0_dims_axis) {
    const int j = b - s;
    const int blocks1 = (in_dims_second - out0_dims_axis + 3) / 4;
    if (j < blocks1) {
      CL_DTYPE4 v = p;
      if (k != 0) {
        // Lanes k..3 of this block, then lanes 0..k−1 of the next.
        const CL_DTYPE4 next =
            READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x + in_dims_last, row));
        const CL_DTYPE a[8] = {p.x, p.y, p.z, p.w, next.x, next.y, next.z, next.w};
        v = (CL_DTYPE4)(a[k], a[k + 1], a[k + 2], a[k + 3]);
        // Channels past the input's last are padding: keep them 0.
        const int left = in_dims_second - out0_dims_axis - 4 * j;
        if (left < 4) v.w = 0;
        if (left < 3) v.z = 0;
        if (left < 2) v.y = 0;
      }
      WRITE_IMG_TYPE(CL_DTYPE_CHAR, output1, (int2)(j * in_dims_last + w, row), v);
    }
  }
}

// `width` is the batch; each image sends its first out0_dims_axis rows to output 0.
__kernel void SplitHeight(SPLIT_PARAMS) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int row = get_global_id(2);
  const int x = b * in_dims_last + w;
  const CL_DTYPE4 p = READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(x, row));
  const int in_H = (int)get_global_size(2) / width;
  const int n = row / in_H;
  const int h = row % in_H;
  if (h < out0_dims_axis) {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output0, (int2)(x, n * out0_dims_axis + h), p);
  } else {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output1,
                   (int2)(x, n * (in_H - out0_dims_axis) + h - out0_dims_axis), p);
  }
}

__kernel void SplitWidth(SPLIT_PARAMS) {
  const int b = get_global_id(0);
  const int w = get_global_id(1);
  const int row = get_global_id(2);
  const CL_DTYPE4 p =
      READ_IMG_TYPE(CL_DTYPE_CHAR, input, SAMPLER, (int2)(b * in_dims_last + w, row));
  if (w < out0_dims_axis) {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output0, (int2)(b * out0_dims_axis + w, row), p);
  } else {
    WRITE_IMG_TYPE(CL_DTYPE_CHAR, output1,
                   (int2)(b * (in_dims_last - out0_dims_axis) + (w - out0_dims_axis), row), p);
  }
}
