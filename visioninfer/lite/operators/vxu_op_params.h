#pragma once
// The parameter records of the accelerator's fused operators. No kernel of
// this engine reads them; the definitions bind, check and size them so that
// a model carrying such an operator is understood up to the kernel lookup.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// Whole feature extractors, their weights as lists.
struct VXUResNet50Param : ParamBase {
  const TensorLite* Input{nullptr};
  std::vector<const TensorLite*> Filter;
  std::vector<const TensorLite*> Bias;
  std::vector<const TensorLite*> MaxFilter;
  TensorLite* Output{nullptr};
};

// As above; a bias listed under a "placeholder" name is held as null.
struct VXUResNetCbamParam : VXUResNet50Param {
  float pool_p{1.0f};
};

struct VXUBlockFuseParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* Filter{nullptr};
  TensorLite* FilterMax{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* InputMax{nullptr};
  TensorLite* Output{nullptr};
  TensorLite* OutputMax{nullptr};
  std::vector<int32_t> op_type;
  std::vector<int32_t> place_x;
  std::vector<int32_t> place_y;
  std::vector<int32_t> place_z;
  std::vector<int32_t> filter_dims;
  std::vector<int32_t> strides;
  std::vector<int32_t> paddings;
  std::vector<int32_t> dilations;
  std::vector<int32_t> groups;
  std::vector<int32_t> act_type;
  std::vector<float> act_param;
  std::vector<int32_t> block_lod;
};

// `paddings` and `dilations` are shared with every copy, so that what the
// shape inference rewrites reaches the kernel's record.
struct VXUConv2dParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* Filter{nullptr};
  TensorLite* FilterMax{nullptr};
  TensorLite* Output{nullptr};
  TensorLite* OutputMax{nullptr};
  TensorLite* InputMax{nullptr};
  const TensorLite* Bias{nullptr};
  const TensorLite* Branch{nullptr};
  int32_t act_type{0};
  float act_param{0.0f};
  std::vector<int32_t> filter_dims;
  std::vector<int32_t> strides;
  std::shared_ptr<std::vector<int32_t>> paddings;
  std::shared_ptr<std::vector<int32_t>> dilations;
  int32_t groups{1};
  bool has_branch{false};
};

struct VXUMultiEncoderParam : ParamBase {
  const TensorLite* Input{nullptr};
  std::vector<const TensorLite*> FCWeight;
  std::vector<const TensorLite*> FCBias;
  std::vector<const TensorLite*> LNScale;
  std::vector<const TensorLite*> LNBias;
  const TensorLite* FCWeightMax{nullptr};
  const TensorLite* Mask{nullptr};
  TensorLite* Output{nullptr};
  std::vector<int32_t> slice_axes;
  std::vector<int32_t> slice_starts;
  std::vector<int32_t> slice_ends;
  int32_t n_layers{0};
  int32_t head_num{0};
  int32_t size_per_head{0};
  std::string act_type;
  std::string precision;
  bool enable_qkv_fusion{false};
};

struct VXUEmbeddingWithEltwiseAddParam : ParamBase {
  std::vector<const TensorLite*> Ids;
  std::vector<const TensorLite*> Tables;
  TensorLite* Output{nullptr};
  int64_t padding_idx{-1};
};

struct VXUFcParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* W{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* Out{nullptr};
  int32_t in_num_col_dims{1};
  std::vector<int64_t> in_mat_dims;
  float w_max{0.0f};
  bool transpose_w{true};
  std::string activation_type;
  std::string precision;
};

struct VXUSoftmaxTopkParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* Indices{nullptr};
  int32_t axis{-1};
  int32_t k{1};
};

struct VXUSfaHeadParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* Output{nullptr};
  std::string op_type;
};

// The matching network's operators bind every tensor writable. The weights
// of the forward and reverse recurrences, with their max values:
struct VXUGrnnWeights {
  TensorLite* grnn_fw_wh{nullptr};
  TensorLite* grnn_fw_wi{nullptr};
  TensorLite* grnn_rv_wh{nullptr};
  TensorLite* grnn_rv_wi{nullptr};
  std::vector<float> grnn_fw_wh_maxs;
  std::vector<float> grnn_fw_wi_maxs;
  std::vector<float> grnn_rv_wh_maxs;
  std::vector<float> grnn_rv_wi_maxs;
};

struct VXUMmdnnSearchAttentionParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* W{nullptr};
  TensorLite* b{nullptr};
  TensorLite* Out{nullptr};
  float W_max{0.0f};
  int32_t pad_id{0};
  float alpha0{1.0f};
  float alpha1{1.0f};
  float mask{1.0f};
};

struct VXUMmdnnBidEmbGrnnAttParam : ParamBase, VXUGrnnWeights {
  TensorLite* id0{nullptr};
  TensorLite* id1{nullptr};
  TensorLite* emb_tbl{nullptr};
  TensorLite* att_fc_w{nullptr};
  TensorLite* att_fc_b{nullptr};
  float att_fc_w_max{0.0f};
  TensorLite* grnn_fw_pool_out{nullptr};
  TensorLite* grnn_rv_pool_out{nullptr};
  TensorLite* att_pool_out{nullptr};
  TensorLite* concat_3in1_out{nullptr};
  TensorLite* emb_fw_out{nullptr};
};

// The same record, with the first embedding as an output of its own.
struct VXUMmdnnBidEmbGrnnAttParam2 : VXUMmdnnBidEmbGrnnAttParam {
  TensorLite* emb0_out{nullptr};
};

struct VXUMmdnnBidEmbAttParam : ParamBase {
  TensorLite* id0{nullptr};
  TensorLite* id1{nullptr};
  TensorLite* emb_tbl{nullptr};
  TensorLite* att_fc_w{nullptr};
  TensorLite* att_fc_b{nullptr};
  float att_fc_w_max{0.0f};
  TensorLite* att_pool_out{nullptr};
  TensorLite* emb_fw_out{nullptr};
};

struct VXUMmdnnMatchConvTopkParam : ParamBase {
  TensorLite* input_x{nullptr};
  TensorLite* input_y{nullptr};
  TensorLite* input_w{nullptr};
  TensorLite* conv_w{nullptr};
  float input_w_max{0.0f};
  float conv_w_max{0.0f};
  std::vector<int32_t> topks;
  int32_t output_channel{0};
  int32_t channel_num{0};
  int32_t dim_t{0};
  TensorLite* topk_out{nullptr};
};

struct VXUMmdnnMergeAllParam : ParamBase, VXUGrnnWeights {
  std::vector<TensorLite*> concat_7in1_x;
  std::vector<TensorLite*> concat_topk_x;
  TensorLite* fc0_w{nullptr};
  TensorLite* fc0_b{nullptr};
  TensorLite* fc1_w{nullptr};
  TensorLite* fc1_b{nullptr};
  TensorLite* fc2_w{nullptr};
  TensorLite* fc2_b{nullptr};
  float fc0_w_max{0.0f};
  float fc1_w_max{0.0f};
  float fc2_w_max{0.0f};
  TensorLite* out{nullptr};
};

}  // namespace varsok::lite::operators
