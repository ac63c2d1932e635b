
inline CL_DTYPE yolo_sigmoid(CL_DTYPE v) { return 1.0f / (1.0f + native_exp(-v)); }

// One work item per grid row k, column l and anchor a, over every image of
// the batch. Cells below the threshold get zero boxes and scores, so no
// entry keeps a value of an earlier run. x_size is x_h × downsample_ratio:
// along x the grid width and x_w × downsample_ratio scale the box.
__kernel void yolo_box(__global const CL_DTYPE* x_data, int x_n, int x_c, int x_h, int x_w,
                       int x_stride, int x_size, __global const int* imgsize_data,
                       int imgsize_num, __global CL_DTYPE* boxes_data, int box_num,
                       __global CL_DTYPE* scores_data, __global const int* anchors_data,
                       int anchor_num, int anchor_stride, int class_num, int clip_bbox,
                       float conf_thresh, float scale, float bias) {
  const int k = get_global_id(0);
  const int l = get_global_id(1);
  const int a = get_global_id(2);
  const int ratio = x_size / x_h;
  const int x_size_w = x_w * ratio;
  for (int i = 0; i < imgsize_num; ++i) {
    const int h = imgsize_data[2 * i];
    const int w = imgsize_data[2 * i + 1];
    const int base = (i * anchor_num + a) * anchor_stride + k * x_w + l;
    const int b = i * box_num + a * x_stride + k * x_w + l;
    __global CL_DTYPE* box = boxes_data + 4 * b;
    __global CL_DTYPE* score = scores_data + b * class_num;
    const CL_DTYPE conf = yolo_sigmoid(x_data[base + 4 * x_stride]);
    if (conf < conf_thresh) {
      box[0] = box[1] = box[2] = box[3] = 0;
      for (int c = 0; c < class_num; ++c) score[c] = 0;
      continue;
    }
    const CL_DTYPE cx = (l + yolo_sigmoid(x_data[base]) * scale + bias) * w / x_w;
    const CL_DTYPE cy = (k + yolo_sigmoid(x_data[base + x_stride]) * scale + bias) * h / x_h;
    const CL_DTYPE bw = native_exp(x_data[base + 2 * x_stride]) * anchors_data[2 * a] * w / x_size_w;
    const CL_DTYPE bh =
        native_exp(x_data[base + 3 * x_stride]) * anchors_data[2 * a + 1] * h / x_size;
    CL_DTYPE x1 = cx - bw / 2, y1 = cy - bh / 2, x2 = cx + bw / 2, y2 = cy + bh / 2;
    if (clip_bbox) {
      x1 = fmax(x1, (CL_DTYPE)0);
      y1 = fmax(y1, (CL_DTYPE)0);
      x2 = fmin(x2, (CL_DTYPE)(w - 1));
      y2 = fmin(y2, (CL_DTYPE)(h - 1));
    }
    box[0] = x1;
    box[1] = y1;
    box[2] = x2;
    box[3] = y2;
    for (int c = 0; c < class_num; ++c) {
      score[c] = conf * yolo_sigmoid(x_data[base + (5 + c) * x_stride]);
    }
  }
}
