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
int touch_op_flatten();
int touch_op_flatten2();
int touch_op_flatten_contiguous_range();
int touch_op_crop();
int touch_op_crop_tensor();
int touch_op_gather();
int touch_op_square();
int touch_op_relu_clipped();
int touch_op_swish();
int touch_op_log();
int touch_op_exp();
int touch_op_abs();
int touch_op_floor();
int touch_op_hard_sigmoid();
int touch_op_sqrt();
int touch_op_rsqrt();
int touch_op_softsign();
int touch_op_gelu();
int touch_op_hard_swish();
int touch_op_reciprocal();
int touch_op_pow();
int touch_op_sign();
int touch_op_negative();
int touch_op_norm();
int touch_op_group_norm();
int touch_op_lrn();
int touch_op_axpy();
int touch_op_rnn();
int touch_op_gru_unit();
int touch_op_gru();
int touch_op_reduce_all();
int touch_op_reduce_max();
int touch_op_reduce_prod();
int touch_op_reduce_sum();
int touch_op_assign();
int touch_op_assign_value();
int touch_op_shape();
int touch_op_uniform_random();
int touch_op_grid_sampler();
int touch_op_decode_bboxes();
int touch_op_density_prior_box();
int touch_op_anchor_generator();
int touch_op_box_clip();
int touch_op_roi_align();
int touch_op_generate_proposals();
int touch_op_generate_proposals_v2();
int touch_op_sequence_expand();
int touch_op_sequence_expand_as();
int touch_op_sequence_pad();
int touch_op_sequence_unpad();
int touch_op_sequence_mask();
int touch_op_sequence_reshape();
int touch_op_sequence_reverse();
int touch_op_im2sequence();
int touch_op_sequence_pool();
int touch_op_sequence_conv();
int touch_op_sequence_pool_concat();
int touch_op_sequence_reverse_embedding();
int touch_op_search_group_padding();
int touch_op_fake_quantize_range_abs_max();
int touch_op_fake_quantize_abs_max();
int touch_op_fake_quantize_dequantize_moving_average_abs_max();
int touch_op_fake_quantize_dequantize_abs_max();
int touch_op_fake_channel_wise_quantize_dequantize_abs_max();
int touch_op_fake_channel_wise_dequantize_max_abs();
int touch_op_calib_once();
int touch_op_subgraph();
int touch_op_lod_array_length();
int touch_op_split_lod_tensor();
int touch_op_merge_lod_tensor();
int touch_op_match_matrix_tensor();
int touch_op_search_seq_depadding();
int touch_op_search_grnn();
int touch_op_search_seq_softmax();
int touch_op_sequence_concat();
int touch_op_var_conv_2d();
int touch_op_attention_padding_mask();
int touch_op_search_attention_padding_mask();
int touch_op_sequence_arithmetic();
int touch_op_search_seq_arithmetic();
int touch_op_collect_fpn_proposals();
int touch_op_distribute_fpn_proposals();
int touch_op_matrix_nms();
int touch_op_crf_decoding();
int touch_op_ctc_align();
int touch_op_conditional_block();
int touch_op_print();
int touch_op_max_pool2d_with_index();
int touch_op_pixel_shuffle();
int touch_op_clip();
int touch_op_scatter();

}  // namespace varsok::lite
