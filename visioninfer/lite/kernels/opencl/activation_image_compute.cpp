// Pointwise activations of a default-layout image: one device function per
// activation type, its parameters passed as arguments; PReLU's per-channel or
// per-element slopes become an image once, at preparation.
#include <memory>

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/weight_image.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// PrepareForRun picks the device function and its parameters, ReInitWhenNeeded derives the image
// sizes from the shapes, and Run binds the arguments and launches. Run relies on the results of
// both. The activation comes from the parameter's act_type, not from the op type, which is why one
// class can serve all the registrations below.
class ActivationComputeImageDefault
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override {
    return "Activation using cl::Image2D(ImageDefault/RGBA), kFP16";
  }

  void PrepareForRun() override {
    param_ = &Param<operators::ActivationParam>();
    act_type_ = param_->act_type;
    // A reference into core_: each case below fills in the function name that the build at the end
    // of this method relies on.
    std::string& name = core_.kernel_func_name;
    switch (act_type_) {
      case ActivationType::kRelu:
        name = "relu";
        break;
      case ActivationType::kRelu6:
        name = "relu6";
        threshold_ = param_->relu6_threshold;
        break;
      case ActivationType::kPRelu:
        prelu_mode_ = param_->prelu_mode;
        // Any other mode would launch without its slopes.
        Check(prelu_mode_ == "all" || prelu_mode_ == "channel" || prelu_mode_ == "element");
        Check(param_->prelu_alpha != nullptr);
        // A single slope needs no image, so this mode borrows the leaky_relu function and passes
        // the slope as its scale.
        if (prelu_mode_ == "all") {
          name = "leaky_relu";
          Check(param_->prelu_alpha->numel() >= 1);  // its first slope is read
          scale_ = param_->prelu_alpha->data<float>()[0];
        } else {
          name = prelu_mode_ == "channel" ? "prelu_channel" : "prelu_element";
          // The channel function is given the output's width and the element function the input's
          // height, both later bound as argument 4. The rank checks come first because indices 3
          // and 2 assume four dimensions.
          if (prelu_mode_ == "channel") {
            Check(param_->output->dims().size() == 4);
            width_ = static_cast<int>(param_->output->dims()[3]);
          } else {
            Check(param_->x->dims().size() == 4);
            height_ = static_cast<int>(param_->x->dims()[2]);
          }
          // Reached only by the two modes that read slopes from an image; for "all", slope_image_
          // stays null.
          MakeSlopeImage();
        }
        break;
      case ActivationType::kLeakyRelu:
        name = "leaky_relu";
        scale_ = param_->leaky_relu_alpha;
        break;
      case ActivationType::kSigmoid:
        name = "sigmoid";
        break;
      case ActivationType::kTanh:
        name = "tanh_act";
        break;
      case ActivationType::kSwish:
        name = "swish";
        scale_ = param_->swish_beta;
        break;
      case ActivationType::kExp:
        name = "exp_act";
        break;
      case ActivationType::kHardSwish:
        // The one activation with three parameters; its offset takes an extra argument in Run.
        name = "hard_swish";
        threshold_ = param_->hard_swish_threshold;
        scale_ = param_->hard_swish_scale;
        offset_ = param_->hard_swish_offset;
        break;
      case ActivationType::kHardSigmoid:
        name = "hard_sigmoid";
        // The offset travels in threshold_ here, since arguments 2 and 3 are the only ones Run
        // binds for this type; offset_ is sent for hard swish alone.
        threshold_ = param_->hard_sigmoid_offset;
        scale_ = param_->hard_sigmoid_slope;
        break;
      default:
        // A type without a device function stops here, before anything is built.
        Check(false);
    }
    // Has to follow the switch, which sets the function name.
    core_.BuildAndKeep(this, "image/activation_kernel.cl");
  }

  // Recomputes the sizes only when the input's shape has changed, so repeated runs on one shape
  // skip the work. The parameter pointer is refreshed each time, before the shape test reads
  // through it.
  void ReInitWhenNeeded() override {
    param_ = &Param<operators::ActivationParam>();
    const DDimLite& dims = param_->x->dims();
    // first_init_ forces the first pass even if the input's shape happens to equal the
    // default-built last_input_dims_.
    if (!first_init_ && dims.data() == last_input_dims_.data()) return;
    last_input_dims_ = dims;
    first_init_ = false;
    const auto in = InitImageDimInfoWith(dims);
    const auto out = InitImageDimInfoWith(param_->output->dims());
    x_w_ = in.at("width");
    x_h_ = in.at("height");
    out_w_ = out.at("width");
    out_h_ = out.at("height");
    // Two dimensions, one work item for each pixel of the input image; this replaces the
    // three-entry initial value.
    global_ = {x_w_, x_h_};
  }

  void Run() override {
    const void* x = ImageOf(param_->x);
    // The output image is requested with the sizes worked out in ReInitWhenNeeded, so that method
    // has to come before the first Run.
    void* out = MutableImageOf(param_->output, out_w_, out_h_);
    core_.SetImage(0, x);
    core_.SetImage(1, out);
    // Bound for every activation, including those that set neither: relu, for example, passes the
    // defaults 6.0 and 1.0. Each device function therefore has to accept both arguments at these
    // positions.
    core_.SetFloat(2, threshold_);
    core_.SetFloat(3, scale_);
    // Argument 4 is a float for hard swish and an integer for PReLU. The two conditions exclude
    // each other, so it is bound at most once per run.
    if (act_type_ == ActivationType::kHardSwish) core_.SetFloat(4, offset_);
    if (act_type_ == ActivationType::kPRelu && prelu_mode_ != "all") {
      core_.SetInt(4, prelu_mode_ == "channel" ? width_ : height_);
      // The image was made in PrepareForRun. Mode "all" must not come here, as it has no slope
      // image to dereference.
      core_.SetImage(5, slope_image_->buffer()->data());
    }
    Launch(global_);
  }

 private:
  // Slopes laid out as the folder converter lays them: a length-C vector as
  // ⌈C/4⌉ × 1 pixels, rank 3 or 4 as the default layout.
  void MakeSlopeImage() {
    CLImageConverterFolder converter;
    // Dereferences prelu_alpha, which PrepareForRun has checked for null before calling.
    slope_image_ = MakeWeightImage(*param_->prelu_alpha, &converter);
  }

  // Points at the kernel's own parameter object and does not own it.
  operators::ActivationParam* param_{nullptr};
  ActivationType act_type_{ActivationType::kIdentity};
  std::string prelu_mode_{"channel"};
  // These three defaults reach the device whenever the chosen activation binds the argument
  // without setting a value of its own.
  float threshold_{6.0f};
  float scale_{1.0f};
  float offset_{3.0f};
  // Set only for PReLU, width_ in mode "channel" and height_ in mode "element".
  int width_{0};
  int height_{0};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t x_w_{1}, x_h_{1}, out_w_{1}, out_h_{1};
  std::vector<size_t> global_{1, 1, 1};
  std::unique_ptr<TensorLite> slope_image_;
};

}  // namespace kernels::opencl

namespace {

// Declares the argument types of one activation op, then returns the registrar that adds its
// kernel. The same op type and alias feed the declaration key and the kernel's creator, so the two
// cannot drift apart.
KernelRegistrar ActivationRegistrar(const std::string& op_type, const std::string& alias,
                                    bool prelu = false) {
  using kernels::ArgType;
  std::vector<ArgType> args{
      {"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
      {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}};
  // For example "prelu/def" or "relu/ImageDefault".
  const std::string key = op_type + "/" + alias;
  // X and Out are registered in separate calls so that PReLU's extra inputs go between them,
  // giving the order X, mode, Alpha, Out.
  kernels::opencl::RegisterOpenCLArgs(key, PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                      {args[0]});
  if (prelu) {
    // The slopes stay on the host; the kernel makes its own image of them.
    const Place place(TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0);
    // Registered directly because RegisterOpenCLArgs takes no target, whereas these inputs need
    // the host target under an OpenCL kernel's place.
    const ParamType host{
        Type::GetTensorTy(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 0)};
    for (const char* name : {"mode", "Alpha"}) {
      ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>(key, place, name, host);
    }
  }
  kernels::opencl::RegisterOpenCLArgs(key, PrecisionType::kFP16, DataLayoutType::kImageDefault,
                                      {args[1]});
  return KernelRegistrar(
      op_type, TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ActivationComputeImageDefault>(op_type, alias));
}

}  // namespace

// Each registrar runs its declarations at load. The alias given here is also the last field of the
// matching anchor text below.
static KernelRegistrar leaky_relukOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("leaky_relu", "ImageDefault");
static KernelRegistrar swishkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("swish", "ImageDefault");
static KernelRegistrar expkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("exp", "ImageDefault");
static KernelRegistrar tanhkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("tanh", "ImageDefault");
static KernelRegistrar relukOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("relu", "ImageDefault");
static KernelRegistrar relu6kOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("relu6", "ImageDefault");
static KernelRegistrar sigmoidkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("sigmoid", "ImageDefault");
static KernelRegistrar hard_sigmoidkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ActivationRegistrar("hard_sigmoid", "ImageDefault");
// hard_swish and prelu use the alias "def", unlike the eight above, so their keys end in "/def".
static KernelRegistrar hard_swishkOpenCLkFP16kImageDefaultdef_kernel_registry =
    ActivationRegistrar("hard_swish", "def");
static KernelRegistrar prelukOpenCLkFP16kImageDefaultdef_kernel_registry =
    ActivationRegistrar("prelu", "def", true);

// Each anchor repeats its registrar's name stem and spells out op, target, precision, layout and
// alias; a new activation needs both entries.
VISIONINFER_OPENCL_ANCHOR(leaky_relukOpenCLkFP16kImageDefaultImageDefault,
                          "leaky_relu,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(swishkOpenCLkFP16kImageDefaultImageDefault,
                          "swish,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(expkOpenCLkFP16kImageDefaultImageDefault,
                          "exp,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(tanhkOpenCLkFP16kImageDefaultImageDefault,
                          "tanh,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(relukOpenCLkFP16kImageDefaultImageDefault,
                          "relu,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(relu6kOpenCLkFP16kImageDefaultImageDefault,
                          "relu6,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(sigmoidkOpenCLkFP16kImageDefaultImageDefault,
                          "sigmoid,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(hard_sigmoidkOpenCLkFP16kImageDefaultImageDefault,
                          "hard_sigmoid,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(hard_swishkOpenCLkFP16kImageDefaultdef,
                          "hard_swish,kOpenCL,kFP16,kImageDefault,def")
VISIONINFER_OPENCL_ANCHOR(prelukOpenCLkFP16kImageDefaultdef,
                          "prelu,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
