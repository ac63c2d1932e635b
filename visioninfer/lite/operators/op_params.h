/*
 * Carries what each operator has bound, its tensors and attributes, from the binding step to shape
 * inference and on to the kernel. A record starts with null tensors and default settings, is
 * filled from the operator's description, and is then copied into the kernel, so a later change to
 * a plain member does not reach that copy. Some records override `input_tensor_ptrs` and
 * `output_tensor_ptrs`, directly or through the two helper bases, to name the tensors on which
 * shape caching depends. The others keep what ParamBase does. A tensor left out of those lists
 * takes no part in the caching.
 */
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
#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite {
// Declared here because the records need no more than a pointer to it. It belongs to the outer
// namespace: a declaration inside `operators` would name a different, unrelated type.
class Scope;
}  // namespace varsok::lite

namespace varsok::lite::operators {

// Records whose shapes are cached on their one input `x` and one `output`.
template <typename Record>
struct CachedOnX : ParamBase {
  // The cast reaches the derived record without a virtual call, so Record must derive from this
  // base and have members named exactly `x` and `output`. The pointer is read at each call, so a
  // tensor bound again later appears in the next list.
  const std::vector<const TensorLite*>* input_tensor_ptrs() override {
    return KeptInputs({static_cast<Record*>(this)->x});
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override {
    return KeptOutputs({static_cast<Record*>(this)->output});
  }
};

// Records whose shapes are cached on a fixed list of inputs and outputs.
struct ListedTensors : ParamBase {
 protected:
  // The array behind `list` lives until the end of the caller's full expression. The returned
  // pointer must therefore refer to storage that KeptInputs provides, never to the list itself.
  const std::vector<const TensorLite*>* Inputs(std::initializer_list<const TensorLite*> list) {
    return KeptInputs(list);
  }
  std::vector<TensorLite*>* Outputs(std::initializer_list<TensorLite*> list) {
    return KeptOutputs(list);
  }
};

// The int8 scales that the quantised kernels read, at the end of several records.
struct QuantScales {
  // Not derived from ParamBase, so a record can inherit this next to ListedTensors without getting
  // a second ParamBase. Int8 stays off until set, and the input and output scales of 1 leave a
  // value unchanged when multiplied in.
  bool enable_int8{false};
  float input_scale{1.0f};
  std::vector<float> weight_scale;
  float output_scale{1.0f};
  int32_t bit_length{8};
};

// `feed_list` points to a whole vector of tensors, not to one of them. The vector object must
// outlive every copy of this record, while its elements may move when it grows.
struct FeedParam : ParamBase {
  std::vector<TensorLite>* feed_list{nullptr};
  TensorLite* output{nullptr};
  int32_t col;
};

// The mirror of FeedParam: here the single tensor is the source, hence const, and the vector is
// what gets written.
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
  // A target shape can be held in three places: one tensor per dimension, one tensor for all, or
  // plain numbers in `shape`. The record itself fixes no precedence, so code that binds or reads
  // it has to choose.
  std::vector<const TensorLite*> shape_tensor_list;
  const TensorLite* shape_tensor{nullptr};
  std::vector<int32_t> shape;
  TensorLite* output{nullptr};
  // Not named in the inherited output list, which holds `output` alone, so shape caching does not
  // restore it.
  TensorLite* xshape{nullptr};
  bool inplace{false};
};

// Shapes are cached on X alone.
struct SqueezeParam : CachedOnX<SqueezeParam> {
  const TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  TensorLite* xshape{nullptr};
  std::vector<int32_t> axes;
};

// The inherited lists cast to SqueezeParam, which works because `x` and `output` live there; the
// axes tensors below are not in the input list. Copy this record under its own type: a copy made
// as SqueezeParam would slice off both members.
struct UnsqueezeParam : SqueezeParam {
  const TensorLite* axes_tensor{nullptr};
  std::vector<const TensorLite*> axes_tensor_list;
};

struct FillConstantParam : ParamBase {
  int32_t dtype{5};
  std::vector<int64_t> shape;
  // The tensor forms stay null or empty until bound, so test them before reading and fall back on
  // the plain `shape` or `value`.
  TensorLite* shape_tensor{nullptr};
  TensorLite* value_tensor{nullptr};
  std::vector<TensorLite*> shape_tensor_list;
  float value{0.0f};
  bool force_cpu{false};
  // Untyped, so the record can neither size nor free what this points to; whoever reads it has to
  // know the real type.
  void* aux{nullptr};
  TensorLite* output{nullptr};
};

// The shape has one entry to be taken from the input: dimension `input_dim_idx` of the input
// replaces entry `output_dim_idx`. With input [8, 3], shape {1, 10} and both indices 0, the result
// is [8, 10].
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
    // The iterator pair builds a new list and converts each pointer to a pointer to const on the
    // way. Passing `x` itself would not compile, since a vector of `TensorLite*` does not convert
    // to a vector of `const TensorLite*`. An empty `x` gives an empty list.
    return KeptInputs({x.begin(), x.end()});
  }
  std::vector<TensorLite*>* output_tensor_ptrs() override { return KeptOutputs({output}); }
};

struct SplitParam : ParamBase {
  TensorLite* x{nullptr};
  std::vector<TensorLite*> output;
  TensorLite* axis_tensor{nullptr};
  // Unlike the tensor lists of pointers in this header, this one holds the tensor objects by
  // value, so copying the record copies these objects too. Binding a scope variable again does not
  // by itself change what is stored here.
  std::vector<TensorLite> sections_tensor_list;
  int32_t axis{-1};
  // Two ways to describe the split: `num` asks for equal parts, `sections` gives a size for each
  // part. A dimension of 6 gives 2, 2, 2 with `num` 3, or 1, 2, 3 with those sections. Zero and an
  // empty list mean that neither has been set.
  int32_t num{0};
  std::vector<int32_t> sections;

  const std::vector<const TensorLite*>* input_tensor_ptrs() override { return KeptInputs({x}); }
  // `output` is already a vector of the right pointer type, so it is passed as it stands. Its
  // order must match the order of the parts.
  std::vector<TensorLite*>* output_tensor_ptrs() override { return KeptOutputs(output); }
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
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  // Braces around one number make a vector holding that number, so the default is the single
  // dimension 0 and not an empty list. Parentheses would be read as a size and give no elements.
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
  // `index`, like `rois_num` and `nms_rois_num` below, stays null unless the model binds it, so
  // check these pointers before use.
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
  const TensorLite* Input{nullptr};
  TensorLite* Out{nullptr};
};

struct IsEmptyParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

// Points to the tensor array as a whole, since its length is what counts. The type is spelled out
// because the TensorArray alias is declared further down.
struct LoDArrayLengthParam : ParamBase {
  const std::vector<TensorLite>* X{nullptr};
  TensorLite* Out{nullptr};
};

// The activation operators, and the fused activation of a convolution.
struct ActivationParam : ListedTensors {
  TensorLite* x{nullptr};
  TensorLite* output{nullptr};
  // One record serves many activations, and this says which one applies. The coefficients below
  // keep their defaults whether or not the chosen activation uses them, so a non-zero coefficient
  // does not show that it is in use.
  ActivationType act_type{ActivationType::kIdentity};
  bool act_enabled{false};
  float leaky_relu_alpha{0.0f};
  float relu_clipped_coef{6.0f};
  std::string prelu_mode{"channel"};
  TensorLite* prelu_alpha{nullptr};
  float swish_beta{1.0f};
  // In the usual definition a hard sigmoid is slope * x + offset, clamped to 0 and 1. With these
  // defaults an input of 1 gives 0.7, and inputs from 2.5 upwards give 1.
  float hard_sigmoid_slope{0.2f};
  float hard_sigmoid_offset{0.5f};
  // In the usual definition a hard swish is x * min(max(x + offset, 0), threshold) / scale. With
  // these defaults an input of 1 gives 1 * 4 / 6, about 0.67, and inputs from 3 upwards pass
  // unchanged.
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
  // A plain vector, so each copy of the record has its own strides. Settle them before the record
  // is handed to a kernel.
  std::vector<int32_t> strides{1, 1};
  // Null until binding allocates the list. A rewrite must go through the pointer, as in assigning
  // to `(*paddings)[0]`; putting a new list in one record would cut its link with the copies. The
  // same holds for `dilations`.
  std::shared_ptr<std::vector<int32_t>> paddings;
  int32_t groups{1};
  std::shared_ptr<std::vector<int32_t>> dilations;
  bool fuse_relu{false};
  std::string data_format{"Anylayout"};
  // Held by value, so it is copied with the convolution's record and starts disabled. Its own
  // tensor pointers are separate from those of the convolution, and the lists below do not include
  // them.
  ActivationParam activation_param;
  std::vector<int32_t> output_size;
  std::vector<int32_t> output_padding;

  // The filter and bias are left out, so a change in their shapes alone is not seen by the
  // caching.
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
  // Matters for average pooling over padded borders, where the usual meaning is that padding does
  // not count in the divisor. A window of 4 with 2 padded cells and values 6 and 2 averages to 4
  // when exclusive, and to 2 otherwise.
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
  // Written after binding, so it is stale or empty until the check has run for the current input.
  // A kernel's copy made earlier does not follow later writes.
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

  // Both operands are listed, unlike FcParam, so a change in the shape of either one counts for
  // the caching.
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
  // The order matters once `bias` is not zero. For an input of 3 with scale 2 and bias 1, adding
  // the bias last gives 7 and adding it first gives 8. With the default scale and bias both orders
  // return the input.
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
  // The default differs between records: false here and in RnnParam, true in BatchNormParam and
  // LookupTableParam. Set it from the model instead of relying on a common default.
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
  // Separate from the inherited `input_scale`, which is a single number and cannot describe two
  // operands. Setting one of the three leaves the others at 1.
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
  // Left out of the cached outputs below, as in the reshape record.
  TensorLite* xshape{nullptr};
  // Entry i names the input dimension that becomes output dimension i. With {0, 2, 3, 1}, an input
  // of [1, 3, 4, 5] becomes [1, 4, 5, 3]. It must be a permutation of all the input's dimensions.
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
  // For "NCHW" with height 5 and width 6, {1, 2, 3, 4} gives height 1 + 5 + 2 = 8 and width 3 + 6
  // + 4 = 13. Each of the four entries is needed, hence the four zeros as the default.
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
  // The output size can come from factors, from fixed numbers or from tensors, and the record does
  // not rank them. A factor of 0 and sizes of -1 cannot describe a real output, so they mark a
  // source that was not given.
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
    // The order is fixed, with the optional tensor in the middle, so whoever walks this list must
    // accept a null at index 1.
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
    // DensityPriorBoxParam inherits this pair, so both outputs stay in the list for that record
    // too.
    return Outputs({boxes, box_variances});
  }
};

struct YoloBoxParam : ParamBase {
  const TensorLite* x{nullptr};  // [N, C, H, W]
  const TensorLite* img_size{nullptr};
  TensorLite* boxes{nullptr};
  TensorLite* scores{nullptr};
  // Divide the length by two to get the number of anchors: {10, 13, 16, 30} is two. In the usual
  // YOLO layout C is anchors * (5 + `class_num`), so 3 anchors and 80 classes need 255 channels.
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

  // The statistics, scale and bias are left out, as are the training outputs below, so the caching
  // covers x and y alone.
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

// The tensors of a tensor array live inside its scope variable.
using TensorArray = std::vector<TensorLite>;

struct FlattenContiguousRangeParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* XShape{nullptr};
  // In the usual meaning both ends are included: [2, 3, 4, 5] with start 1 and stop 2 becomes [2,
  // 12, 5]. The equal defaults merge nothing.
  int32_t start_axis{0};
  int32_t stop_axis{0};
};

// `offsets` and `Offsets` are the kernel's; the shape comes from Y or "shape".
struct CropParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Y{nullptr};
  // A tensor, while `offsets` below holds plain numbers. The two names differ in case alone, so
  // take care which one is meant.
  const TensorLite* Offsets{nullptr};
  TensorLite* Out{nullptr};
  std::vector<int32_t> offsets;
  std::vector<int32_t> shape;
};

struct CropTensorParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Shape{nullptr};
  const TensorLite* Offsets{nullptr};
  // An array of tensors, distinct from the single tensor `Shape` and the plain numbers in `shape`.
  // It points to the vector itself because growing the vector may move its tensors and leave
  // pointers to them dangling.
  const TensorArray* ShapeTensor{nullptr};
  const TensorArray* OffsetsTensor{nullptr};
  TensorLite* Out{nullptr};
  std::vector<int32_t> offsets;
  std::vector<int32_t> shape;
};

struct PowParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  float factor{1.0f};
};

struct SignParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

struct NegativeParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
};

// `Norm` is never bound.
struct NormParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* Norm{nullptr};
  int32_t axis{1};
  float epsilon{1e-10f};
};

struct GroupNormParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* Scale{nullptr};
  TensorLite* SavedMean{nullptr};
  TensorLite* SavedVariance{nullptr};
  float epsilon{0.0f};
  // Zero is no usable count, so this has to be set before anything divides by it. The channels
  // must divide evenly: 32 channels in 8 groups makes 4 per group.
  int32_t groups{0};
  int32_t channels{0};
};

struct LrnParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  int32_t n{5};
  float alpha{1e-4f};
  float beta{0.75f};
  float k{1.0f};
  std::string norm_region{"AcrossChannels"};
};

struct AxpyParam : ParamBase {
  TensorLite* Scale{nullptr};
  TensorLite* X{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* Out{nullptr};
};

// Only `hidden_size` and `is_bidirec` shape the output; the rest is the kernel's.
struct RnnParam : ParamBase {
  TensorLite* Input{nullptr};
  // The states are lists because their number depends on `mode`: an LSTM carries a hidden and a
  // cell state, a GRU a hidden state alone.
  std::vector<TensorLite*> PreState;
  std::vector<TensorLite*> WeightList;
  TensorLite* AuxTensor{nullptr};
  TensorLite* DropoutState{nullptr};
  TensorLite* Reserve{nullptr};
  TensorLite* Out{nullptr};
  std::vector<TensorLite*> State;
  float dropout_prob{0.0f};
  bool is_bidirec{false};
  int32_t input_size{10};
  // In the usual layout both directions are joined in the last output dimension, so 100 gives 100
  // in one direction and 200 when `is_bidirec` is set.
  int32_t hidden_size{100};
  int32_t num_layers{1};
  std::string mode{"LSTM"};
  bool is_test{false};
  int32_t seed{0};
};

// The activation codes are the kernel's to interpret.
struct GRUUnitParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* HiddenPrev{nullptr};
  TensorLite* Weight{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* Gate{nullptr};
  TensorLite* ResetHiddenPrev{nullptr};
  TensorLite* Hidden{nullptr};
  int32_t gate_activation{1};
  int32_t activation{2};
  bool origin_mode{false};
};

struct GRUParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* H0{nullptr};
  TensorLite* Weight{nullptr};
  TensorLite* Bias{nullptr};
  TensorLite* BatchGate{nullptr};
  TensorLite* BatchResetHiddenPrev{nullptr};
  TensorLite* BatchHidden{nullptr};
  TensorLite* Hidden{nullptr};
  // A name here, while GRUUnitParam holds an integer code for the same kind of setting. The two
  // forms cannot be exchanged without a conversion.
  std::string gate_activation{"sigmoid"};
  std::string activation{"tanh"};
  bool is_reverse{false};
  bool origin_mode{false};
};

struct GridSamplerParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Output{nullptr};
  TensorLite* Grid{nullptr};
  bool align_corners{true};
  std::string padding_mode{"zeros"};
  std::string mode{"bilinear"};
};

struct DecodeBboxesParam : ParamBase {
  const TensorLite* Loc{nullptr};
  const TensorLite* Prior{nullptr};
  TensorLite* Bbox{nullptr};
  int32_t batch_num{0};
  int32_t num_priors{0};
  int32_t num_loc_classes{0};
  bool share_location{true};
  bool variance_encoded_in_target{false};
  std::string code_type;
};

// The kernel shapes the boxes and variances.
struct DensityPriorBoxParam : PriorBoxParam {
  std::vector<float> fixed_sizes;
  std::vector<float> fixed_ratios;
  std::vector<int32_t> densities;
};

struct AnchorGeneratorParam : ParamBase {
  TensorLite* Input{nullptr};
  std::vector<float> anchor_sizes;
  std::vector<float> aspect_ratios;
  std::vector<float> stride;
  std::vector<float> variances{0.1f, 0.1f, 0.2f, 0.2f};
  float offset{0.5f};
  TensorLite* Anchors{nullptr};
  TensorLite* Variances{nullptr};
};

struct BoxClipParam : ParamBase {
  TensorLite* Input{nullptr};
  TensorLite* ImInfo{nullptr};
  TensorLite* Output{nullptr};
};

struct RoiAlignParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* ROIs{nullptr};
  TensorLite* RoisLod{nullptr};
  TensorLite* RoisNum{nullptr};
  TensorLite* Out{nullptr};
  // The usual use is to map box coordinates from the image to the feature map. On a map reduced 16
  // times the scale is 0.0625, and a coordinate of 160 becomes 10.
  float spatial_scale{1.0f};
  int32_t pooled_height{1};
  int32_t pooled_width{1};
  int32_t sampling_ratio{-1};
};

// What both proposal records hold but the image input.
struct ProposalsParam : ParamBase {
  TensorLite* Scores{nullptr};
  TensorLite* BboxDeltas{nullptr};
  TensorLite* Anchors{nullptr};
  TensorLite* Variances{nullptr};
  // The usual order is to keep this many best-scored boxes, suppress the overlapping ones, and
  // then keep at most `post_nms_topN` of the rest.
  int32_t pre_nms_topN{6000};
  int32_t post_nms_topN{1000};
  float nms_thresh{0.5f};
  float min_size{0.1f};
  float eta{1.0f};
  TensorLite* RpnRois{nullptr};
  TensorLite* RpnRoiProbs{nullptr};
  TensorLite* RpnRoisLod{nullptr};
  TensorLite* RpnRoisNum{nullptr};
};

struct GenerateProposalsParam : ProposalsParam {
  TensorLite* ImInfo{nullptr};
};

// The image's shape in place of its information.
struct GenerateProposalsV2Param : ProposalsParam {
  TensorLite* ImShape{nullptr};
};

// `ref_level` -1 names Y's last level, anew at every inference.
struct SequenceExpandParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Y{nullptr};
  TensorLite* Out{nullptr};
  // Resolve -1 into a local value and leave the member alone. Y with two levels gives level 1, but
  // the next Y may have one level, which gives 0; a stored 1 would then be out of range.
  int32_t ref_level{-1};
};

struct SequenceExpandAsParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* Out{nullptr};
};

// `padded_length` -1 pads to the longest sequence, anew at every inference.
struct SequencePadParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* PadValue{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* Length{nullptr};
  // Sequences of 3, 1 and 4 rows pad to 4. Writing that 4 back here would fix the length for later
  // batches, so -1 has to stay.
  int32_t padded_length{-1};
};

struct SequenceUnpadParam : ParamBase {
  const TensorLite* X{nullptr};
  // An input here, while the member of the same name in SequencePadParam is an output: padding
  // writes the lengths that unpadding needs to drop the filler.
  const TensorLite* Length{nullptr};
  TensorLite* Out{nullptr};
};

// The kernel shapes Y from the lengths and `maxlen` or MaxLenTensor.
struct SequenceMaskParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* MaxLenTensor{nullptr};
  TensorLite* Y{nullptr};
  int32_t maxlen{-1};
  int32_t out_dtype{0};
};

struct SequenceReshapeParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  // Has to be set, as 0 is no usable width. The element count stays the same, so 6 rows of 4
  // become 3 rows of 8, and each sequence's elements must divide evenly by the new width.
  int32_t new_dim{0};
};

struct SequenceReverseParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
};

// `paddings`: before and after the height, then before and after the width,
// as entries 0 and 2 for the height and 1 and 3 for the width.
struct Im2SequenceParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* Out{nullptr};
  std::vector<int32_t> kernels{3, 3};
  std::vector<int32_t> strides{1, 1};
  std::vector<int32_t> paddings{0, 0, 0, 0};
  std::vector<int32_t> out_stride{1, 1};
};

struct SequencePoolParam : ParamBase {
  const TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* MaxIndex{nullptr};
  std::string pooltype{"AVERAGE"};
  float pad_value{0.0f};
};

struct SequenceConvParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Filter{nullptr};
  TensorLite* Out{nullptr};
  // The window's first row relative to the current one, which may be negative. In the usual
  // meaning, start -1 with length 3 covers the previous, current and next rows. The default length
  // of 0 covers nothing, so it must be set.
  int32_t contextStart{0};
  int32_t contextStride{1};
  int32_t contextLength{0};
};

struct SequencePoolConcatParam : ParamBase {
  std::vector<TensorLite*> X;
  TensorLite* Out{nullptr};
  std::vector<std::string> pooltype;
};

// The embedding lookups; "sequence_reverse_embedding" sets W, Ids, Out and
// `padding_idx` only.
struct LookupTableParam : ParamBase {
  const TensorLite* W{nullptr};
  const TensorLite* Ids{nullptr};
  TensorLite* Out{nullptr};
  // As wide as 64-bit ids, so a comparison loses nothing. -1 matches no valid row, which leaves
  // padding off.
  int64_t padding_idx{-1};
  bool is_test{true};
  std::string entry_config;
  std::string entry{"none"};
};

struct SearchGroupPaddingParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out_emb_padding{nullptr};
  TensorLite* Out_new{nullptr};
  TensorLite* Out_padding{nullptr};
  int32_t pad_id{0};
};

struct FakeQuantDequantAbsMaxParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* OutScale{nullptr};
  // Signed values of this width usually scale to 2^(bits - 1) - 1, which is 127 for 8 bits.
  int32_t bit_length{8};
};

struct FakeChannelWiseQuantDequantAbsMaxParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* OutScale{nullptr};
  // Picks the dimension whose slices are scaled separately. A filter of [16, 3, 3, 3] has 16
  // scales with axis 0, and 3 with axis 1.
  int32_t quant_axis{0};
  int32_t bit_length{8};
};

struct FakeChannelWiseDequantizeMaxAbsParam : ParamBase {
  TensorLite* X{nullptr};
  std::vector<TensorLite*> Scales;
  TensorLite* Out{nullptr};
  std::vector<int32_t> quant_bits;
};

// The tensor form sets X and Out, the array form X_array and Out_array.
struct AssignParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  const TensorArray* X_array{nullptr};
  TensorArray* Out_array{nullptr};
};

// `dtype` is a variable type code of the model format.
struct AssignValueParam : ParamBase {
  std::vector<int32_t> shape;
  int32_t dtype{0};
  std::vector<float> fp32_values;
  std::vector<int32_t> int32_values;
  std::vector<int64_t> int64_values;
  // Booleans travel as 32-bit integers, so a reader must convert element by element and cannot
  // copy the bytes into a bool tensor. The four value lists are alternatives, chosen by `dtype`.
  std::vector<int32_t> bool_values;
  TensorLite* Out{nullptr};
};

struct UniformRandomParam : ParamBase {
  TensorLite* ShapeTensor{nullptr};
  std::vector<TensorLite*> ShapeTensorList;
  std::vector<int64_t> shape;
  float min{-1.0f};
  float max{1.0f};
  int32_t seed{0};
  int32_t dtype{5};
  TensorLite* Out{nullptr};
};

// A block of `program_desc` that runs as one step in `scope`.
struct SubgraphParam : ParamBase {
  std::vector<std::string> input_names;
  std::vector<std::string> output_names;
  std::vector<std::string> input_data_names;
  std::vector<std::string> output_data_names;
  int32_t sub_block{-1};
  // Shared ownership keeps the program alive for as long as a copy of the record exists. `scope`
  // below has no such hold and must outlive the record.
  std::shared_ptr<general::ProgramDesc> program_desc;
  Scope* scope{nullptr};
};

// `level` is the kernel's.
struct SplitLodTensorParam : ParamBase {
  TensorLite* X{nullptr};
  // In the usual meaning a row goes to the true or false output by its mask entry: mask 1, 0, 1
  // sends rows 0 and 2 to OutTrue and row 1 to OutFalse. MergeLodTensorParam needs the same mask
  // to put them back in order.
  TensorLite* Mask{nullptr};
  TensorLite* OutTrue{nullptr};
  TensorLite* OutFalse{nullptr};
  int32_t level{0};
};

struct MergeLodTensorParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Mask{nullptr};
  TensorLite* InTrue{nullptr};
  TensorLite* InFalse{nullptr};
  TensorLite* Out{nullptr};
  int32_t level{0};
};

struct MatchMatrixTensorParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Y{nullptr};
  TensorLite* W{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* Tmp{nullptr};
  int32_t dim_t{0};
  bool fuse_relu{false};
};

struct SearchSeqDepaddingParam : ParamBase {
  TensorLite* Pad{nullptr};
  TensorLite* Src{nullptr};
  TensorLite* Out{nullptr};
};

struct SearchGrnnParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Wi{nullptr};
  TensorLite* Wh{nullptr};
  int32_t num_input{0};
  int32_t num_hidden{0};
  TensorLite* Out{nullptr};
  TensorLite* tmp_buffer{nullptr};
  TensorLite* idx_sorted_by_width{nullptr};
  TensorLite* layout_input{nullptr};
};

struct SequenceConcatParam : ParamBase {
  std::vector<TensorLite*> X;
  TensorLite* Out{nullptr};
};

// The convolution settings are the kernel's.
struct VarConv2DParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* ROW{nullptr};
  const TensorLite* COLUMN{nullptr};
  const TensorLite* W{nullptr};
  TensorLite* Out{nullptr};
  // An output, despite the likeness to `COLUMN`, which is an input.
  TensorLite* Col{nullptr};
  int32_t InputChannel{0};
  int32_t OutputChannel{0};
  int32_t StrideH{0};
  int32_t StrideW{0};
  int32_t KernelH{0};
  int32_t KernelW{0};
  bool fuse_relu{false};
};

struct AttentionPaddingMaskParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Y{nullptr};
  int32_t pad_id{0};
  float mask{0.0f};
  TensorLite* Out{nullptr};
  TensorLite* pad_begin{nullptr};
};

// `op_type` is the kernel's code of the arithmetic.
struct SequenceArithmeticParam : ParamBase {
  const TensorLite* X{nullptr};
  const TensorLite* Y{nullptr};
  int32_t op_type{1};
  TensorLite* Out{nullptr};
};

struct CollectFpnProposalsParam : ParamBase {
  // This list and the scores run in parallel by level, so they must have equal lengths and the
  // same order.
  std::vector<TensorLite*> MultiLevelRois;
  std::vector<TensorLite*> MultiLevelScores;
  std::vector<TensorLite*> MultiLevelRoIsNum;
  TensorLite* RoisNum{nullptr};
  TensorLite* FpnRois{nullptr};
  int32_t post_nms_topN{0};
};

// `refer_level` and `refer_scale` are the kernel's.
struct DistributeFpnProposalsParam : ParamBase {
  TensorLite* FpnRois{nullptr};
  TensorLite* RoisNum{nullptr};
  std::vector<TensorLite*> MultiFpnRois;
  std::vector<TensorLite*> MultiLevelRoIsNum;
  TensorLite* RestoreIndex{nullptr};
  // In the usual meaning both ends count, so levels 2 to 5 need 5 - 2 + 1 = 4 tensors in
  // `MultiFpnRois`, lowest level first.
  int32_t min_level{0};
  int32_t max_level{0};
  int32_t refer_level{0};
  int32_t refer_scale{0};
};

// The kernel shapes Out and Index and interprets every setting.
struct MatrixNmsParam : ParamBase {
  const TensorLite* BBoxes{nullptr};
  const TensorLite* Scores{nullptr};
  TensorLite* Out{nullptr};
  TensorLite* Index{nullptr};
  int32_t background_label{0};
  float score_threshold{0.0f};
  float post_threshold{0.0f};
  int32_t nms_top_k{0};
  int32_t keep_top_k{0};
  bool normalized{true};
  bool use_gaussian{false};
  float gaussian_sigma{2.0f};
};

struct CrfDecodingParam : ParamBase {
  const TensorLite* Emission{nullptr};
  const TensorLite* Transition{nullptr};
  const TensorLite* Label{nullptr};
  const TensorLite* Length{nullptr};
  TensorLite* ViterbiPath{nullptr};
};

struct CtcAlignParam : ParamBase {
  const TensorLite* Input{nullptr};
  const TensorLite* InputLength{nullptr};
  TensorLite* Output{nullptr};
  TensorLite* OutputLength{nullptr};
  int32_t blank{0};
  // CTC decoding merges repeats before it drops blanks, so a blank keeps equal labels apart. With
  // blank 0, the input 1, 1, 0, 1, 2 gives 1, 1, 2; without merging it gives 1, 1, 1, 2.
  bool merge_repeated{true};
  int32_t padding_value{0};
};

// The block `sub_block` of `program_desc` runs in `exec_scope` when the
// condition holds.
struct ConditionalBlockParam : ParamBase {
  const TensorLite* cond{nullptr};
  std::vector<TensorLite*> inputs;
  std::vector<TensorLite*> outs;
  int32_t sub_block{-1};
  // Const, unlike SubgraphParam's, so the program cannot be changed through this record.
  std::shared_ptr<const general::ProgramDesc> program_desc;
  Scope* exec_scope{nullptr};
  bool is_scalar_condition{false};
};

struct PrintParam : ParamBase {
  const TensorLite* In{nullptr};
  TensorLite* Out{nullptr};
  std::string name;
  int32_t first_n{-1};
  std::string message;
  int32_t summarize{20};
  bool print_tensor_name{true};
  bool print_tensor_type{true};
  bool print_tensor_shape{true};
  bool print_tensor_lod{true};
  bool print_tensor_layout{true};
  std::string print_phase;
  bool is_forward{true};
};

struct PixelShuffleParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Out{nullptr};
  // The channels must divide by the square of this factor. With 2, [1, 8, 4, 4] becomes [1, 2, 8,
  // 8]; with 1 the shape stays.
  int32_t upscale_factor{1};
};

// A bound Min or Max tensor's first element replaces the attribute's bound.
struct ClipParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Min{nullptr};
  TensorLite* Max{nullptr};
  TensorLite* Out{nullptr};
  // Both bounds need a source. Left at 0 together, they would clamp every value to 0.
  float min{0.0f};
  float max{0.0f};
};

struct ScatterParam : ParamBase {
  TensorLite* X{nullptr};
  TensorLite* Ids{nullptr};
  TensorLite* Updates{nullptr};
  TensorLite* Out{nullptr};
  // Matters most when `Ids` names a row twice: with overwriting on, the row can keep just one of
  // its updates.
  bool overwrite{true};
};

}  // namespace varsok::lite::operators
