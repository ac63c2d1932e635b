// The operator registry of the engine holds exactly its vision operator
// types, each recorded with the file that defines it. A binary of its own,
// so that no test registers types of its own beside them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"

namespace varsok::lite {
namespace {

// Type name to the source file that registers it.
const std::map<std::string, std::string> kOperators = {
    {"abs", "activation_extra_ops.cpp"},
    {"affine_channel", "affine_channel_op.cpp"},
    {"affine_grid", "affine_grid_op.cpp"},
    {"anchor_generator", "anchor_generator_op.cpp"},
    {"arg_max", "argmax_op.cpp"},
    {"assign", "assign_op.cpp"},
    {"assign_value", "assign_value_op.cpp"},
    {"attention_padding_mask", "attention_padding_mask_op.cpp"},
    {"axpy", "axpy_op.cpp"},
    {"batch_norm", "batch_norm_op.cpp"},
    {"bilinear_interp", "interpolate_op.cpp"},
    {"bilinear_interp_v2", "interpolate_v2_op.cpp"},
    {"box_clip", "box_clip_op.cpp"},
    {"box_coder", "box_coder_op.cpp"},
    {"calib", "calib_op.cpp"},
    {"calib_once", "calib_once_op.cpp"},
    {"cast", "cast_op.cpp"},
    {"clip", "clip_op.cpp"},
    {"collect_fpn_proposals", "collect_fpn_proposals_op.cpp"},
    {"concat", "concat_op.cpp"},
    {"conditional_block", "conditional_block_op.cpp"},
    {"conv2d", "conv_op.cpp"},
    {"conv2d_transpose", "conv_transpose_op.cpp"},
    {"crf_decoding", "crf_decoding_op.cpp"},
    {"crop", "crop_op.cpp"},
    {"crop_tensor", "crop_tensor_op.cpp"},
    {"ctc_align", "ctc_align_op.cpp"},
    {"decode_bboxes", "decode_bboxes_op.cpp"},
    {"density_prior_box", "density_prior_box_op.cpp"},
    {"depthwise_conv2d", "conv_op.cpp"},
    {"depthwise_conv2d_transpose", "conv_transpose_op.cpp"},
    {"distribute_fpn_proposals", "distribute_fpn_proposals_op.cpp"},
    {"dropout", "dropout_op.cpp"},
    {"elementwise_add", "elementwise_ops.cpp"},
    {"elementwise_div", "elementwise_ops.cpp"},
    {"elementwise_max", "elementwise_ops.cpp"},
    {"elementwise_min", "elementwise_ops.cpp"},
    {"elementwise_mod", "elementwise_ops.cpp"},
    {"elementwise_mul", "elementwise_ops.cpp"},
    {"elementwise_pow", "elementwise_ops.cpp"},
    {"elementwise_sub", "elementwise_ops.cpp"},
    {"elu", "activation_ops.cpp"},
    {"exp", "activation_extra_ops.cpp"},
    {"expand", "expand_op.cpp"},
    {"expand_as", "expand_as_op.cpp"},
    {"fake_channel_wise_dequantize_max_abs", "fake_channel_wise_dequantize_max_abs.cpp"},
    {"fake_channel_wise_quantize_dequantize_abs_max", "fake_channel_wise_quantize_dequantize_abs_max.cpp"},
    {"fake_dequantize_max_abs", "fake_dequantize_max_abs.cpp"},
    {"fake_quantize_abs_max", "fake_quantize_range_abs_max.cpp"},
    {"fake_quantize_dequantize_abs_max", "fake_quantize_dequantize_abs_max.cpp"},
    {"fake_quantize_dequantize_moving_average_abs_max", "fake_quantize_dequantize_moving_avg_max_abs.cpp"},
    {"fake_quantize_moving_average_abs_max", "fake_quantize_moving_avg_max_abs.cpp"},
    {"fake_quantize_range_abs_max", "fake_quantize_range_abs_max.cpp"},
    {"fc", "fc_op.cpp"},
    {"feed", "feed_op.cpp"},
    {"fetch", "fetch_op.cpp"},
    {"fill_constant", "fill_constant_op.cpp"},
    {"fill_constant_batch_size_like", "fill_constant_batch_size_like_op.cpp"},
    {"flatten", "flatten_op.cpp"},
    {"flatten2", "flatten_op.cpp"},
    {"flatten_contiguous_range", "flatten_op.cpp"},
    {"floor", "activation_extra_ops.cpp"},
    {"fusion_elementwise_add_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_div_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_max_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_min_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_mul_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_sub_activation", "fusion_elementwise_activation_ops.cpp"},
    {"gather", "gather_op.cpp"},
    {"gelu", "activation_extra_ops.cpp"},
    {"generate_proposals", "generate_proposals_op.cpp"},
    {"generate_proposals_v2", "generate_proposals_v2_op.cpp"},
    {"grid_sampler", "grid_sampler_op.cpp"},
    {"group_norm", "group_norm_op.cpp"},
    {"gru", "gru_op.cpp"},
    {"gru_unit", "gru_unit_op.cpp"},
    {"hard_sigmoid", "activation_extra_ops.cpp"},
    {"hard_swish", "activation_extra_ops.cpp"},
    {"im2sequence", "im2sequence_op.cpp"},
    {"instance_norm", "instance_norm_op.cpp"},
    {"io_copy", "io_copy_op.cpp"},
    {"io_copy_once", "io_copy_once_op.cpp"},
    {"layout", "layout_op.cpp"},
    {"layout_once", "layout_once_op.cpp"},
    {"leaky_relu", "activation_ops.cpp"},
    {"lod_array_length", "lod_array_length_op.cpp"},
    {"log", "activation_extra_ops.cpp"},
    {"lrn", "lrn_op.cpp"},
    {"match_matrix_tensor", "match_matrix_tensor_op.cpp"},
    {"matmul", "matmul_op.cpp"},
    {"matrix_nms", "matrix_nms_op.cpp"},
    {"max_pool2d_with_index", "max_pool_with_index_op.cpp"},
    {"merge_lod_tensor", "merge_lod_tensor_op.cpp"},
    {"mul", "mul_op.cpp"},
    {"multiclass_nms", "multiclass_nms_op.cpp"},
    {"multiclass_nms2", "multiclass_nms_op.cpp"},
    {"multiclass_nms3", "multiclass_nms_op.cpp"},
    {"nearest_interp", "interpolate_op.cpp"},
    {"nearest_interp_v2", "interpolate_v2_op.cpp"},
    {"negative", "negative_op.cpp"},
    {"norm", "norm_op.cpp"},
    {"pad2d", "pad2d_op.cpp"},
    {"pixel_shuffle", "pixel_shuffle_op.cpp"},
    {"pool2d", "pool_op.cpp"},
    {"pow", "pow_op.cpp"},
    {"prelu", "activation_ops.cpp"},
    {"print", "print_op.cpp"},
    {"prior_box", "prior_box_op.cpp"},
    {"range", "range_op.cpp"},
    {"reciprocal", "activation_extra_ops.cpp"},
    {"reduce_all", "reduce_all_op.cpp"},
    {"reduce_max", "reduce_max_op.cpp"},
    {"reduce_mean", "reduce_mean_op.cpp"},
    {"reduce_prod", "reduce_prod_op.cpp"},
    {"reduce_sum", "reduce_ops.cpp"},
    {"relu", "activation_ops.cpp"},
    {"relu6", "activation_ops.cpp"},
    {"relu_clipped", "activation_extra_ops.cpp"},
    {"reshape", "reshape_op.cpp"},
    {"reshape2", "reshape_op.cpp"},
    {"rnn", "rnn_op.cpp"},
    {"roi_align", "roi_align_op.cpp"},
    {"rsqrt", "activation_extra_ops.cpp"},
    {"scale", "scale_op.cpp"},
    {"scatter", "scatter_op.cpp"},
    {"search_attention_padding_mask", "attention_padding_mask_op.cpp"},
    {"search_grnn", "search_grnn_op.cpp"},
    {"search_group_padding", "search_group_padding_op.cpp"},
    {"search_seq_arithmetic", "sequence_arithmetic_op.cpp"},
    {"search_seq_depadding", "search_seq_depadding_op.cpp"},
    {"search_seq_softmax", "search_seq_softmax_op.cpp"},
    {"sequence_arithmetic", "sequence_arithmetic_op.cpp"},
    {"sequence_concat", "sequence_concat_op.cpp"},
    {"sequence_conv", "sequence_conv_op.cpp"},
    {"sequence_expand", "sequence_expand_op.cpp"},
    {"sequence_expand_as", "sequence_expand_as_op.cpp"},
    {"sequence_mask", "sequence_mask_op.cpp"},
    {"sequence_pad", "sequence_pad_op.cpp"},
    {"sequence_pool", "sequence_pool_op.cpp"},
    {"sequence_pool_concat", "sequence_pool_concat_op.cpp"},
    {"sequence_reshape", "sequence_reshape_op.cpp"},
    {"sequence_reverse", "sequence_reverse_op.cpp"},
    {"sequence_reverse_embedding", "sequence_reverse_embedding_op.cpp"},
    {"sequence_unpad", "sequence_unpad_op.cpp"},
    {"shape", "shape_op.cpp"},
    {"shuffle_channel", "shuffle_channel_op.cpp"},
    {"sigmoid", "activation_ops.cpp"},
    {"sign", "sign_op.cpp"},
    {"softmax", "softmax_op.cpp"},
    {"softsign", "activation_extra_ops.cpp"},
    {"split", "split_op.cpp"},
    {"split_lod_tensor", "split_lod_tensor_op.cpp"},
    {"sqrt", "activation_extra_ops.cpp"},
    {"square", "activation_extra_ops.cpp"},
    {"squeeze", "squeeze_op.cpp"},
    {"squeeze2", "squeeze_op.cpp"},
    {"stack", "stack_op.cpp"},
    {"subgraph", "subgraph_op.cpp"},
    {"swish", "activation_extra_ops.cpp"},
    {"sync_batch_norm", "batch_norm_op.cpp"},
    {"tanh", "activation_ops.cpp"},
    {"thresholded_relu", "activation_ops.cpp"},
    {"transpose", "transpose_op.cpp"},
    {"transpose2", "transpose_op.cpp"},
    {"uniform_random", "uniform_random_op.cpp"},
    {"unsqueeze", "unsqueeze_op.cpp"},
    {"unsqueeze2", "unsqueeze_op.cpp"},
    {"var_conv_2d", "var_conv_2d_op.cpp"},
    {"yolo_box", "yolo_box_op.cpp"},
};

// A new operator type needs both a row in the table and a higher count below. A type that is
// registered without a row, or a row whose type is not registered, makes the two name lists
// differ.
TEST(OpCensusTest, TheRegistryHoldsExactlyTheseTypes) {
  // The names are taken in the order of the map, which sorts keys by byte value: "flatten" comes
  // first, then "flatten2", then "flatten_contiguous_range", because the digit 2 sorts before the
  // underscore. The comparison is between vectors, so TypeNames has to return the same order and
  // not merely the same set.
  std::vector<std::string> expected;
  for (const auto& [type, file] : kOperators) expected.push_back(type);
  // The count is taken after the map is built. A map keeps a single entry for a repeated key, so a
  // row pasted twice would vanish without a trace in the name list; it shows here once the count
  // has been raised for it. The check does not end the test, so the comparison of the names still
  // runs and tells which type is involved.
  EXPECT_EQ(kOperators.size(), 169u);
  // Comparing whole vectors covers both directions at once, surplus types as well as absent ones,
  // and it would also notice a name that is listed twice. Any other test code that registered a
  // type in this process would break the equality.
  EXPECT_EQ(OpLiteFactory::Global().TypeNames(), expected);
}

// This goes from the table to the records only: a recorded type that has no row is not noticed
// here, whereas a registered type without a row fails the test above.
TEST(OpCensusTest, EveryAnchorRecordsItsFile) {
  // The reference is taken once and read again after the anchor call at the end, so that last
  // lookup sees the collector's state after the call and not a copy made before it.
  const auto& recorded = OpKernelInfoCollector::Global().op2path();
  // The loop stands before the explicit anchor call below. In the reverse order, a record for
  // conv2d that was made only by that call would pass as one that had been there from the start.
  for (const auto& [type, file] : kOperators) {
    // The assertion ends the test when a type has no record, since at() on the next line would
    // throw for a missing key; the type is printed because the loop would otherwise not say which
    // row failed.
    ASSERT_EQ(recorded.count(type), 1u) << type;
    // The recorded value is the bare file name without a directory. It need not resemble the type:
    // "depthwise_conv2d" shares conv_op.cpp with "conv2d", and "fake_quantize_abs_max" is recorded
    // under fake_quantize_range_abs_max.cpp. Moving a registration to another file therefore means
    // changing its row.
    EXPECT_EQ(recorded.at(type), file) << type;
  }
  // A second call keeps what the first recorded.
  EXPECT_EQ(touch_op_conv2d(), 0);
  // The path is looked up again to show that the repeated call neither removed nor replaced it;
  // the 0 returned above would not reveal that.
  EXPECT_EQ(recorded.at("conv2d"), "conv_op.cpp");
}

// The operators are created but never attached, so no scope or description is needed, and both
// getters must answer in that state.
TEST(OpCensusTest, EveryTypeCreatesItsDefinition) {
  for (const auto& [type, file] : kOperators) {
    // Creation goes by the registered name, one new operator for each row, so the loop also shows
    // that every listed type has a working creator and not just an entry in the name list.
    auto op = OpLiteFactory::Global().Create(type);
    // The operator must report the exact name it was created under, also where several types share
    // a file. This differs from DebugString, which returns "multiclass_nms" for an operator
    // created as "multiclass_nms3", so code that needs the precise type has to ask op_type.
    EXPECT_EQ(op->op_type(), type);
    // This text is what an operator that has not been attached returns for its serialized
    // information, and it is the same for each type in the table; an operator type that returns
    // its own text here would fail.
    EXPECT_EQ(op->SerializedOpInfo(), "N/A");
  }
}

}  // namespace
}  // namespace varsok::lite
