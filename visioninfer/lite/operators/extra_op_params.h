#pragma once
// The parameter records of the element-wise unary, logical, slicing,
// control-flow, tensor-array, lookup, sequence and fused operators, apart
// from the records that the landed kernels already read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {
// Element-wise unary, fill and reduction operators.
struct TrigonometricParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct MeanParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct FillAnyLikeParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  float value{0.0f};
  int32_t dtype{-1};
};

struct SumParam : ParamBase {
  std::vector<TensorLite*> X;
  TensorLite* Out{nullptr};
  bool inplace{false};
};

struct IncrementParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  float step{1.0f};
};

// Logical and comparison operators: the type name alone tells the kernels
// which operation to compute.
struct LogicalParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* Out{nullptr};
};

struct CompareParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  bool force_cpu{false};
  int32_t axis{-1};
  TensorLite* Out{nullptr};
};

// "slice" keeps every source of bounds side by side; its inference reads the
// attributes only.
struct SliceParam : ListedTensors {
  const TensorLite* Input{nullptr};
  TensorLite* Out{nullptr};
  std::vector<int32_t> axes;
  std::vector<int32_t> starts;
  std::vector<int32_t> ends;
  std::vector<int32_t> decrease_axis;
  std::vector<int32_t> infer_flags;
  std::vector<const TensorLite*> StartsTensorList;
  std::vector<const TensorLite*> EndsTensorList;
  const TensorLite* StartsTensor{nullptr};
  const TensorLite* EndsTensor{nullptr};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({Input}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({Out}); }
};

struct StridedSliceParam : ParamBase {
  const TensorLite* Input{nullptr};
  TensorLite* Out{nullptr};
  std::vector<int32_t> starts;
  std::vector<int32_t> ends;
  std::vector<int32_t> strides;
  std::vector<int32_t> axes;
  std::vector<int32_t> infer_flags;
  std::vector<int32_t> decrease_axis;
  std::vector<const TensorLite*> StartsTensorList;
  std::vector<const TensorLite*> EndsTensorList;
  std::vector<const TensorLite*> StridesTensorList;
  // A starts, ends or strides tensor is named: no extent is known before run.
  bool tensor_input{false};
  const TensorLite* EndsTensor{nullptr};
  const TensorLite* StartsTensor{nullptr};
  const TensorLite* StridesTensor{nullptr};
};

struct LayerNormParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Scale{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* Mean{nullptr};
  TensorLite* Variance{nullptr};
  int32_t begin_norm_axis{1};
  float epsilon{1e-5f};
};

// Control flow and tensor arrays. The arrays are the scope variables' own, so
// what a kernel appends stays for later operators and runs.
struct WhileParam : ParamBase {
  TensorLite* Condition{nullptr};
  int32_t sub_block{-1};
  std::shared_ptr<const general::ProgramDesc> program;
  Scope* scope{nullptr};
};

struct SelectInputParam : ParamBase {
  std::vector<TensorLite*> X;
  TensorLite* Mask{nullptr};
  TensorLite* Out{nullptr};
};

struct TensorArrayToTensorParam : ParamBase {
  TensorArray* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* OutIndex{nullptr};
  int32_t axis{0};
  bool use_stack{false};
};

struct ReadFromArrayParam : ParamBase {
  TensorArray* X{nullptr};
  const TensorLite* I{nullptr};
  TensorLite* Out{nullptr};
};

struct WriteToArrayParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* I{nullptr};
  TensorArray* Out{nullptr};
};

struct ExpandV2Param : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Shape{nullptr};
  std::vector<TensorLite*> expand_shapes_tensor;
  TensorLite* Out{nullptr};
  std::vector<int32_t> shape;
};

struct LookupTableDequantParam : ParamBase {
  TensorLite* W{nullptr};
  TensorLite* Ids{nullptr};
  TensorLite* Out{nullptr};
  int64_t padding_idx{-1};
};

// Beam search and top-k.
struct BeamSearchParam : ParamBase {
  const TensorLite* pre_ids{nullptr};
  const TensorLite* pre_scores{nullptr};
  const TensorLite* ids{nullptr};
  const TensorLite* scores{nullptr};
  TensorLite* selected_ids{nullptr};
  TensorLite* selected_scores{nullptr};
  TensorLite* parent_idx{nullptr};
  int32_t level{0};
  int32_t beam_size{0};
  int32_t end_id{0};
  bool is_accumulated{false};
};

struct BeamSearchDecodeParam : ParamBase {
  TensorArray* Ids{nullptr};
  TensorArray* Scores{nullptr};
  TensorLite* SentenceIds{nullptr};
  TensorLite* SentenceScores{nullptr};
  int32_t beam_size{0};
  int32_t end_id{0};
};

struct TopkParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* Indices{nullptr};
  int32_t k{1};
};

// Both one-hot operators; the depth is fixed at attach.
struct OneHotParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* depth_tensor{nullptr};
  TensorLite* Out{nullptr};
  int32_t depth{0};
  int32_t dtype{0};
  bool allow_out_of_range{false};
};

// Index and level-of-detail operators.
struct WhereIndexParam : ParamBase {
  const TensorLite* Condition{nullptr};
  TensorLite* Out{nullptr};
};

struct LodResetParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* Out{nullptr};
  std::vector<int32_t> target_lod;
  // Carried to the kernels; nothing sets it.
  bool append{false};
};

struct LstmParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* Weight{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* Hidden{nullptr};
  TensorLite* Cell{nullptr};
  TensorLite* BatchGate{nullptr};
  TensorLite* BatchCellPreAct{nullptr};
  TensorLite* H0{nullptr};
  TensorLite* C0{nullptr};
  bool use_peepholes{false};
  bool is_reverse{false};
  ActivationType gate_activation{ActivationType::kIdentity};
  ActivationType cell_activation{ActivationType::kIdentity};
  ActivationType candidate_activation{ActivationType::kIdentity};
  bool enable_int8{false};
  float input_scale{1.0f};
  std::vector<float> weight_scale;
  float output_scale{1.0f};
  int32_t bit_length{8};
};

// The convolution fields live in the embedded ConvParam, whose paddings and
// dilations every kernel copy shares.
struct DeformableConvParam : ListedTensors {
  TensorLite* Input{nullptr};
  TensorLite* Offset{nullptr};
  TensorLite* Mask{nullptr};
  TensorLite* Output{nullptr};
  int32_t deformable_groups{1};
  int32_t im2col_step{1};
  ConvParam conv_param;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({Input}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({Output}); }
};

// One tensor per pyramid level in each of the three lists.
struct RetinanetDetectionOutputParam : ParamBase {
  std::vector<TensorLite*> BBoxes;
  std::vector<TensorLite*> Scores;
  std::vector<TensorLite*> Anchors;
  TensorLite* ImInfo{nullptr};
  TensorLite* Out{nullptr};
  float score_threshold{0.0f};
  int32_t nms_top_k{0};
  float nms_threshold{0.0f};
  float nms_eta{0.0f};
  int32_t keep_top_k{0};
};

// Search and sequence operators.
struct SequenceSoftmaxParam : ListedTensors {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({X}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({Out}); }
};

struct SequenceTopkAvgPoolingParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* ROW{nullptr};
  TensorLite* COLUMN{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* pos{nullptr};
  int32_t channel_num{0};
  std::vector<int32_t> topks;
};

struct TopkPoolingParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Y{nullptr};
  TensorLite* Out{nullptr};
  int32_t top_k{1};
  int32_t feat_map_num{1};
};

struct SearchFcParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* W{nullptr};
  TensorLite* b{nullptr};
  TensorLite* Out{nullptr};
  int32_t out_size{0};
  bool fuse_relu{false};
};

struct SearchSeqFcParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* W{nullptr};
  TensorLite* b{nullptr};
  TensorLite* Out{nullptr};
  int32_t out_size{0};
};

}  // namespace varsok::lite::operators
