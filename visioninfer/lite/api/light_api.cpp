/*
 * Loads a model, turns its quantized weights back into floats, builds a runnable program and hands
 * out its input and output tensors by position or name. Both constructors end in a Build overload,
 * which runs a loader, DequantizeWeight, BuildRuntimeProgram and PrepareFeedFetch in that order;
 * the later steps read the description and weights the loader filled in. Persistable variables
 * live in scope_, the others in a scope created from it for the program. The long run of globals
 * ahead of the class code ties operators and kernels into the binary.
 */
#include "visioninfer/lite/api/light_api.h"

#include <limits>

#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"
#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {

// Every operator and kernel this engine registers, referenced once at load so
// that each registering file is linked in.
int feed__registry__ = touch_op_feed();
// Each variable is set from a call to a touch function, and that reference makes the linker keep
// the object file defining it. From a static library, a file that nothing refers to is left out,
// and its registration code never runs. The stored values are not read again in this file. The
// variables have external linkage, so a second source file defining the same names would fail to
// link.
int fetch__registry__ = touch_op_fetch();
int io_copy__registry__ = touch_op_io_copy();
// io_copy_once and layout_once are operator names of their own, so each has its own line beside
// io_copy and layout.
int io_copy_once__registry__ = touch_op_io_copy_once();
int layout__registry__ = touch_op_layout();
int layout_once__registry__ = touch_op_layout_once();
int reshape__registry__ = touch_op_reshape();
// A numbered name such as reshape2 has its own touch function; the reshape line does not stand in
// for it. The same holds for squeeze2, unsqueeze2, transpose2 and flatten2.
int reshape2__registry__ = touch_op_reshape2();
int squeeze__registry__ = touch_op_squeeze();
int squeeze2__registry__ = touch_op_squeeze2();
int unsqueeze__registry__ = touch_op_unsqueeze();
int unsqueeze2__registry__ = touch_op_unsqueeze2();
int fill_constant__registry__ = touch_op_fill_constant();
int fill_constant_batch_size_like__registry__ = touch_op_fill_constant_batch_size_like();
int range__registry__ = touch_op_range();
int cast__registry__ = touch_op_cast();
int expand__registry__ = touch_op_expand();
int expand_as__registry__ = touch_op_expand_as();
int concat__registry__ = touch_op_concat();
int split__registry__ = touch_op_split();
int stack__registry__ = touch_op_stack();
int reduce_mean__registry__ = touch_op_reduce_mean();
int arg_max__registry__ = touch_op_arg_max();
int multiclass_nms__registry__ = touch_op_multiclass_nms();
int multiclass_nms2__registry__ = touch_op_multiclass_nms2();
int multiclass_nms3__registry__ = touch_op_multiclass_nms3();
int conv2d__registry__ = touch_op_conv2d();
int depthwise_conv2d__registry__ = touch_op_depthwise_conv2d();
int conv2d_transpose__registry__ = touch_op_conv2d_transpose();
int depthwise_conv2d_transpose__registry__ = touch_op_depthwise_conv2d_transpose();
int pool2d__registry__ = touch_op_pool2d();
int fc__registry__ = touch_op_fc();
int mul__registry__ = touch_op_mul();
int matmul__registry__ = touch_op_matmul();
int scale__registry__ = touch_op_scale();
int softmax__registry__ = touch_op_softmax();
int dropout__registry__ = touch_op_dropout();
int sigmoid__registry__ = touch_op_sigmoid();
int tanh__registry__ = touch_op_tanh();
int relu__registry__ = touch_op_relu();
int leaky_relu__registry__ = touch_op_leaky_relu();
int relu6__registry__ = touch_op_relu6();
int prelu__registry__ = touch_op_prelu();
int thresholded_relu__registry__ = touch_op_thresholded_relu();
int elu__registry__ = touch_op_elu();
int calib__registry__ = touch_op_calib();
int fake_quantize_moving_average_abs_max__registry__ =
    touch_op_fake_quantize_moving_average_abs_max();
int fake_dequantize_max_abs__registry__ = touch_op_fake_dequantize_max_abs();
// The element-wise operators come in a plain and a fused form. Sub, add, mul, max, min and div
// have a line in both, while mod and pow are listed in the plain form alone.
int elementwise_sub__registry__ = touch_op_elementwise_sub();
int elementwise_add__registry__ = touch_op_elementwise_add();
int elementwise_mul__registry__ = touch_op_elementwise_mul();
int elementwise_max__registry__ = touch_op_elementwise_max();
int elementwise_min__registry__ = touch_op_elementwise_min();
int elementwise_div__registry__ = touch_op_elementwise_div();
int elementwise_mod__registry__ = touch_op_elementwise_mod();
int elementwise_pow__registry__ = touch_op_elementwise_pow();
int fusion_elementwise_sub_activation__registry__ = touch_op_fusion_elementwise_sub_activation();
int fusion_elementwise_add_activation__registry__ = touch_op_fusion_elementwise_add_activation();
int fusion_elementwise_mul_activation__registry__ = touch_op_fusion_elementwise_mul_activation();
int fusion_elementwise_max_activation__registry__ = touch_op_fusion_elementwise_max_activation();
int fusion_elementwise_min_activation__registry__ = touch_op_fusion_elementwise_min_activation();
int fusion_elementwise_div_activation__registry__ = touch_op_fusion_elementwise_div_activation();
int transpose__registry__ = touch_op_transpose();
int transpose2__registry__ = touch_op_transpose2();
int pad2d__registry__ = touch_op_pad2d();
int nearest_interp__registry__ = touch_op_nearest_interp();
int bilinear_interp__registry__ = touch_op_bilinear_interp();
int bilinear_interp_v2__registry__ = touch_op_bilinear_interp_v2();
int nearest_interp_v2__registry__ = touch_op_nearest_interp_v2();
int shuffle_channel__registry__ = touch_op_shuffle_channel();
int affine_grid__registry__ = touch_op_affine_grid();
int box_coder__registry__ = touch_op_box_coder();
int prior_box__registry__ = touch_op_prior_box();
int yolo_box__registry__ = touch_op_yolo_box();
int batch_norm__registry__ = touch_op_batch_norm();
int sync_batch_norm__registry__ = touch_op_sync_batch_norm();
int instance_norm__registry__ = touch_op_instance_norm();
int affine_channel__registry__ = touch_op_affine_channel();
int flatten__registry__ = touch_op_flatten();
int flatten2__registry__ = touch_op_flatten2();
int flatten_contiguous_range__registry__ = touch_op_flatten_contiguous_range();
int crop__registry__ = touch_op_crop();
int crop_tensor__registry__ = touch_op_crop_tensor();
int gather__registry__ = touch_op_gather();
int square__registry__ = touch_op_square();
int relu_clipped__registry__ = touch_op_relu_clipped();
int swish__registry__ = touch_op_swish();
// The suffix also keeps these variables apart from the math functions log, exp, abs, floor and
// sqrt, which would be hidden inside this namespace by variables of the same name.
int log__registry__ = touch_op_log();
int exp__registry__ = touch_op_exp();
int abs__registry__ = touch_op_abs();
int floor__registry__ = touch_op_floor();
int hard_sigmoid__registry__ = touch_op_hard_sigmoid();
int sqrt__registry__ = touch_op_sqrt();
int rsqrt__registry__ = touch_op_rsqrt();
int softsign__registry__ = touch_op_softsign();
int gelu__registry__ = touch_op_gelu();
int hard_swish__registry__ = touch_op_hard_swish();
int reciprocal__registry__ = touch_op_reciprocal();
int pow__registry__ = touch_op_pow();
int sign__registry__ = touch_op_sign();
int negative__registry__ = touch_op_negative();
int norm__registry__ = touch_op_norm();
int group_norm__registry__ = touch_op_group_norm();
int lrn__registry__ = touch_op_lrn();
int axpy__registry__ = touch_op_axpy();
int rnn__registry__ = touch_op_rnn();
int gru_unit__registry__ = touch_op_gru_unit();
int gru__registry__ = touch_op_gru();
int reduce_all__registry__ = touch_op_reduce_all();
int reduce_max__registry__ = touch_op_reduce_max();
int reduce_prod__registry__ = touch_op_reduce_prod();
int reduce_sum__registry__ = touch_op_reduce_sum();
int assign__registry__ = touch_op_assign();
int assign_value__registry__ = touch_op_assign_value();
int shape__registry__ = touch_op_shape();
int uniform_random__registry__ = touch_op_uniform_random();
int grid_sampler__registry__ = touch_op_grid_sampler();
int decode_bboxes__registry__ = touch_op_decode_bboxes();
int density_prior_box__registry__ = touch_op_density_prior_box();
int anchor_generator__registry__ = touch_op_anchor_generator();
int box_clip__registry__ = touch_op_box_clip();
int roi_align__registry__ = touch_op_roi_align();
int generate_proposals__registry__ = touch_op_generate_proposals();
int generate_proposals_v2__registry__ = touch_op_generate_proposals_v2();
int sequence_expand__registry__ = touch_op_sequence_expand();
int sequence_expand_as__registry__ = touch_op_sequence_expand_as();
int sequence_pad__registry__ = touch_op_sequence_pad();
int sequence_unpad__registry__ = touch_op_sequence_unpad();
int sequence_mask__registry__ = touch_op_sequence_mask();
int sequence_reshape__registry__ = touch_op_sequence_reshape();
int sequence_reverse__registry__ = touch_op_sequence_reverse();
int im2sequence__registry__ = touch_op_im2sequence();
int sequence_pool__registry__ = touch_op_sequence_pool();
int sequence_conv__registry__ = touch_op_sequence_conv();
int sequence_pool_concat__registry__ = touch_op_sequence_pool_concat();
int sequence_reverse_embedding__registry__ = touch_op_sequence_reverse_embedding();
int search_group_padding__registry__ = touch_op_search_group_padding();
int fake_quantize_range_abs_max__registry__ = touch_op_fake_quantize_range_abs_max();
int fake_quantize_abs_max__registry__ = touch_op_fake_quantize_abs_max();
int fake_quantize_dequantize_moving_average_abs_max__registry__ = touch_op_fake_quantize_dequantize_moving_average_abs_max();
int fake_quantize_dequantize_abs_max__registry__ = touch_op_fake_quantize_dequantize_abs_max();
int fake_channel_wise_quantize_dequantize_abs_max__registry__ = touch_op_fake_channel_wise_quantize_dequantize_abs_max();
int fake_channel_wise_dequantize_max_abs__registry__ = touch_op_fake_channel_wise_dequantize_max_abs();
int calib_once__registry__ = touch_op_calib_once();
int subgraph__registry__ = touch_op_subgraph();
int lod_array_length__registry__ = touch_op_lod_array_length();
int split_lod_tensor__registry__ = touch_op_split_lod_tensor();
int merge_lod_tensor__registry__ = touch_op_merge_lod_tensor();
int match_matrix_tensor__registry__ = touch_op_match_matrix_tensor();
int search_seq_depadding__registry__ = touch_op_search_seq_depadding();
int search_grnn__registry__ = touch_op_search_grnn();
int search_seq_softmax__registry__ = touch_op_search_seq_softmax();
int sequence_concat__registry__ = touch_op_sequence_concat();
int var_conv_2d__registry__ = touch_op_var_conv_2d();
int attention_padding_mask__registry__ = touch_op_attention_padding_mask();
int search_attention_padding_mask__registry__ = touch_op_search_attention_padding_mask();
int sequence_arithmetic__registry__ = touch_op_sequence_arithmetic();
int search_seq_arithmetic__registry__ = touch_op_search_seq_arithmetic();
int collect_fpn_proposals__registry__ = touch_op_collect_fpn_proposals();
int distribute_fpn_proposals__registry__ = touch_op_distribute_fpn_proposals();
int matrix_nms__registry__ = touch_op_matrix_nms();
int crf_decoding__registry__ = touch_op_crf_decoding();
int ctc_align__registry__ = touch_op_ctc_align();
int conditional_block__registry__ = touch_op_conditional_block();
int print__registry__ = touch_op_print();
int max_pool2d_with_index__registry__ = touch_op_max_pool2d_with_index();
int pixel_shuffle__registry__ = touch_op_pixel_shuffle();
int clip__registry__ = touch_op_clip();
int scatter__registry__ = touch_op_scatter();
int sin__registry__ = touch_op_sin();
int cos__registry__ = touch_op_cos();
int mean__registry__ = touch_op_mean();
int fill_any_like__registry__ = touch_op_fill_any_like();
int sum__registry__ = touch_op_sum();
int increment__registry__ = touch_op_increment();
int logical_xor__registry__ = touch_op_logical_xor();
int logical_and__registry__ = touch_op_logical_and();
int logical_or__registry__ = touch_op_logical_or();
int logical_not__registry__ = touch_op_logical_not();
int equal__registry__ = touch_op_equal();
int not_equal__registry__ = touch_op_not_equal();
int less_than__registry__ = touch_op_less_than();
int less_equal__registry__ = touch_op_less_equal();
int greater_than__registry__ = touch_op_greater_than();
int greater_equal__registry__ = touch_op_greater_equal();
int slice__registry__ = touch_op_slice();
int strided_slice__registry__ = touch_op_strided_slice();
int matmul_v2__registry__ = touch_op_matmul_v2();
int layer_norm__registry__ = touch_op_layer_norm();
// Without the suffix this name could not be a variable at all, since while is a C++ keyword.
int while__registry__ = touch_op_while();
int select_input__registry__ = touch_op_select_input();
int tensor_array_to_tensor__registry__ = touch_op_tensor_array_to_tensor();
int read_from_array__registry__ = touch_op_read_from_array();
int write_to_array__registry__ = touch_op_write_to_array();
int is_empty__registry__ = touch_op_is_empty();
int unstack__registry__ = touch_op_unstack();
int expand_v2__registry__ = touch_op_expand_v2();
int pad3d__registry__ = touch_op_pad3d();
int lookup_table__registry__ = touch_op_lookup_table();
int lookup_table_v2__registry__ = touch_op_lookup_table_v2();
int lookup_table_dequant__registry__ = touch_op_lookup_table_dequant();
int beam_search__registry__ = touch_op_beam_search();
int beam_search_decode__registry__ = touch_op_beam_search_decode();
int top_k__registry__ = touch_op_top_k();
int one_hot__registry__ = touch_op_one_hot();
int one_hot_v2__registry__ = touch_op_one_hot_v2();
int where_index__registry__ = touch_op_where_index();
int lod_reset__registry__ = touch_op_lod_reset();
int lstm__registry__ = touch_op_lstm();
int deformable_conv__registry__ = touch_op_deformable_conv();
int retinanet_detection_output__registry__ = touch_op_retinanet_detection_output();
int sequence_softmax__registry__ = touch_op_sequence_softmax();
int sequence_topk_avg_pooling__registry__ = touch_op_sequence_topk_avg_pooling();
int topk_pooling__registry__ = touch_op_topk_pooling();
int search_aligned_mat_mul__registry__ = touch_op_search_aligned_mat_mul();
int search_fc__registry__ = touch_op_search_fc();
int search_seq_fc__registry__ = touch_op_search_seq_fc();
// These operator names begin with two underscores themselves, so the touch function has three in a
// row: touch_op_ followed by __vxu__.
int __vxu__resnet50__registry__ = touch_op___vxu__resnet50();
int __vxu__resnet50_d__registry__ = touch_op___vxu__resnet50_d();
int __vxu__block_fuse_op__registry__ = touch_op___vxu__block_fuse_op();
int __vxu__resnet_cbam__registry__ = touch_op___vxu__resnet_cbam();
int __vxu__conv2d__registry__ = touch_op___vxu__conv2d();
int __vxu__softmax_topk__registry__ = touch_op___vxu__softmax_topk();
int __vxu__multi_encoder__registry__ = touch_op___vxu__multi_encoder();
int __vxu__embedding_with_eltwise_add__registry__ = touch_op___vxu__embedding_with_eltwise_add();
int __vxu__fc__registry__ = touch_op___vxu__fc();
int __vxu__sfa_head__registry__ = touch_op___vxu__sfa_head();
int __vxu__mmdnn_search_attention__registry__ = touch_op___vxu__mmdnn_search_attention();
int __vxu__mmdnn_bid_emb_grnn_att__registry__ = touch_op___vxu__mmdnn_bid_emb_grnn_att();
int __vxu__mmdnn_bid_emb_grnn_att2__registry__ = touch_op___vxu__mmdnn_bid_emb_grnn_att2();
int __vxu__mmdnn_bid_emb_att__registry__ = touch_op___vxu__mmdnn_bid_emb_att();
int __vxu__mmdnn_match_conv_topk__registry__ = touch_op___vxu__mmdnn_match_conv_topk();
int __vxu__mmdnn_merge_all__registry__ = touch_op___vxu__mmdnn_merge_all();
// The kernel anchors start here. An operator line above and a kernel line below are separate
// calls, and neither replaces the other. The text after the operator name sets apart the kernels
// of one operator and has to match the touch function letter for letter, since a wrong name does
// not compile.
int feedkHostkAnykAnydef__use_lite_kernel = touch_feedkHostkAnykAnydef();
int fetchkHostkAnykAnydef__use_lite_kernel = touch_fetchkHostkAnykAnydef();
int reshapekHostkAnykAnydef__use_lite_kernel = touch_reshapekHostkAnykAnydef();
int reshape2kHostkAnykAnydef__use_lite_kernel = touch_reshape2kHostkAnykAnydef();
int flattenkHostkAnykAnydef__use_lite_kernel = touch_flattenkHostkAnykAnydef();
int flatten2kHostkAnykAnydef__use_lite_kernel = touch_flatten2kHostkAnykAnydef();
int squeezekHostkAnykAnydef__use_lite_kernel = touch_squeezekHostkAnykAnydef();
int squeeze2kHostkAnykAnydef__use_lite_kernel = touch_squeeze2kHostkAnykAnydef();
int unsqueezekHostkAnykAnydef__use_lite_kernel = touch_unsqueezekHostkAnykAnydef();
int unsqueeze2kHostkAnykAnydef__use_lite_kernel = touch_unsqueeze2kHostkAnykAnydef();
int shapekHostkAnykAnydef__use_lite_kernel = touch_shapekHostkAnykAnydef();
int is_emptykHostkAnykAnydef__use_lite_kernel = touch_is_emptykHostkAnykAnydef();
int lod_array_lengthkHostkAnykAnydef__use_lite_kernel = touch_lod_array_lengthkHostkAnykAnydef();
// range needs one line for each element type, here kFloat and kInt32; expand and stack below
// follow the same pattern.
int rangekHostkFloatkAnydef__use_lite_kernel = touch_rangekHostkFloatkAnydef();
int rangekHostkInt32kAnydef__use_lite_kernel = touch_rangekHostkInt32kAnydef();
int fill_constantkHostkAnykNCHWdef__use_lite_kernel = touch_fill_constantkHostkAnykNCHWdef();
int fill_constant_batch_size_likekHostkAnykNCHWdef__use_lite_kernel =
    touch_fill_constant_batch_size_likekHostkAnykNCHWdef();
int expandkHostkFloatkAnydef__use_lite_kernel = touch_expandkHostkFloatkAnydef();
int expandkHostkInt32kAnydef__use_lite_kernel = touch_expandkHostkInt32kAnydef();
int expand_askHostkFloatkAnydef__use_lite_kernel = touch_expand_askHostkFloatkAnydef();
int stackkHostkFloatkAnydef__use_lite_kernel = touch_stackkHostkFloatkAnydef();
int stackkHostkInt32kAnydef__use_lite_kernel = touch_stackkHostkInt32kAnydef();
int unstackkHostkFloatkAnydef__use_lite_kernel = touch_unstackkHostkFloatkAnydef();
// The two unstack names share their middle part, kFloat included, and differ in the ending alone:
// def against unstack_int32. The part before the ending is therefore not enough to identify a
// kernel.
int unstackkHostkFloatkAnyunstack_int32__use_lite_kernel =
    touch_unstackkHostkFloatkAnyunstack_int32();
// The arg_max names are alike up to the ending, which runs over fp32, int64, int32, int16 and
// uint8.
int arg_maxkHostkAnykNCHWfp32__use_lite_kernel = touch_arg_maxkHostkAnykNCHWfp32();
int arg_maxkHostkAnykNCHWint64__use_lite_kernel = touch_arg_maxkHostkAnykNCHWint64();
int arg_maxkHostkAnykNCHWint32__use_lite_kernel = touch_arg_maxkHostkAnykNCHWint32();
int arg_maxkHostkAnykNCHWint16__use_lite_kernel = touch_arg_maxkHostkAnykNCHWint16();
int arg_maxkHostkAnykNCHWuint8__use_lite_kernel = touch_arg_maxkHostkAnykNCHWuint8();
// The ending pairs int32 or int64 with int32 or int64, which makes four gather kernels. The X86
// group further down lists the same four endings.
int gatherkHostkFloatkNCHWint32int32__use_lite_kernel = touch_gatherkHostkFloatkNCHWint32int32();
int gatherkHostkFloatkNCHWint64int64__use_lite_kernel = touch_gatherkHostkFloatkNCHWint64int64();
int gatherkHostkFloatkNCHWint64int32__use_lite_kernel = touch_gatherkHostkFloatkNCHWint64int32();
int gatherkHostkFloatkNCHWint32int64__use_lite_kernel = touch_gatherkHostkFloatkNCHWint32int64();
int reduce_allkHostkFloatkNCHWdef__use_lite_kernel = touch_reduce_allkHostkFloatkNCHWdef();
int multiclass_nmskHostkFloatkNCHWdef__use_lite_kernel = touch_multiclass_nmskHostkFloatkNCHWdef();
int multiclass_nms2kHostkFloatkNCHWdef__use_lite_kernel = touch_multiclass_nms2kHostkFloatkNCHWdef();
int multiclass_nms3kHostkFloatkNCHWdef__use_lite_kernel = touch_multiclass_nms3kHostkFloatkNCHWdef();
// The host comparisons do not share one set of element types: less_than and greater_than are
// listed for kFloat, kInt32 and kInt64, equal for kFloat and kInt32, greater_equal for kFloat and
// kInt64, not_equal and less_equal for kFloat alone.
int equalkHostkFloatkAnydef__use_lite_kernel = touch_equalkHostkFloatkAnydef();
int equalkHostkInt32kAnydef__use_lite_kernel = touch_equalkHostkInt32kAnydef();
int not_equalkHostkFloatkAnydef__use_lite_kernel = touch_not_equalkHostkFloatkAnydef();
int less_thankHostkFloatkAnydef__use_lite_kernel = touch_less_thankHostkFloatkAnydef();
int less_thankHostkInt32kAnydef__use_lite_kernel = touch_less_thankHostkInt32kAnydef();
int less_thankHostkInt64kAnydef__use_lite_kernel = touch_less_thankHostkInt64kAnydef();
int less_equalkHostkFloatkAnydef__use_lite_kernel = touch_less_equalkHostkFloatkAnydef();
int greater_thankHostkFloatkAnydef__use_lite_kernel = touch_greater_thankHostkFloatkAnydef();
int greater_thankHostkInt64kAnydef__use_lite_kernel = touch_greater_thankHostkInt64kAnydef();
int greater_thankHostkInt32kAnydef__use_lite_kernel = touch_greater_thankHostkInt32kAnydef();
int greater_equalkHostkFloatkAnydef__use_lite_kernel = touch_greater_equalkHostkFloatkAnydef();
int greater_equalkHostkInt64kAnydef__use_lite_kernel = touch_greater_equalkHostkInt64kAnydef();
int logical_xorkHostkAnykAnydef__use_lite_kernel = touch_logical_xorkHostkAnykAnydef();
int logical_andkHostkAnykAnydef__use_lite_kernel = touch_logical_andkHostkAnykAnydef();
int logical_orkHostkAnykAnydef__use_lite_kernel = touch_logical_orkHostkAnykAnydef();
int logical_notkHostkAnykAnydef__use_lite_kernel = touch_logical_notkHostkAnykAnydef();
int crf_decodingkHostkFloatkNCHWdef__use_lite_kernel = touch_crf_decodingkHostkFloatkNCHWdef();
int ctc_alignkHostkInt64kNCHWdef__use_lite_kernel = touch_ctc_alignkHostkInt64kNCHWdef();
int ctc_alignkHostkInt32kNCHWdef__use_lite_kernel = touch_ctc_alignkHostkInt32kNCHWdef();
int where_indexkHostkAnykAnydef__use_lite_kernel = touch_where_indexkHostkAnykAnydef();
int pixel_shufflekHostkFloatkNCHWdef__use_lite_kernel = touch_pixel_shufflekHostkFloatkNCHWdef();
int one_hotkHostkAnykAnydef__use_lite_kernel = touch_one_hotkHostkAnykAnydef();
int one_hot_v2kHostkAnykAnydef__use_lite_kernel = touch_one_hot_v2kHostkAnykAnydef();
int one_hot_v2kHostkAnykAnyone_hot_v2_int32__use_lite_kernel = touch_one_hot_v2kHostkAnykAnyone_hot_v2_int32();
int uniform_randomkHostkAnykAnydef__use_lite_kernel = touch_uniform_randomkHostkAnykAnydef();
int printkHostkAnykAnydef__use_lite_kernel = touch_printkHostkAnykAnydef();
int shuffle_channelkHostkFloatkNCHWdef__use_lite_kernel = touch_shuffle_channelkHostkFloatkNCHWdef();
int sinkHostkFloatkNCHWdef__use_lite_kernel = touch_sinkHostkFloatkNCHWdef();
int coskHostkFloatkNCHWdef__use_lite_kernel = touch_coskHostkFloatkNCHWdef();
int flatten_contiguous_rangekHostkAnykAnydef__use_lite_kernel = touch_flatten_contiguous_rangekHostkAnykAnydef();
int deformable_convkHostkFloatkNCHWdef__use_lite_kernel = touch_deformable_convkHostkFloatkNCHWdef();
int retinanet_detection_outputkHostkFloatkNCHWdef__use_lite_kernel =
    touch_retinanet_detection_outputkHostkFloatkNCHWdef();
int write_to_arraykHostkAnykAnydef__use_lite_kernel = touch_write_to_arraykHostkAnykAnydef();
int read_from_arraykHostkAnykAnydef__use_lite_kernel = touch_read_from_arraykHostkAnykAnydef();
int assignkHostkAnykAnydef__use_lite_kernel = touch_assignkHostkAnykAnydef();
// The second assign kernel differs by its ending def_tensor_array and has a touch function of its
// own, so the line before does not cover it.
int assignkHostkAnykAnydef_tensor_array__use_lite_kernel =
    touch_assignkHostkAnykAnydef_tensor_array();
int whilekHostkAnykAnydef__use_lite_kernel = touch_whilekHostkAnykAnydef();
int conditional_blockkHostkAnykAnydef__use_lite_kernel = touch_conditional_blockkHostkAnykAnydef();
int sequence_unpadkHostkFloatkNCHWdef__use_lite_kernel = touch_sequence_unpadkHostkFloatkNCHWdef();
int select_inputkHostkAnykNCHWdef__use_lite_kernel = touch_select_inputkHostkAnykNCHWdef();
int tensor_array_to_tensorkHostkFloatkNCHWdef__use_lite_kernel =
    touch_tensor_array_to_tensorkHostkFloatkNCHWdef();
int cropkHostkFloatkAnydef__use_lite_kernel = touch_cropkHostkFloatkAnydef();
int cropkHostkInt32kAnydef__use_lite_kernel = touch_cropkHostkInt32kAnydef();
// crop above has one line with kFloat and one with kInt32. crop_tensor keeps kFloat in both names
// and tells them apart by the ending int32_precision.
int crop_tensorkHostkFloatkAnydef__use_lite_kernel = touch_crop_tensorkHostkFloatkAnydef();
int crop_tensorkHostkFloatkAnyint32_precision__use_lite_kernel =
    touch_crop_tensorkHostkFloatkAnyint32_precision();
int pad3dkHostkFloatkNCHWdef__use_lite_kernel = touch_pad3dkHostkFloatkNCHWdef();
int expand_v2kHostkFloatkAnydef__use_lite_kernel = touch_expand_v2kHostkFloatkAnydef();
int expand_v2kHostkInt32kAnydef__use_lite_kernel = touch_expand_v2kHostkInt32kAnydef();
int expand_v2kHostkInt64kAnydef__use_lite_kernel = touch_expand_v2kHostkInt64kAnydef();
int strided_slicekHostkFloatkNCHWdef__use_lite_kernel = touch_strided_slicekHostkFloatkNCHWdef();
int strided_slicekHostkInt32kNCHWdef__use_lite_kernel = touch_strided_slicekHostkInt32kNCHWdef();
int strided_slicekHostkInt64kNCHWdef__use_lite_kernel = touch_strided_slicekHostkInt64kNCHWdef();
int box_coderkHostkFloatkNCHWdef__use_lite_kernel = touch_box_coderkHostkFloatkNCHWdef();
int matrix_nmskHostkFloatkNCHWdef__use_lite_kernel = touch_matrix_nmskHostkFloatkNCHWdef();
// The OpenCL group starts here. Endings are not uniform even among the activations: leaky_relu to
// hard_sigmoid end in ImageDefault, hard_swish and prelu in def, so a name cannot be derived from
// its neighbour.
int leaky_relukOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_leaky_relukOpenCLkFP16kImageDefaultImageDefault();
int swishkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_swishkOpenCLkFP16kImageDefaultImageDefault();
int expkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_expkOpenCLkFP16kImageDefaultImageDefault();
int tanhkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_tanhkOpenCLkFP16kImageDefaultImageDefault();
int relukOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_relukOpenCLkFP16kImageDefaultImageDefault();
int relu6kOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_relu6kOpenCLkFP16kImageDefaultImageDefault();
int sigmoidkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_sigmoidkOpenCLkFP16kImageDefaultImageDefault();
int hard_sigmoidkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_hard_sigmoidkOpenCLkFP16kImageDefaultImageDefault();
int hard_swishkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_hard_swishkOpenCLkFP16kImageDefaultdef();
int prelukOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_prelukOpenCLkFP16kImageDefaultdef();
int shapekOpenCLkAnykAnydef__use_lite_kernel = touch_shapekOpenCLkAnykAnydef();
// Each of the two copy operators has one kernel per direction, with the endings host_to_device and
// device_to_host. Dropping a single line takes away the anchor for one direction and leaves the
// other in place.
int io_copykOpenCLkAnykAnyhost_to_device__use_lite_kernel =
    touch_io_copykOpenCLkAnykAnyhost_to_device();
int io_copykOpenCLkAnykAnydevice_to_host__use_lite_kernel =
    touch_io_copykOpenCLkAnykAnydevice_to_host();
int io_copy_oncekOpenCLkAnykAnyhost_to_device__use_lite_kernel =
    touch_io_copy_oncekOpenCLkAnykAnyhost_to_device();
int io_copy_oncekOpenCLkAnykAnydevice_to_host__use_lite_kernel =
    touch_io_copy_oncekOpenCLkAnykAnydevice_to_host();
// layout has three kernels in this group, the conversions both ways between NCHW and ImageDefault
// and one ending in def; layout_once has just the two conversions.
int layoutkOpenCLkAnykImageDefaultNCHW_to_ImageDefault__use_lite_kernel =
    touch_layoutkOpenCLkAnykImageDefaultNCHW_to_ImageDefault();
int layout_oncekOpenCLkAnykImageDefaultNCHW_to_ImageDefault__use_lite_kernel =
    touch_layout_oncekOpenCLkAnykImageDefaultNCHW_to_ImageDefault();
int layoutkOpenCLkAnykNCHWImageDefault_to_NCHW__use_lite_kernel =
    touch_layoutkOpenCLkAnykNCHWImageDefault_to_NCHW();
int layoutkOpenCLkAnykNCHWdef__use_lite_kernel =
    touch_layoutkOpenCLkAnykNCHWdef();
int layout_oncekOpenCLkAnykNCHWImageDefault_to_NCHW__use_lite_kernel =
    touch_layout_oncekOpenCLkAnykNCHWImageDefault_to_NCHW();
int elementwise_addkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_elementwise_addkOpenCLkFP16kImageDefaultdef();
int fusion_elementwise_add_activationkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_fusion_elementwise_add_activationkOpenCLkFP16kImageDefaultdef();
int elementwise_subkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_elementwise_subkOpenCLkFP16kImageDefaultdef();
int fusion_elementwise_sub_activationkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_fusion_elementwise_sub_activationkOpenCLkFP16kImageDefaultdef();
int elementwise_mulkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_elementwise_mulkOpenCLkFP16kImageDefaultdef();
int scalekOpenCLkFP16kImageDefaultdef__use_lite_kernel = touch_scalekOpenCLkFP16kImageDefaultdef();
int reshapekOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_reshapekOpenCLkFP16kImageDefaultimage2d();
int reshape2kOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_reshape2kOpenCLkFP16kImageDefaultimage2d();
int flattenkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_flattenkOpenCLkFP16kImageDefaultimage2d();
int flatten2kOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_flatten2kOpenCLkFP16kImageDefaultimage2d();
int transposekOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_transposekOpenCLkFP16kImageDefaultimage2d();
int transpose2kOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_transpose2kOpenCLkFP16kImageDefaultimage2d();
int concatkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_concatkOpenCLkFP16kImageDefaultImageDefault();
int splitkOpenCLkFP16kImageDefaultdef__use_lite_kernel = touch_splitkOpenCLkFP16kImageDefaultdef();
int nearest_interpkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_nearest_interpkOpenCLkFP16kImageDefaultImageDefault();
int nearest_interp_v2kOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_nearest_interp_v2kOpenCLkFP16kImageDefaultImageDefault();
int bilinear_interpkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_bilinear_interpkOpenCLkFP16kImageDefaultImageDefault();
int bilinear_interp_v2kOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_bilinear_interp_v2kOpenCLkFP16kImageDefaultImageDefault();
int conv2dkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_conv2dkOpenCLkFP16kImageDefaultimage2d();
int depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d();
// An ending of image2d_pc names a second kernel beside the image2d one for the same operator.
// conv2d and depthwise_conv2d each have both, and fc further down has the pair def and pc.
int conv2dkOpenCLkFP16kImageDefaultimage2d_pc__use_lite_kernel =
    touch_conv2dkOpenCLkFP16kImageDefaultimage2d_pc();
int depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d_pc__use_lite_kernel =
    touch_depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d_pc();
int pool2dkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_pool2dkOpenCLkFP16kImageDefaultimage2d();
int dropoutkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_dropoutkOpenCLkFP16kImageDefaultimage2d();
int pad2dkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_pad2dkOpenCLkFP16kImageDefaultImageDefault();
int box_coderkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_box_coderkOpenCLkFP16kImageDefaultImageDefault();
int grid_samplerkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_grid_samplerkOpenCLkFP16kImageDefaultImageDefault();
int lrnkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_lrnkOpenCLkFP16kImageDefaultImageDefault();
int instance_normkOpenCLkFP16kImageDefaultImageDefault__use_lite_kernel =
    touch_instance_normkOpenCLkFP16kImageDefaultImageDefault();
// slice is listed by element type, kFloat, kInt32 and kInt64, all with kNCHW, while the image
// kernels around it have a single kFP16 line.
int slicekOpenCLkFloatkNCHWdef__use_lite_kernel = touch_slicekOpenCLkFloatkNCHWdef();
int slicekOpenCLkInt32kNCHWdef__use_lite_kernel = touch_slicekOpenCLkInt32kNCHWdef();
int slicekOpenCLkInt64kNCHWdef__use_lite_kernel = touch_slicekOpenCLkInt64kNCHWdef();
int pixel_shufflekOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_pixel_shufflekOpenCLkFP16kImageDefaultimage2d();
int expandkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_expandkOpenCLkFP16kImageDefaultimage2d();
int shuffle_channelkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_shuffle_channelkOpenCLkFP16kImageDefaultdef();
int batch_normkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_batch_normkOpenCLkFP16kImageDefaultdef();
int sync_batch_normkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_sync_batch_normkOpenCLkFP16kImageDefaultdef();
int clipkOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_clipkOpenCLkFP16kImageDefaultdef();
int sinkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_sinkOpenCLkFP16kImageDefaultimage2d();
int coskOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_coskOpenCLkFP16kImageDefaultimage2d();
int tankOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_tankOpenCLkFP16kImageDefaultimage2d();
int atankOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_atankOpenCLkFP16kImageDefaultimage2d();
int asinkOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_asinkOpenCLkFP16kImageDefaultimage2d();
int acoskOpenCLkFP16kImageDefaultimage2d__use_lite_kernel =
    touch_acoskOpenCLkFP16kImageDefaultimage2d();
int fckOpenCLkFloatkNCHWdef__use_lite_kernel = touch_fckOpenCLkFloatkNCHWdef();
int fckOpenCLkFloatkNCHWpc__use_lite_kernel = touch_fckOpenCLkFloatkNCHWpc();
int reduce_meankOpenCLkFP16kImageDefaultdef__use_lite_kernel =
    touch_reduce_meankOpenCLkFP16kImageDefaultdef();
int yolo_boxkOpenCLkAnykNCHWdef__use_lite_kernel = touch_yolo_boxkOpenCLkAnykNCHWdef();
// The X86 group starts here. Operators such as relu, reshape and box_coder already have lines for
// kOpenCL or kHost above; the target is part of the name, so the variables do not collide.
int squarekX86kFloatkNCHWdef__use_lite_kernel = touch_squarekX86kFloatkNCHWdef();
int relukX86kFloatkNCHWdef__use_lite_kernel = touch_relukX86kFloatkNCHWdef();
int leaky_relukX86kFloatkNCHWdef__use_lite_kernel = touch_leaky_relukX86kFloatkNCHWdef();
int tanhkX86kFloatkNCHWdef__use_lite_kernel = touch_tanhkX86kFloatkNCHWdef();
int gelukX86kFloatkNCHWdef__use_lite_kernel = touch_gelukX86kFloatkNCHWdef();
int softsignkX86kFloatkNCHWdef__use_lite_kernel = touch_softsignkX86kFloatkNCHWdef();
int sigmoidkX86kFloatkNCHWdef__use_lite_kernel = touch_sigmoidkX86kFloatkNCHWdef();
int relu6kX86kFloatkNCHWdef__use_lite_kernel = touch_relu6kX86kFloatkNCHWdef();
int scalekX86kFloatkNCHWdef__use_lite_kernel = touch_scalekX86kFloatkNCHWdef();
int castkX86kFloatkNCHWdef__use_lite_kernel = touch_castkX86kFloatkNCHWdef();
// cast has a second kernel under the same target, element type and layout, told apart by the
// ending fp16_to_any.
int castkX86kFloatkNCHWfp16_to_any__use_lite_kernel = touch_castkX86kFloatkNCHWfp16_to_any();
int gatherkX86kFloatkNCHWint32int32__use_lite_kernel = touch_gatherkX86kFloatkNCHWint32int32();
int gatherkX86kFloatkNCHWint64int64__use_lite_kernel = touch_gatherkX86kFloatkNCHWint64int64();
int gatherkX86kFloatkNCHWint64int32__use_lite_kernel = touch_gatherkX86kFloatkNCHWint64int32();
int gatherkX86kFloatkNCHWint32int64__use_lite_kernel = touch_gatherkX86kFloatkNCHWint32int64();
int mulkX86kFloatkNCHWdef__use_lite_kernel = touch_mulkX86kFloatkNCHWdef();
int concatkX86kFloatkNCHWdef__use_lite_kernel = touch_concatkX86kFloatkNCHWdef();
int conv2dkX86kFloatkNCHWdef__use_lite_kernel = touch_conv2dkX86kFloatkNCHWdef();
int depthwise_conv2dkX86kFloatkNCHWdef__use_lite_kernel =
    touch_depthwise_conv2dkX86kFloatkNCHWdef();
int pool2dkX86kFloatkNCHWdef__use_lite_kernel = touch_pool2dkX86kFloatkNCHWdef();
int elementwise_subkX86kFloatkNCHWdef__use_lite_kernel =
    touch_elementwise_subkX86kFloatkNCHWdef();
int elementwise_addkX86kFloatkNCHWdef__use_lite_kernel =
    touch_elementwise_addkX86kFloatkNCHWdef();
int elementwise_mulkX86kFloatkNCHWdef__use_lite_kernel =
    touch_elementwise_mulkX86kFloatkNCHWdef();
int softmaxkX86kFloatkNCHWdef__use_lite_kernel = touch_softmaxkX86kFloatkNCHWdef();
int search_seq_softmaxkX86kFloatkNCHWdef__use_lite_kernel =
    touch_search_seq_softmaxkX86kFloatkNCHWdef();
int batch_normkX86kFloatkNCHWdef__use_lite_kernel = touch_batch_normkX86kFloatkNCHWdef();
int reduce_sumkX86kFloatkNCHWdef__use_lite_kernel = touch_reduce_sumkX86kFloatkNCHWdef();
int reduce_meankX86kFloatkNCHWdef__use_lite_kernel = touch_reduce_meankX86kFloatkNCHWdef();
int dropoutkX86kFloatkNCHWdef__use_lite_kernel = touch_dropoutkX86kFloatkNCHWdef();
int transposekX86kFloatkNCHWdef__use_lite_kernel = touch_transposekX86kFloatkNCHWdef();
int transpose2kX86kFloatkNCHWdef__use_lite_kernel = touch_transpose2kX86kFloatkNCHWdef();
int fill_constant_batch_size_likekX86kFloatkNCHWdef__use_lite_kernel =
    touch_fill_constant_batch_size_likekX86kFloatkNCHWdef();
int reshapekX86kFloatkNCHWdef__use_lite_kernel = touch_reshapekX86kFloatkNCHWdef();
int reshape2kX86kFloatkNCHWdef__use_lite_kernel = touch_reshape2kX86kFloatkNCHWdef();
// In this group reshape2, sequence_reverse and sequence_reshape have a kInt64 line besides the
// kFloat one.
int reshape2kX86kInt64kNCHWdef__use_lite_kernel = touch_reshape2kX86kInt64kNCHWdef();
int stackkX86kFloatkNCHWdef__use_lite_kernel = touch_stackkX86kFloatkNCHWdef();
int matmulkX86kFloatkNCHWdef__use_lite_kernel = touch_matmulkX86kFloatkNCHWdef();
int bilinear_interpkX86kFloatkNCHWdef__use_lite_kernel =
    touch_bilinear_interpkX86kFloatkNCHWdef();
int nearest_interpkX86kFloatkNCHWdef__use_lite_kernel =
    touch_nearest_interpkX86kFloatkNCHWdef();
int box_coderkX86kFloatkNCHWdef__use_lite_kernel = touch_box_coderkX86kFloatkNCHWdef();
int density_prior_boxkX86kFloatkNCHWdef__use_lite_kernel =
    touch_density_prior_boxkX86kFloatkNCHWdef();
int layer_normkX86kFloatkNCHWdef__use_lite_kernel = touch_layer_normkX86kFloatkNCHWdef();
int slicekX86kFloatkNCHWdef__use_lite_kernel = touch_slicekX86kFloatkNCHWdef();
int grukX86kFloatkNCHWdef__use_lite_kernel = touch_grukX86kFloatkNCHWdef();
int sequence_poolkX86kFloatkNCHWdef__use_lite_kernel = touch_sequence_poolkX86kFloatkNCHWdef();
int lookup_tablekX86kFloatkNCHWdef__use_lite_kernel = touch_lookup_tablekX86kFloatkNCHWdef();
int lookup_table_v2kX86kFloatkNCHWdef__use_lite_kernel =
    touch_lookup_table_v2kX86kFloatkNCHWdef();
int sequence_expand_askX86kFloatkNCHWdef__use_lite_kernel =
    touch_sequence_expand_askX86kFloatkNCHWdef();
int sequence_convkX86kFloatkNCHWdef__use_lite_kernel = touch_sequence_convkX86kFloatkNCHWdef();
int search_group_paddingkX86kFloatkNCHWdef__use_lite_kernel =
    touch_search_group_paddingkX86kFloatkNCHWdef();
int sequence_reversekX86kFloatkNCHWdef__use_lite_kernel =
    touch_sequence_reversekX86kFloatkNCHWdef();
int sequence_reversekX86kInt64kNCHWdef__use_lite_kernel =
    touch_sequence_reversekX86kInt64kNCHWdef();
int sequence_reshapekX86kInt64kNCHWdef__use_lite_kernel =
    touch_sequence_reshapekX86kInt64kNCHWdef();
int sequence_reshapekX86kFloatkNCHWdef__use_lite_kernel =
    touch_sequence_reshapekX86kFloatkNCHWdef();
int sequence_concatkX86kFloatkNCHWdef__use_lite_kernel = touch_sequence_concatkX86kFloatkNCHWdef();
int sequence_arithmetickX86kFloatkNCHWdef__use_lite_kernel =
    touch_sequence_arithmetickX86kFloatkNCHWdef();
int search_seq_arithmetickX86kFloatkNCHWdef__use_lite_kernel =
    touch_search_seq_arithmetickX86kFloatkNCHWdef();
int match_matrix_tensorkX86kFloatkNCHWdef__use_lite_kernel =
    touch_match_matrix_tensorkX86kFloatkNCHWdef();
int search_seq_depaddingkX86kFloatkNCHWdef__use_lite_kernel =
    touch_search_seq_depaddingkX86kFloatkNCHWdef();
int var_conv_2dkX86kFloatkNCHWdef__use_lite_kernel = touch_var_conv_2dkX86kFloatkNCHWdef();
int search_seq_fckX86kFloatkNCHWdef__use_lite_kernel = touch_search_seq_fckX86kFloatkNCHWdef();
int sequence_topk_avg_poolingkX86kFloatkNCHWdef__use_lite_kernel =
    touch_sequence_topk_avg_poolingkX86kFloatkNCHWdef();
int search_fckX86kFloatkNCHWdef__use_lite_kernel = touch_search_fckX86kFloatkNCHWdef();
int search_grnnkX86kFloatkNCHWdef__use_lite_kernel = touch_search_grnnkX86kFloatkNCHWdef();
int search_attention_padding_maskkX86kFloatkNCHWdef__use_lite_kernel =
    touch_search_attention_padding_maskkX86kFloatkNCHWdef();
// A further kernel needs both a touch function declared in one of the included anchors headers and
// a line in this list.
int search_aligned_mat_mulkX86kFloatkNCHWdef__use_lite_kernel =
    touch_search_aligned_mat_mulkX86kFloatkNCHWdef();

namespace {

// Decides from the attributes alone whether an operator's weights are to be turned back into
// floats. When quantization_type is present it settles the matter, so an operator with a different
// type there is refused even if it also has quantize_weight_bits. Without it, the mere presence of
// quantize_weight_bits is enough, whatever its value; DequantizeWeight checks the width itself
// later.
bool QualifiesForDequantization(const general::OpDesc& op) {
  if (op.HasAttr("quantization_type")) {
    const std::string type = op.GetAttr<std::string>("quantization_type");
    return type == "post_weight_abs_max" || type == "post_weight_channel_wise_abs_max";
  }
  return op.HasAttr("quantize_weight_bits");
}

// Multiplies each stored integer by its scale and writes the float into weight. The operator type
// picks the axis the scales belong to: the first extent for convolutions, the second for the other
// types. The source has to be a separate tensor from weight, because the float output is written
// while the integers are still being read and takes more room per element. The shape of weight is
// not set here.
template <typename Q>
void Dequantize(const std::string& op_type, const TensorLite& quantized,
                const std::vector<float>& scales, TensorLite* weight) {
  const std::vector<int64_t>& dims = quantized.dims().data();
  const int64_t count = quantized.numel();
  // The stored tensor must be what the bit width says, element for element.
  Check(quantized.precision() == PrecisionOf<Q>() && count >= 0 &&
        quantized.memory_size() == static_cast<size_t>(count) * sizeof(Q));
  const Q* values = quantized.data<Q>();
  if (op_type == "conv2d" || op_type == "depthwise_conv2d") {
    // The test for a positive first extent comes before the cast to size_t and also protects the
    // division below from a zero. One scale per channel keeps scales[i] in range.
    Check(!dims.empty() && dims[0] > 0 && scales.size() == static_cast<size_t>(dims[0]));
    const int64_t channels = dims[0];
    // Number of elements belonging to one channel. With extents {2, 1, 1, 2} the count is 4 and
    // inner is 2; if another extent is 0, inner is 0 and nothing is written.
    const int64_t inner = count / channels;
    float* out = weight->mutable_data<float>();
    for (int64_t i = 0; i < channels; ++i) {
      for (int64_t j = 0; j < inner; ++j) {
        // Channels lie one after the other in memory. Values {10, -20, 4, 8} with scales {0.5,
        // 0.25} and inner 2 become {5, -10, 1, 2}.
        out[i * inner + j] = static_cast<float>(values[i * inner + j]) * scales[i];
      }
    }
  } else {
    // Rows and columns are the first two extents, whatever follows them.
    Check(dims.size() >= 2 && scales.size() == static_cast<size_t>(dims[1]));
    // The number of columns equals the number of scales, so scales[j] stays in range. A negative
    // column extent has already failed that comparison, as it turns into a huge size_t.
    const int64_t rows = dims[0];
    const int64_t cols = dims[1];
    float* out = weight->mutable_data<float>();
    for (int64_t i = 0; i < rows; ++i) {
      for (int64_t j = 0; j < cols; ++j) {
        // The scale changes with the column and starts over in each row. For a 2 by 2 weight {10,
        // 20, 30, 40} and scales {0.5, 0.25} the result is {5, 5, 15, 10}.
        out[i * cols + j] = static_cast<float>(values[i * cols + j]) * scales[j];
      }
    }
  }
}

// Operator positions by "col": each in [0, count) and given once.
std::vector<std::string> NamesByCol(const std::vector<const general::OpDesc*>& ops,
                                    bool from_output) {
  // One slot per operator. As each position is in range and none repeats, n operators fill exactly
  // n slots and no name is left empty; with no operators the result is an empty list.
  std::vector<std::string> names(ops.size());
  std::vector<bool> seen(ops.size(), false);
  for (const auto* op : ops) {
    const int32_t col = op->GetAttr<int32_t>("col");
    // The order of the tests matters: the sign is checked before the cast, and the range before
    // seen is indexed. With two operators, positions 1 and 0 pass, while 0 and 2 fail on the range
    // and 0 and 0 fail on the repeat.
    Check(col >= 0 && static_cast<size_t>(col) < ops.size() && !seen[col]);
    seen[col] = true;
    // A feed operator writes the model's input variable, so the name is its output; a fetch
    // operator reads the model's output variable, so the name is its input. Just the first
    // argument is used, which is why an empty list is refused.
    const auto args = from_output ? op->Output("Out") : op->Input("X");
    Check(!args.empty());
    names[col] = args.front();
  }
  return names;
}

}  // namespace

// The string is either a path or the model's bytes, as from_memory says. The scope and the
// description are created before the body runs, because Build passes plain pointers to both on to
// the loader. If Build throws, the members made so far are released, but the destructor body below
// does not run.
LightPredictor::LightPredictor(const std::string& model, bool from_memory)
    : scope_(std::make_shared<Scope>()), program_desc_(std::make_shared<general::ProgramDesc>()) {
  Build(model, from_memory);
}

// Takes the model as a directory or as two buffers. The last two arguments change places on the
// way to Build, which expects the model type before from_memory.
LightPredictor::LightPredictor(const std::string& model_dir, const std::string& model_buffer,
                               const std::string& params_buffer, bool from_memory,
                               lite_api::LiteModelType model_type)
    : scope_(std::make_shared<Scope>()), program_desc_(std::make_shared<general::ProgramDesc>()) {
  Build(model_dir, model_buffer, params_buffer, model_type, from_memory);
}

// The program was built with a plain pointer to a scope created from scope_, so it is released
// here in the body, while this object still holds scope_. The members that are not reset here go
// after the body has finished.
LightPredictor::~LightPredictor() {
  output_names_.clear();
  input_names_.clear();
  program_desc_.reset();
  program_.reset();
}

// Loads the single-string form of a model. The order is fixed: the weights must be floats before
// the program is built, and PrepareFeedFetch still reads program_desc_, so the description can be
// dropped only at the end.
void LightPredictor::Build(const std::string& model, bool from_memory) {
  if (from_memory) {
    LoadModelNaiveFromMemory(model, scope_.get(), program_desc_.get());
  } else {
    LoadModelNaiveFromFile(model, scope_.get(), program_desc_.get());
  }
  DequantizeWeight();
  BuildRuntimeProgram(program_desc_);
  PrepareFeedFetch();
  // Gives up this object's hold on the description. DequantizeWeight and PrepareFeedFetch
  // dereference program_desc_, so neither can be called again after this line. The other overload
  // keeps the description until the destructor.
  program_desc_.reset();
}

// Loads the form that comes as a directory or as separate program and parameter buffers. The model
// type selects the loader, and the steps after the switch are shared by both types.
void LightPredictor::Build(const std::string& model_dir, const std::string& model_buffer,
                           const std::string& params_buffer, lite_api::LiteModelType model_type,
                           bool from_memory) {
  switch (model_type) {
    case lite_api::LiteModelType::kNaiveBuffer:
      // From memory, both buffers are used and model_dir is ignored; otherwise model_dir is used
      // and the buffers are ignored.
      if (from_memory) {
        LoadModelNaiveFromMemory(model_buffer, params_buffer, scope_.get(), program_desc_.get());
      } else {
        LoadModelNaive(model_dir, scope_.get(), program_desc_.get(), true);
      }
      break;
    case lite_api::LiteModelType::kProtobuf:
      // The protobuf branch reads from model_dir whatever from_memory says. The caller's two
      // buffers are not passed on; the loader gets a default CxxModelBuffer in their place.
      LoadModelPb(model_dir, "", "", scope_.get(), program_desc_.get(), false, CxxModelBuffer());
      break;
    // A model type without a loader here is reported through CheckFailed.
    default:
      CheckFailed();
  }
  // From here on the steps match those of the other overload, in the same order and for the same
  // reasons, except that program_desc_ is kept.
  DequantizeWeight();
  BuildRuntimeProgram(program_desc_);
  PrepareFeedFetch();
}

// Goes through the operators of all blocks and replaces quantized weights in scope_ by floats in
// place, so the program built afterwards finds float tensors under the same names. An operator
// that does not qualify, an input without a scale attribute and an operator type outside the four
// handled below leave their tensors untouched.
void LightPredictor::DequantizeWeight() {
  // One scratch tensor serves all weights; it is refilled by CopyDataFrom before each use.
  TensorLite quantized;
  for (size_t b = 0; b < program_desc_->BlocksSize(); ++b) {
    auto* block = program_desc_->GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
    for (size_t o = 0; o < block->OpsSize(); ++o) {
      const auto* op = block->GetOp<general::OpDesc>(static_cast<int32_t>(o));
      if (!QualifiesForDequantization(*op)) continue;
      for (const auto& name : op->input_vars()) {
        // The scales are stored on the operator, under the input's name with a suffix: for an
        // input w the attribute is w_quant_scale. Inputs without such an attribute, such as
        // ordinary activations, are passed over.
        const std::string scale_name = name + "_quant_scale";
        if (!op->HasAttr(scale_name)) continue;
        // The weight is looked up in scope_ itself, as the program's own scope does not exist yet.
        // A scale attribute that names a variable missing from the scope is an error, not
        // something to skip.
        Variable* var = scope_->FindVar(name);
        Check(var != nullptr);
        auto* weight = var->GetMutable<TensorLite>();
        const auto scales = op->GetAttr<std::vector<float>>(scale_name);
        const int32_t bits = op->GetAttr<int32_t>("quantize_weight_bits");
        // Checked before the operator type is looked at, so an unsupported width is refused even
        // on an operator whose weight would be left as stored. It also covers operators that
        // qualified through quantization_type, where the width has not been examined yet.
        Check(bits == 8 || bits == 16);
        const std::string& type = op->Type();
        // Only these types say how scales map onto the weight; others stay as stored.
        if (type != "conv2d" && type != "depthwise_conv2d" && type != "fc" && type != "mul") {
          continue;
        }
        // The integers are copied out first, because Dequantize asks weight for float storage and
        // fills it while still reading them. An 8-bit weight of 100 elements grows from 100 to 400
        // bytes.
        quantized.CopyDataFrom(*weight);
        // The width chooses the element type to read, and Dequantize then checks that the stored
        // precision and byte size agree with it. The check above leaves 16 as the one other value.
        if (bits == 8) {
          Dequantize<int8_t>(type, quantized, scales, weight);
        } else {
          Dequantize<int16_t>(type, quantized, scales, weight);
        }
      }
    }
  }
}

// Creates the variables named in the description and then the program that runs on them.
// Persistable variables go into scope_, the rest into a new scope made from it, which keeps the
// values of a run apart from the weights.
void LightPredictor::BuildRuntimeProgram(
    const std::shared_ptr<general::ProgramDesc>& program_desc) {
  // NewScope returns a reference, and just its address is kept here. The same pointer goes to the
  // program at the end, and TensorOf later gets the scope back from there.
  Scope* exec_scope = &scope_->NewScope();
  // feed and fetch are created up front as lists of tensors, not as single tensors, which is why
  // the loop below passes over persistable variables with these names.
  scope_->Var("feed")->GetMutable<std::vector<TensorLite>>();
  scope_->Var("fetch")->GetMutable<std::vector<TensorLite>>();
  // An empty description is refused before the program is made from it. It also guards
  // PrepareFeedFetch, which runs next and asks for block 0 without a test of its own.
  Check(program_desc != nullptr && program_desc->BlocksSize() > 0);
  // All blocks are walked, nested ones included, and they share the two scopes. Two blocks that
  // use the same name for a non-persistable variable therefore ask exec_scope for the same entry.
  for (size_t b = 0; b < program_desc->BlocksSize(); ++b) {
    const auto* block = program_desc->GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
    for (size_t v = 0; v < block->VarsSize(); ++v) {
      const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(v));
      const std::string name = var->Name();
      // The persistable flag alone chooses the scope. For a weight the name is asked for in
      // scope_, the scope the loader was given and DequantizeWeight searched.
      if (!var->Persistable()) {
        exec_scope->Var(name);
      } else if (name != "feed" && name != "fetch") {
        scope_->Var(name);
      }
    }
  }
  // Assigned once the variables have been created, so they are in place when the program is
  // constructed.
  program_ = std::make_unique<RuntimeProgram>(program_desc, exec_scope, 0);
}

// Works out which variable stands behind each input and output position. It scans block 0 alone,
// so feed and fetch operators in other blocks do not count. The order of the operators in the
// block does not matter: if the first feed has col 1 and writes b, and the second has col 0 and
// writes a, input_names_ is {a, b} and GetInput(0) returns a.
void LightPredictor::PrepareFeedFetch() {
  const auto* block = program_desc_->GetBlock<general::BlockDesc>(0);
  std::vector<const general::OpDesc*> feeds;
  std::vector<const general::OpDesc*> fetches;
  for (size_t i = 0; i < block->OpsSize(); ++i) {
    const auto* op = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
    // The pointers refer to operators inside program_desc_, and they are used just within this
    // method, before Build can drop the description.
    if (op->Type() == "feed") feeds.push_back(op);
    if (op->Type() == "fetch") fetches.push_back(op);
  }
  // The flag says which side of the operator carries the name: the output for feeds, the input for
  // fetches. Positions are counted separately for the two lists, so both start at 0.
  input_names_ = NamesByCol(feeds, true);
  output_names_ = NamesByCol(fetches, false);
}

namespace {

// Shared by GetInput and GetOutput. The tensor is looked up by name on each call and no pointer is
// cached. An index equal to the number of names is already refused, and so is index 0 when the
// model has none.
TensorLite* TensorOf(RuntimeProgram* program, const std::vector<std::string>& names,
                     size_t index) {
  Check(index < names.size());
  // The search starts from the program's own scope, where BuildRuntimeProgram put the
  // non-persistable variables. A name that is found nowhere fails the check and does not come back
  // as null.
  Variable* var = program->exec_scope()->FindVar(names[index]);
  Check(var != nullptr);
  return var->GetMutable<TensorLite>();
}

}  // namespace

// Returns the tensor itself, so the caller can shape and fill it in place before a run. The index
// is the feed operator's col, not its place in the block.
TensorLite* LightPredictor::GetInput(size_t index) {
  return TensorOf(program_.get(), input_names_, index);
}

// A const method can still pass the program on as non-const, because constness of the smart
// pointer does not extend to what it points at. The tensor is returned as const, so the caller can
// read it but not change it through this pointer.
const TensorLite* LightPredictor::GetOutput(size_t index) const {
  return TensorOf(program_.get(), output_names_, index);
}

// Scans the names in position order and returns the first match. An unknown name gives nullptr,
// unlike an index out of range in GetInput, which fails a check, so callers have to test the
// result.
TensorLite* LightPredictor::GetInputByName(const std::string& name) {
  for (size_t i = 0; i < input_names_.size(); ++i) {
    // Going through GetInput keeps its checks: a name that is listed but has no variable in the
    // scope still fails there, and nullptr means just that the name is not an input.
    if (input_names_[i] == name) return GetInput(i);
  }
  return nullptr;
}

}  // namespace varsok::lite
