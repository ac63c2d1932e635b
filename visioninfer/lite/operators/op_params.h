#pragma once
// Parameter records of the operators; each kernel gets its own copy of its
// operator's record. Tensor members point into the scope's variables and own
// nothing.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_params.h"
#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::operators {

// Records whose shapes are cached on their one input `x` and one `output`.
template <typename Record>
struct CachedOnX : ParamBase {
  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_ = {static_cast<Record*>(this)->x};
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    outputs_ = {static_cast<Record*>(this)->output};
    return &outputs_;
  }

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

// Records whose shapes are cached on a fixed list of inputs and outputs; each
// call lists the references the record holds at that moment.
struct ListedTensors : ParamBase {
 protected:
  const std::vector<const TensorLite*>* Inputs(std::initializer_list<const TensorLite*> list) {
    inputs_.assign(list);
    return &inputs_;
  }
  std::vector<TensorLite*>* Outputs(std::initializer_list<TensorLite*> list) {
    outputs_.assign(list);
    return &outputs_;
  }

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

// The int8 scales that the quantised kernels read, at the end of several records.
struct QuantScales {
  bool enable_int8{false};
  float input_scale{1.0f};
  std::vector<float> weight_scale;
  float output_scale{1.0f};
  int32_t bit_length{8};
};

struct FeedParam : ParamBase {
  std::vector<TensorLite>* feed_list{nullptr};
  TensorLite* output{nullptr};
  int32_t col;
};

struct FetchParam : ParamBase {
  const TensorLite* input{nullptr};
  std::vector<TensorLite>* fetch_list{nullptr};
  int32_t col;
};

struct IoCopyParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* y{nullptr};
  int32_t process_type{0};
};

struct LayoutParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* y{nullptr};
  int32_t process_type{0};
};

// "reshape", "reshape2", "flatten", "flatten2". Shapes are cached on X alone.
struct ReshapeParam : CachedOnX<ReshapeParam> {
  const TensorLite* x{nullptr};
  std::vector<const TensorLite*> shape_tensor_list;
  const TensorLite* shape_tensor{nullptr};
  std::vector<int32_t> shape;
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  bool inplace{false};
  int32_t axis{1};
};

// Shapes are cached on X alone.
struct SqueezeParam : CachedOnX<SqueezeParam> {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  std::vector<int32_t> axes;
};

struct UnsqueezeParam : SqueezeParam {
  const TensorLite* axes_tensor{nullptr};
  std::vector<const TensorLite*> axes_tensor_list;
};

struct FillConstantParam : ParamBase {
  int32_t dtype{5};
  std::vector<int64_t> shape;
  TensorLite* shape_tensor{nullptr};
  TensorLite* value_tensor{nullptr};
  std::vector<TensorLite*> shape_tensor_list;
  float value{0.0f};
  bool force_cpu{false};
  void* aux{nullptr};
  TensorLite* output{nullptr};
};

struct FillConstantBatchSizeLikeParam : ParamBase {
  TensorLite* input{nullptr};
  TensorLite* output{nullptr};
  std::vector<int32_t> shape;
  int32_t input_dim_idx{0};
  int32_t output_dim_idx{0};
  int32_t dtype{5};
  float value{0.0f};
  bool force_cpu{false};
};

struct RangeParam : ParamBase {
  const TensorLite* start{nullptr};
  const TensorLite* end{nullptr};
  const TensorLite* step{nullptr};
  TensorLite* output{nullptr};
};

struct CastParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  int32_t out_dtype{2};
  int32_t in_dtype{2};
};

struct ExpandParam : ParamBase {
  const TensorLite* x{nullptr};
  const TensorLite* times_tensor{nullptr};
  std::vector<const TensorLite*> times_tensor_list;
  TensorLite* output{nullptr};
  std::vector<int32_t> expand_times;
};

struct ExpandAsParam : ParamBase {
  const TensorLite* x{nullptr};
  const TensorLite* target{nullptr};
  TensorLite* output{nullptr};
};

// Shapes are cached on the inputs.
struct ConcatParam : ParamBase {
  std::vector<TensorLite*> x;
  TensorLite* output{nullptr};
  int32_t axis{0};
  TensorLite* axis_tensor{nullptr};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_.assign(x.begin(), x.end());
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    outputs_ = {output};
    return &outputs_;
  }

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

struct SplitParam : ParamBase {
  TensorLite* x{nullptr};
  std::vector<TensorLite*> output;
  TensorLite* axis_tensor{nullptr};
  std::vector<TensorLite> sections_tensor_list;
  int32_t axis{-1};
  int32_t num{0};
  std::vector<int32_t> sections;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    inputs_ = {x};
    return &inputs_;
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return &output; }

 private:
  std::vector<const TensorLite*> inputs_;
};

struct StackParam : ParamBase {
  std::vector<TensorLite*> x;
  TensorLite* y{nullptr};
  int32_t axis{0};
};

struct UnstackParam : ParamBase {
  const TensorLite* x{nullptr};
  std::vector<TensorLite*> output;
  int32_t axis{0};
  int32_t num{1};
};

struct ReduceParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  std::vector<int32_t> dim{0};
  bool keep_dim{false};
  bool reduce_all{false};
};

struct ArgmaxParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  int32_t axis{0};
  int32_t dtype{-1};
  bool keepdims{false};
};

struct MulticlassNmsParam : ParamBase {
  const TensorLite* bboxes{nullptr};
  const TensorLite* scores{nullptr};
  TensorLite* output{nullptr};
  TensorLite* index{nullptr};
  int32_t background_label{0};
  float score_threshold{0.0f};
  int32_t nms_top_k{0};
  float nms_threshold{0.3f};
  float nms_eta{1.0f};
  int32_t keep_top_k{0};
  bool normalized{true};
  const TensorLite* rois_num{nullptr};
  TensorLite* nms_rois_num{nullptr};
};

struct GatherParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Index{nullptr};
  const TensorLite* Axis{nullptr};
  TensorLite* Out{nullptr};
};

struct ShapeParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct IsEmptyParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct LoDArrayLengthParam : ParamBase {
  const std::vector<TensorLite>* x{nullptr};
  TensorLite* out{nullptr};
};

// The activation operators, and the fused activation of a convolution.
struct ActivationParam : ListedTensors {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  ActivationType act_type{ActivationType::kIdentity};
  bool act_enabled{false};
  float leaky_relu_alpha{0.0f};
  float relu_clipped_coef{6.0f};
  std::string prelu_mode{"channel"};
  TensorLite* prelu_alpha{nullptr};
  float swish_beta{1.0f};
  float hard_sigmoid_slope{0.2f};
  float hard_sigmoid_offset{0.5f};
  float hard_swish_threshold{6.0f};
  float hard_swish_scale{6.0f};
  float hard_swish_offset{3.0f};
  float thresholded_relu_threshold{1.0f};
  float elu_alpha{1.0f};
  float relu6_threshold{6.0f};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

// Convolutions and transposed convolutions. Shape inference rewrites the
// paddings and dilations for "SAME" and "VALID"; every copy of the record
// shares the two lists, so the rewrite reaches the kernels.
struct ConvParam : ListedTensors, QuantScales {
  TensorLite* input{nullptr};
  TensorLite* filter{nullptr};
  const TensorLite* bias{nullptr};
  const TensorLite* residual_data{nullptr};
  TensorLite* output{nullptr};
  std::vector<int32_t> strides{1, 1};
  std::shared_ptr<std::vector<int32_t>> paddings;
  int32_t groups{1};
  std::shared_ptr<std::vector<int32_t>> dilations;
  bool fuse_relu{false};
  std::string data_format{"Anylayout"};
  ActivationParam activation_param;
  std::vector<int32_t> output_size;
  std::vector<int32_t> output_padding;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({input}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

// `paddings` is shared with the kernels' copies like ConvParam's; `ksize`
// is not, so the kernels keep the attribute's kernel size under global pooling.
struct PoolParam : ListedTensors, QuantScales {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  std::string pooling_type;
  std::vector<int32_t> ksize;
  bool global_pooling{false};
  std::vector<int32_t> strides{1, 1};
  std::shared_ptr<std::vector<int32_t>> paddings;
  bool exclusive{true};
  bool adaptive{false};
  bool ceil_mode{false};
  bool use_quantizer{false};
  std::string data_format{"AnyLayout"};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

// Shapes are cached on the input alone: W and the bias do not take part.
struct FcParam : ListedTensors, QuantScales {
  TensorLite* input{nullptr};
  TensorLite* w{nullptr};
  TensorLite* bias{nullptr};
  TensorLite* output{nullptr};
  DDimLite in_mat_dims;  // set by the check
  DDimLite w_dims;       // W's dimensions at attach
  int32_t in_num_col_dims{1};
  std::string activation_type;
  bool padding_weights{false};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({input}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

struct MulParam : ListedTensors, QuantScales {
  const TensorLite* x{nullptr};
  const TensorLite* y{nullptr};
  TensorLite* output{nullptr};
  int32_t x_num_col_dims{1};
  int32_t y_num_col_dims{1};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x, y}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

struct MatMulParam : ListedTensors {
  const TensorLite* x{nullptr};
  const TensorLite* y{nullptr};
  TensorLite* output{nullptr};
  bool transpose_X{false};
  bool transpose_Y{false};
  float alpha{1.0f};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x, y}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

struct ScaleParam : ListedTensors {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  float scale{1.0f};
  float bias{0.0f};
  bool bias_after_scale{true};
  std::string activation_type;
  bool fuse_relu{false};
  float alpha{6.0f};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

struct SoftmaxParam : ListedTensors {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  int32_t axis{-1};
  bool use_cudnn{true};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

struct DropoutParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  TensorLite* mask{nullptr};  // bound only outside inference
  float dropout_prob{0.5f};
  bool is_test{false};
  bool fix_seed{false};
  int32_t seed{0};
  std::string dropout_implementation{"downgrade_in_infer"};
};

struct CalibParam : ListedTensors {
  const TensorLite* input{nullptr};
  TensorLite* output{nullptr};
  float scale{1.0f};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({input}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

// The auxiliary tensors, `aux_flag` and `moving_rate` are carried for kernels
// of training graphs; no definition here sets them.
struct FakeQuantizeMovingAvgMaxAbsParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* in_scale{nullptr};
  TensorLite* in_aux_1{nullptr};
  TensorLite* in_aux_2{nullptr};
  TensorLite* output{nullptr};
  TensorLite* out_scale{nullptr};
  TensorLite* out_aux_1{nullptr};
  TensorLite* out_aux_2{nullptr};
  int32_t bit_length{8};
  bool aux_flag{true};
  float moving_rate{0.9f};
};

struct FakeDequantizeMaxAbsParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* in_scale{nullptr};
  TensorLite* output{nullptr};
  float max_range{0.0f};
};

struct ElementwiseParam : ListedTensors, QuantScales {
  const TensorLite* x{nullptr};
  const TensorLite* y{nullptr};
  TensorLite* output{nullptr};
  int32_t axis{-1};
  float x_scale{1.0f};
  float y_scale{1.0f};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x, y}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

// The activation's name is the kernel's to interpret.
struct FusionElementwiseActivationParam : ElementwiseParam {
  std::string act_type;
};

struct TransposeParam : ListedTensors {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  std::vector<int32_t> axis;
  bool use_mkldnn{false};
  std::string data_format{"AnyLayout"};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output}); }
};

// Paddings before and after dimension 2, then before and after dimension 3.
struct Pad2dParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  std::vector<int32_t> paddings{0, 0, 0, 0};
  std::string mode{"constant"};
  float pad_value{0.0f};
  std::string data_format{"NCHW"};
};

// Both generations of the interpolation operators.
struct InterpolateParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* out_size{nullptr};
  TensorLite* output{nullptr};
  std::vector<TensorLite*> size_tensor;
  TensorLite* scale_tensor{nullptr};
  float scale{0.0f};
  std::vector<float> scales;  // second generation: height then width factor
  int32_t out_h{-1};
  int32_t out_w{-1};
  bool align_corners{true};
  int32_t align_mode{1};
  std::string interp_method{"Nearest"};
  int32_t tail_value{1};
};

struct ShuffleChannelParam : ParamBase {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  int32_t group{1};
};

struct AffineGridParam : ParamBase {
  TensorLite* x{nullptr};
  std::vector<int32_t> output_shape;
  TensorLite* output_shape_tensor{nullptr};
  TensorLite* output{nullptr};
  bool align_corners{true};
};

// `prior_box_var` is null in the input list when unbound.
struct BoxCoderParam : ListedTensors {
  const TensorLite* prior_box{nullptr};
  const TensorLite* prior_box_var{nullptr};
  const TensorLite* target_box{nullptr};
  TensorLite* output_box{nullptr};
  std::string code_type{"encode_center_size"};
  bool box_normalized{true};
  int32_t axis{0};
  std::vector<float> variance;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    return Inputs({prior_box, prior_box_var, target_box});
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({output_box}); }
};

// Also the base of the density prior-box record.
struct PriorBoxParam : ListedTensors {
  const TensorLite* input{nullptr};
  const TensorLite* image{nullptr};
  TensorLite* boxes{nullptr};
  TensorLite* box_variances{nullptr};
  bool flip{false};
  bool clip{false};
  std::vector<float> min_sizes;
  std::vector<float> max_sizes;
  std::vector<float> aspect_ratios;
  std::vector<float> variances;
  int32_t img_w{0};
  int32_t img_h{0};
  float step_w{0.0f};
  float step_h{0.0f};
  float offset{0.5f};
  int32_t prior_num{0};
  std::vector<std::string> order;
  bool min_max_aspect_ratios_order{false};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    return Inputs({input, image});
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    return Outputs({boxes, box_variances});
  }
};

struct YoloBoxParam : ParamBase {
  const TensorLite* x{nullptr};  // [N, C, H, W]
  const TensorLite* img_size{nullptr};
  TensorLite* boxes{nullptr};
  TensorLite* scores{nullptr};
  std::vector<int32_t> anchors;  // two entries per anchor
  int32_t class_num{0};
  float conf_thresh{0.0f};
  int32_t downsample_ratio{0};
  bool clip_bbox{true};
  float scale_x_y{1.0f};
};

// The training outputs are bound only when `is_test` is false.
struct BatchNormParam : ListedTensors {
  const TensorLite* x{nullptr};
  const TensorLite* bias{nullptr};
  const TensorLite* scale{nullptr};
  const TensorLite* mean{nullptr};
  const TensorLite* variance{nullptr};
  TensorLite* y{nullptr};
  TensorLite* mean_out{nullptr};
  TensorLite* variance_out{nullptr};
  TensorLite* saved_mean{nullptr};
  TensorLite* saved_variance{nullptr};
  bool is_test{true};
  bool use_global_stats{false};
  float epsilon{1e-5f};
  float momentum{0.9f};
  DataLayoutType data_layout{DataLayoutType::kNCHW};

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return Inputs({x}); }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return Outputs({y}); }
};

struct InstanceNormParam : ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* y{nullptr};
  const TensorLite* bias{nullptr};
  const TensorLite* scale{nullptr};
  TensorLite* saved_mean{nullptr};
  TensorLite* saved_variance{nullptr};
  float epsilon{1e-5f};
  bool fuse_relu{false};
  std::string activation_type;
  float alpha{6.0f};
};

struct AffineChannelParam : ParamBase {
  const TensorLite* x{nullptr};
  const TensorLite* scale{nullptr};
  const TensorLite* bias{nullptr};
  std::string data_layout{"NCHW"};
  TensorLite* output{nullptr};
};

}  // namespace varsok::lite::operators
