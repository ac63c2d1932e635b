#pragma once
// One anchor per operator type: calling it records the type with its source
// file and keeps that file, and so its registration, in every link.

#include <memory>

#include "visioninfer/lite/core/op_registry.h"

// Registers `type` with a creator of operators::Class built under that name,
// and defines the type's anchor. Used at namespace varsok::lite scope.
#define VISIONINFER_REGISTER_OP(type, Class)                            \
  static OpLiteRegistrar type##__registry(                              \
      #type, [] { return std::make_shared<operators::Class>(#type); }); \
  int touch_op_##type() {                                               \
    OpKernelInfoCollector::Global().AddOp2path(#type, __FILE__);        \
    return 0;                                                           \
  }

namespace varsok::lite {

int touch_op_feed();
int touch_op_fetch();
int touch_op_io_copy();
int touch_op_io_copy_once();
int touch_op_layout();
int touch_op_layout_once();
int touch_op_reshape();
int touch_op_reshape2();
int touch_op_squeeze();
int touch_op_squeeze2();
int touch_op_unsqueeze();
int touch_op_unsqueeze2();
int touch_op_fill_constant();
int touch_op_fill_constant_batch_size_like();
int touch_op_range();
int touch_op_cast();
int touch_op_expand();
int touch_op_expand_as();
int touch_op_concat();
int touch_op_split();
int touch_op_stack();
int touch_op_reduce_mean();
int touch_op_arg_max();
int touch_op_multiclass_nms();
int touch_op_multiclass_nms2();
int touch_op_multiclass_nms3();
int touch_op_conv2d();
int touch_op_depthwise_conv2d();
int touch_op_conv2d_transpose();
int touch_op_depthwise_conv2d_transpose();
int touch_op_pool2d();
int touch_op_fc();
int touch_op_mul();
int touch_op_matmul();
int touch_op_scale();
int touch_op_softmax();
int touch_op_dropout();
int touch_op_sigmoid();
int touch_op_tanh();
int touch_op_relu();
int touch_op_leaky_relu();
int touch_op_relu6();
int touch_op_prelu();
int touch_op_thresholded_relu();
int touch_op_elu();
int touch_op_calib();
int touch_op_fake_quantize_moving_average_abs_max();
int touch_op_fake_dequantize_max_abs();
int touch_op_elementwise_sub();
int touch_op_elementwise_add();
int touch_op_elementwise_mul();
int touch_op_elementwise_max();
int touch_op_elementwise_min();
int touch_op_elementwise_div();
int touch_op_elementwise_mod();
int touch_op_elementwise_pow();
int touch_op_fusion_elementwise_sub_activation();
int touch_op_fusion_elementwise_add_activation();
int touch_op_fusion_elementwise_mul_activation();
int touch_op_fusion_elementwise_max_activation();
int touch_op_fusion_elementwise_min_activation();
int touch_op_fusion_elementwise_div_activation();
int touch_op_transpose();
int touch_op_transpose2();
int touch_op_pad2d();
int touch_op_nearest_interp();
int touch_op_bilinear_interp();
int touch_op_bilinear_interp_v2();
int touch_op_nearest_interp_v2();
int touch_op_shuffle_channel();
int touch_op_affine_grid();
int touch_op_box_coder();
int touch_op_prior_box();
int touch_op_yolo_box();
int touch_op_batch_norm();
int touch_op_sync_batch_norm();
int touch_op_instance_norm();
int touch_op_affine_channel();

}  // namespace varsok::lite
