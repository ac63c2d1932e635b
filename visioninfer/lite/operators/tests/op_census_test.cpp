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
    {"affine_channel", "affine_channel_op.cpp"},
    {"affine_grid", "affine_grid_op.cpp"},
    {"arg_max", "argmax_op.cpp"},
    {"batch_norm", "batch_norm_op.cpp"},
    {"bilinear_interp", "interpolate_op.cpp"},
    {"bilinear_interp_v2", "interpolate_v2_op.cpp"},
    {"box_coder", "box_coder_op.cpp"},
    {"calib", "calib_op.cpp"},
    {"cast", "cast_op.cpp"},
    {"concat", "concat_op.cpp"},
    {"conv2d", "conv_op.cpp"},
    {"conv2d_transpose", "conv_transpose_op.cpp"},
    {"depthwise_conv2d", "conv_op.cpp"},
    {"depthwise_conv2d_transpose", "conv_transpose_op.cpp"},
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
    {"expand", "expand_op.cpp"},
    {"expand_as", "expand_as_op.cpp"},
    {"fake_dequantize_max_abs", "fake_dequantize_max_abs.cpp"},
    {"fake_quantize_moving_average_abs_max", "fake_quantize_moving_avg_max_abs.cpp"},
    {"fc", "fc_op.cpp"},
    {"feed", "feed_op.cpp"},
    {"fetch", "fetch_op.cpp"},
    {"fill_constant", "fill_constant_op.cpp"},
    {"fill_constant_batch_size_like", "fill_constant_batch_size_like_op.cpp"},
    {"fusion_elementwise_add_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_div_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_max_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_min_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_mul_activation", "fusion_elementwise_activation_ops.cpp"},
    {"fusion_elementwise_sub_activation", "fusion_elementwise_activation_ops.cpp"},
    {"instance_norm", "instance_norm_op.cpp"},
    {"io_copy", "io_copy_op.cpp"},
    {"io_copy_once", "io_copy_once_op.cpp"},
    {"layout", "layout_op.cpp"},
    {"layout_once", "layout_once_op.cpp"},
    {"leaky_relu", "activation_ops.cpp"},
    {"matmul", "matmul_op.cpp"},
    {"mul", "mul_op.cpp"},
    {"multiclass_nms", "multiclass_nms_op.cpp"},
    {"multiclass_nms2", "multiclass_nms_op.cpp"},
    {"multiclass_nms3", "multiclass_nms_op.cpp"},
    {"nearest_interp", "interpolate_op.cpp"},
    {"nearest_interp_v2", "interpolate_v2_op.cpp"},
    {"pad2d", "pad2d_op.cpp"},
    {"pool2d", "pool_op.cpp"},
    {"prelu", "activation_ops.cpp"},
    {"prior_box", "prior_box_op.cpp"},
    {"range", "range_op.cpp"},
    {"reduce_mean", "reduce_mean_op.cpp"},
    {"relu", "activation_ops.cpp"},
    {"relu6", "activation_ops.cpp"},
    {"reshape", "reshape_op.cpp"},
    {"reshape2", "reshape_op.cpp"},
    {"scale", "scale_op.cpp"},
    {"shuffle_channel", "shuffle_channel_op.cpp"},
    {"sigmoid", "activation_ops.cpp"},
    {"softmax", "softmax_op.cpp"},
    {"split", "split_op.cpp"},
    {"squeeze", "squeeze_op.cpp"},
    {"squeeze2", "squeeze_op.cpp"},
    {"stack", "stack_op.cpp"},
    {"sync_batch_norm", "batch_norm_op.cpp"},
    {"tanh", "activation_ops.cpp"},
    {"thresholded_relu", "activation_ops.cpp"},
    {"transpose", "transpose_op.cpp"},
    {"transpose2", "transpose_op.cpp"},
    {"unsqueeze", "unsqueeze_op.cpp"},
    {"unsqueeze2", "unsqueeze_op.cpp"},
    {"yolo_box", "yolo_box_op.cpp"},
};

TEST(OpCensusTest, TheRegistryHoldsExactlyTheseTypes) {
  std::vector<std::string> expected;
  for (const auto& [type, file] : kOperators) expected.push_back(type);
  EXPECT_EQ(kOperators.size(), 78u);
  EXPECT_EQ(OpLiteFactory::Global().TypeNames(), expected);
}

TEST(OpCensusTest, EveryAnchorRecordsItsFile) {
  const auto& recorded = OpKernelInfoCollector::Global().op2path();
  for (const auto& [type, file] : kOperators) {
    ASSERT_EQ(recorded.count(type), 1u) << type;
    EXPECT_EQ(recorded.at(type), file) << type;
  }
  // A second call keeps what the first recorded.
  EXPECT_EQ(touch_op_conv2d(), 0);
  EXPECT_EQ(recorded.at("conv2d"), "conv_op.cpp");
}

TEST(OpCensusTest, EveryTypeCreatesItsDefinition) {
  for (const auto& [type, file] : kOperators) {
    auto op = OpLiteFactory::Global().Create(type);
    EXPECT_EQ(op->op_type(), type);
    EXPECT_EQ(op->SerializedOpInfo(), "N/A");
  }
}

}  // namespace
}  // namespace varsok::lite
