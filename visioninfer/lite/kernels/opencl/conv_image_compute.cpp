// The convolution image kernel: registration, the variant choice, the filter
// and bias images, the build options and the argument lists. Work sizes,
// re-initialisation and tuning are in conv_image_work_size.cpp.
#include "visioninfer/lite/kernels/opencl/conv_image_compute.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/weight_image.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

namespace {

// A float as a literal of the device program: fixed notation with six
// decimals and a trailing f. to_chars ignores the process's locale, whose
// decimal comma would break the program's options.
std::string FloatLiteral(float value) {
  // The largest finite float has 39 integer digits; with sign, point and six decimals that is 47
  // characters, so 64 suffice. 0.1 becomes 0.100000f, and magnitudes below about 0.0000005 are
  // written as zero.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
  return std::string(text, end.ptr) + "f";
}

// Compares rank as well as extents, so {8} and {1, 8} differ.
bool SameShape(const DDimLite& a, const DDimLite& b) { return a.Vectorize() == b.Vectorize(); }

// Sets the scalar arguments from index 7 on, in order.
void SetInts(ImageKernelCore& core, std::initializer_list<int> values) {
  // Indices 0 to 6 belong to SetCommonArgs. The order of the braced list is the device function's
  // parameter order, so inserting a value shifts all those after it.
  cl_uint index = 7;
  for (int v : values) core.SetInt(index++, v);
}

}  // namespace

ConvImageCompute::ConvImageCompute() = default;
// Defined in this file, where TensorLite is a complete type, as destroying the unique_ptr members
// requires.
ConvImageCompute::~ConvImageCompute() = default;

// The order of steps matters: param_ is dereferenced right after ReInitWhenNeeded, ChooseVariant
// creates the staging tensor that MakeBiasImage fills, and the build options must be complete
// before AddKernel receives them.
void ConvImageCompute::PrepareForRun() {
  ReInitWhenNeeded();
  CLContextOf(this);
  const operators::ConvParam& p = *param_;
  Check(p.filter != nullptr && p.output != nullptr && p.filter->dims().size() == 4);
  const DDimLite& f = p.filter->dims();
  filter_n_ = static_cast<int>(f[0]);
  filter_c_ = static_cast<int>(f[1]);
  filter_h_ = static_cast<int>(f[2]);
  filter_w_ = static_cast<int>(f[3]);
  // Four paddings are read below; two or three would read past the list.
  Check(p.strides.size() >= 2 && p.paddings != nullptr && p.paddings->size() >= 4 &&
        p.dilations != nullptr && p.dilations->size() >= 2);
  const std::vector<int32_t>& pads = *p.paddings;
  // The list is ordered up, down, left, right, not in height and width pairs.
  pad_up_ = pads[0];
  pad_down_ = pads[1];
  pad_left_ = pads[2];
  pad_right_ = pads[3];
  dilation_h_ = (*p.dilations)[0];
  dilation_w_ = (*p.dilations)[1];
  stride_h_ = p.strides[0];
  stride_w_ = p.strides[1];
  // The general function steps its filter rows by the height dilation: 0 or
  // below would never reach the end. Strides and the width dilation only
  // place reads, which past the image give 0.
  Check(dilation_h_ > 0);
  groups_ = p.groups;
  has_bias_ = p.bias != nullptr;
  // Distance from the filter's middle row to the padding: a 3-row filter with padding 1 gives 0, a
  // 5-row filter with padding 0 gives 2. It is derived from the height alone, so functions that
  // take it as their only offset need matching paddings on both axes.
  offset_ = filter_h_ / 2 - pad_up_;

  ChooseVariant();
  // Assigns the options, while MakeBiasImage appends to them; calling the two in the other order
  // would lose the bias option.
  core_.build_options = ActivationOptions();
  SetGlobalWorkSize();
  MakeBiasImage();

  // These handles are kept as members because SetCommonArgs binds them on each run.
  input_image_ = ImageOf(p.input);
  filter_image_p_ = filter_image_->buffer()->data();
  bias_image_p_ = bias_image_->buffer()->data();
  output_image_ = MutableImageOf(p.output, static_cast<size_t>(output_image_w_),
                                 static_cast<size_t>(output_image_h_));

  CLContextOf(this).AddKernel(core_.kernel_func_name, source_path_, core_.build_options,
                              core_.time_stamp);
  SetLocalWorkSize(CLRuntime::Global()->tune_repeats_);
}

// The first matching branch wins and its checks are final: a 1×1 filter with 8 groups fails there
// instead of trying a later branch. Each branch sets function name, source, converter and runner
// together, because the argument list and the filter's image arrangement must suit the function.
void ConvImageCompute::ChooseVariant() {
  const bool equal_strides = stride_h_ == stride_w_;
  const bool equal_dilations = dilation_h_ == dilation_w_;
  const bool equal_paddings = pad_up_ == pad_left_ && pad_left_ == pad_right_;
  const int kh = filter_h_, kw = filter_w_;
  std::string& name = core_.kernel_func_name;

  filter_image_ = std::make_unique<TensorLite>();
  bias_staging_ = std::make_unique<TensorLite>();
  std::unique_ptr<CLImageConverterBase> converter;

  if (kh == 1 && kw == 1) {
    // The 1×1 functions know no groups.
    Check(equal_dilations && equal_strides && equal_paddings && groups_ == 1);
    // A channel count divisible by four leaves no partly filled last block: 8 channels take the
    // simple function, 10 the other.
    name = input_c_ % 4 == 0 ? "conv2d_1x1_simple" : "conv2d_1x1_opt";
    source_path_ = "image/conv2d_1x1_opt_kernel.cl";
    converter = std::make_unique<CLImageConverterNWBlock>();
    runner_ = &ConvImageCompute::Conv2d1x1opt;
  } else if (filter_c_ == 1 && kh == 3 && input_c_ == output_c_ && kw == 3 && groups_ >= 2) {
    // Both functions use one padding for the two axes.
    Check(equal_dilations && pad_up_ == pad_left_);
    // The s1 function is limited to stride 1 and dilation 1 on both axes; any other depthwise 3×3
    // case uses the one that receives the two strides separately.
    if (equal_strides && stride_h_ == 1 && dilation_h_ == 1) {
      name = "depth_conv2d_3x3s1";
      runner_ = &ConvImageCompute::DepthwiseConv2d3x3s1;
    } else {
      name = "depth_conv2d_3x3";
      runner_ = &ConvImageCompute::DepthwiseConv2d3x3;
    }
    source_path_ = "image/depthwise_conv2d_kernel.cl";
    converter = std::make_unique<CLImageConverterNWBlock>();
  } else if (filter_c_ == 1 && input_c_ == output_c_ && kh != 3) {
    // Groups are not tested here, so a 5×5 filter from one channel to one channel also lands here
    // with groups 1, where depthwise and ordinary convolution coincide.
    Check(equal_dilations && equal_paddings);
    name = "depth_conv2d";
    source_path_ = "image/depthwise_conv2d_basic_kernel.cl";
    converter = std::make_unique<CLImageConverterNWBlock>();
    runner_ = &ConvImageCompute::DepthwiseConv2d;
  } else if (kh == 3 && kw == 3 && dilation_h_ == 1 && dilation_w_ == 1) {
    Check(pad_left_ == pad_up_ && equal_strides);
    if (groups_ == 1) {
      // The batch size seen at preparation decides between the two functions; both take the same
      // argument list.
      name = input_n_ > 1 ? "conv2d_3x3_multi_batch" : "conv2d_3x3_opt";
      source_path_ = "image/conv2d_3x3_opt_kernel.cl";
      runner_ = &ConvImageCompute::Conv2d3x3opt;
    } else {
      // Grouped 3×3 filters have their own function, which is why its argument list includes
      // groups_, filter_c_ and output_c_.
      name = "conv2d_3x3";
      source_path_ = "image/conv2d_3x3_kernel.cl";
      runner_ = &ConvImageCompute::Conv2d3x3;
    }
    converter = std::make_unique<CLImageConverterFolder>();
  } else if ((kh == 5 && kw == 5) || (kh == 7 && kw == 7)) {
    // A dilated 5×5 or 7×7 filter sets nothing here, leaving runner_ null so that the general
    // function below takes it.
    if (dilation_h_ == 1 && dilation_w_ == 1) {
      // Like the 1×1 functions, these know no groups.
      Check(equal_paddings && equal_strides && groups_ == 1);
      const std::string size = kh == 5 ? "5x5" : "7x7";
      name = "conv2d_" + size + (input_n_ > 1 ? "_multi_batch" : "_opt");
      source_path_ = "image/conv2d_" + size + "_opt_kernel.cl";
      converter = std::make_unique<CLImageConverterFolder>();
      runner_ = &ConvImageCompute::Conv2d3x3opt;
    }
  }
  // A null runner_ means that no branch above applied, as for a 3×5 filter or an ungrouped 3×3
  // filter with dilation 2. Only groups 1 is served here.
  if (runner_ == nullptr) {
    Check(groups_ == 1);
    name = "conv2d_common";
    source_path_ = "image/conv2d_common_kernel.cl";
    converter = std::make_unique<CLImageConverterNBlock>();
    runner_ = &ConvImageCompute::Conv2dCommon;
  }

  filter_image_ = MakeWeightImage(*param_->filter, converter.get());
  filter_image_w_ = static_cast<int>(filter_image_->buffer()->cl_image2d_width());
  filter_image_h_ = static_cast<int>(filter_image_->buffer()->cl_image2d_height());
}

std::string ConvImageCompute::ActivationOptions() const {
  // Each returned option begins with a space, so strings can be appended without a separator.
  // Leaky relu with alpha 0.1 gives " -DLEAKY_RELU -DLEAKY_RELU_ALPHA=0.100000f".
  const operators::ActivationParam& act = param_->activation_param;
  if (!act.act_enabled) return "";
  switch (act.act_type) {
    case ActivationType::kRelu:
      return " -DRELU";
    case ActivationType::kRelu6:
      return " -DRELU6";
    case ActivationType::kLeakyRelu:
      return " -DLEAKY_RELU -DLEAKY_RELU_ALPHA=" + FloatLiteral(act.leaky_relu_alpha);
    case ActivationType::kHardSwish:
      return " -DHARD_SWISH -DACT_THRESHOLD=" + FloatLiteral(act.hard_swish_threshold) +
             " -DACT_SCALE=" + FloatLiteral(act.hard_swish_scale) +
             " -DACT_OFFSET=" + FloatLiteral(act.hard_swish_offset);
    case ActivationType::kHardSigmoid:
      return " -DHARD_SIGMOID -DHARD_SIGMOID_SLOPE=" + FloatLiteral(act.hard_sigmoid_slope) +
             " -DHARD_SIGMOID_OFFSET=" + FloatLiteral(act.hard_sigmoid_offset);
    default:
      // An unlisted activation is refused, since returning no option would build a convolution
      // that silently omits it.
      Check(false);
      return "";
  }
}

void ConvImageCompute::MakeBiasImage() {
  bias_image_ = std::make_unique<TensorLite>();
  if (has_bias_) {
    // A bias shaped exactly like the output is added element by element, any other shape per
    // channel. For output {1, 8, 4, 4}, a bias of {8} selects BIASE_CH.
    core_.build_options +=
        SameShape(param_->bias->dims(), param_->output->dims()) ? " -DBIASE_ELE" : " -DBIASE_CH";
    CLImageConverterFolder converter;
    bias_image_ = MakeWeightImage(*param_->bias, &converter);
    bias_image_w_ = static_cast<int>(bias_image_->buffer()->cl_image2d_width());
    bias_image_h_ = static_cast<int>(bias_image_->buffer()->cl_image2d_height());
    return;
  }
  // A placeholder for the argument; without a bias option nothing reads it.
  bias_staging_->Resize({1, 1, 1, 4});
  bias_image_->set_target(TargetType::kOpenCL);
  // The pixel type follows the device's half-float support. All-zero bytes mean 0.0 in both
  // formats, so memset serves either. The zeros live in a member and so outlast this method.
  if (fp16_support()) {
    uint16_t* zeros = bias_staging_->mutable_data<uint16_t>();
    std::memset(zeros, 0, 4 * sizeof(uint16_t));
    bias_image_->buffer()->ResetLazyImage2D<uint16_t>(TargetType::kOpenCL, 1, 1, zeros);
  } else {
    float* zeros = bias_staging_->mutable_data<float>();
    std::memset(zeros, 0, 4 * sizeof(float));
    bias_image_->buffer()->ResetLazyImage2D<float>(TargetType::kOpenCL, 1, 1, zeros);
  }
}

void ConvImageCompute::Run() {
  (this->*runner_)();
  // The runner has to bind the arguments before this launch. It is null until PrepareForRun has
  // chosen it.
  Launch(global_work_size_, local_work_size_);
}

void ConvImageCompute::SetCommonArgs() {
  core_.SetInt(0, c_blk_);
  core_.SetInt(1, w_blk_);
  core_.SetInt(2, nh_blk_);
  core_.SetImage(3, input_image_);
  core_.SetImage(4, filter_image_p_);
  core_.SetImage(5, bias_image_p_);
  core_.SetImage(6, output_image_);
}

void ConvImageCompute::Conv2d1x1opt() {
  SetCommonArgs();
  // Only one stride and one dilation are passed, which is why ChooseVariant insists that both axes
  // agree. The ten values fill arguments 7 to 16.
  SetInts(core_, {stride_h_, offset_, input_c_block_, input_c_, dilation_h_, input_w_, input_h_,
                  output_w_, output_h_, default_w_blk_});
}

void ConvImageCompute::DepthwiseConv2d3x3s1() {
  SetCommonArgs();
  // Takes the left padding itself, where the general depthwise functions take offset_.
  SetInts(core_,
          {stride_h_, pad_left_, dilation_h_, input_c_, input_w_, input_h_, output_w_, output_h_});
}

void ConvImageCompute::DepthwiseConv2d3x3() {
  SetCommonArgs();
  SetInts(core_, {stride_h_, stride_w_, offset_, dilation_h_, input_c_block_, input_w_, input_h_,
                  output_w_, output_h_});
}

void ConvImageCompute::DepthwiseConv2d() {
  SetCommonArgs();
  SetInts(core_, {stride_h_, stride_w_, offset_, input_c_block_, dilation_h_, input_w_, input_h_,
                  output_w_, output_h_, filter_w_, filter_h_});
}

void ConvImageCompute::Conv2d3x3opt() {
  SetCommonArgs();
  // Shared by the 3×3, 5×5 and 7×7 functions, single and multi batch, so a change to this list
  // must suit every one of their sources.
  SetInts(core_, {stride_h_, pad_left_, dilation_h_, input_n_, input_c_, input_w_, input_h_,
                  output_w_, output_h_});
}

void ConvImageCompute::Conv2d3x3() {
  SetCommonArgs();
  SetInts(core_, {stride_h_, offset_, input_c_block_, dilation_h_, input_w_, input_h_, output_w_,
                  output_h_, output_c_, filter_c_, filter_w_, filter_h_, groups_, input_c_});
}

void ConvImageCompute::Conv2dCommon() {
  SetCommonArgs();
  // Strides, paddings and dilations are passed for each axis, so this function needs no equality
  // checks. Width precedes height here, while the depthwise lists put stride_h_ first.
  SetInts(core_, {input_w_, input_h_, input_c_block_, output_w_, output_h_, filter_w_, filter_h_,
                  stride_w_, stride_h_, pad_left_, pad_up_, dilation_w_, dilation_h_});
}

}  // namespace kernels::opencl

namespace {

KernelRegistrar ConvRegistrar(const std::string& op_type, const std::string& alias,
                              TargetType weights_target) {
  // The same key ties the four argument entries to the version binding, and it contains the alias
  // to keep image2d and image2d_pc apart.
  const std::string key = op_type + "/" + alias;
  const Place place(TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0);
  const ParamType image{Type::GetTensorTy(TargetType::kOpenCL, PrecisionType::kFP16,
                                          DataLayoutType::kImageDefault, 0)};
  // Filter and bias are declared as NCHW floats off the device, because preparation turns them
  // into images itself.
  const ParamType weights{
      Type::GetTensorTy(weights_target, PrecisionType::kFloat, DataLayoutType::kNCHW, 0)};
  auto& registry = ParamTypeRegistry::Global();
  registry.Register<ParamTypeRegistry::IO::kInput>(key, place, "Input", image);
  registry.Register<ParamTypeRegistry::IO::kInput>(key, place, "Bias", weights);
  registry.Register<ParamTypeRegistry::IO::kInput>(key, place, "Filter", weights);
  registry.Register<ParamTypeRegistry::IO::kOutput>(key, place, "Output", image);
  registry.BindVarsokOpVersion(op_type, 1, key, place);
  return KernelRegistrar(op_type, TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault,
                         kernels::KernelCreator<kernels::opencl::ConvImageCompute>(op_type, alias));
}

}  // namespace

// The op name does not select the device function: all four registrations create the same class,
// and ChooseVariant decides from shapes and groups.
static KernelRegistrar conv2dkOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    ConvRegistrar("conv2d", "image2d", TargetType::kARM);
static KernelRegistrar depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    ConvRegistrar("depthwise_conv2d", "image2d", TargetType::kARM);
// Differs from the image2d entry only in the alias and in declaring the weights at kHost instead
// of kARM.
static KernelRegistrar conv2dkOpenCLkFP16kImageDefaultimage2d_pc_kernel_registry =
    ConvRegistrar("conv2d", "image2d_pc", TargetType::kHost);
static KernelRegistrar depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d_pc_kernel_registry =
    ConvRegistrar("depthwise_conv2d", "image2d_pc", TargetType::kHost);

VISIONINFER_OPENCL_ANCHOR(conv2dkOpenCLkFP16kImageDefaultimage2d,
                          "conv2d,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d,
                          "depthwise_conv2d,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(conv2dkOpenCLkFP16kImageDefaultimage2d_pc,
                          "conv2d,kOpenCL,kFP16,kImageDefault,image2d_pc")
VISIONINFER_OPENCL_ANCHOR(depthwise_conv2dkOpenCLkFP16kImageDefaultimage2d_pc,
                          "depthwise_conv2d,kOpenCL,kFP16,kImageDefault,image2d_pc")

}  // namespace varsok::lite
