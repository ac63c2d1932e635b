// sin, cos, tan, atan, asin and acos on every lane of a default-layout image.
// Only sin and cos have an operator; the other four kernels are registered
// for programs that name them.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Applies one trigonometric function to an image, with the function chosen by the subclass.
// PrepareForRun builds the program under the name that KernelFunctionName returns,
// ReInitWhenNeeded fetches the parameters and works out the output image's size, and Run binds
// both images and launches. ReInitWhenNeeded has to precede Run, because it is what sets the
// parameter pointer and the size. The subclasses differ only in the function name, and
// TrigRegistrar ties each of them to an operator name.
class TrigonometricComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override { return "Sin using cl::Image2D, kFP16"; }
  // Names no function by itself; each subclass overrides it. It is called from PrepareForRun and
  // not from the constructor, where a virtual call would not reach the override.
  virtual std::string KernelFunctionName() const { return ""; }

  void PrepareForRun() override {
    CLContextOf(this);
    core_.kernel_func_name = KernelFunctionName();
    core_.BuildAndKeep(this, "image/trigonometric_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    // Fetched before the early return, so the pointer and the null checks are renewed even when
    // the shape is unchanged.
    param_ = &Param<operators::TrigonometricParam>();
    Check(param_->X != nullptr && param_->Out != nullptr);
    const DDimLite& dims = param_->X->dims();
    // Only X's shape is compared. The flag forces the first pass, when there is no earlier shape
    // to compare with.
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    // The size is taken from Out's dimensions, so they must be set before this call.
    const auto wh = InitImageDimInfoWith(param_->Out->dims());
    out_w_ = wh.at("width");
    out_h_ = wh.at("height");
  }

  void Run() override {
    core_.SetImage(0, ImageOf(param_->X));
    core_.SetImage(1, MutableImageOf(param_->Out, out_w_, out_h_));
    // One work item per output pixel, width first.
    Launch({out_w_, out_h_});
  }

 private:
  operators::TrigonometricParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  // Placeholders until the first ReInitWhenNeeded replaces them.
  size_t out_w_{1}, out_h_{1};
};

// The macro's text ends with the class's closing semicolon, so its uses take none.
#define VISIONINFER_TRIG_CLASS(Class, function)                          \
  class Class : public TrigonometricComputeImage2D {                     \
   public:                                                               \
    std::string KernelFunctionName() const override { return function; } \
  };

// Each string must be the name of a function in the program that PrepareForRun builds; a wrong one
// is not noticed by the C++ compiler.
VISIONINFER_TRIG_CLASS(SinComputeImage2D, "trigonometric_sin")
VISIONINFER_TRIG_CLASS(CosComputeImage2D, "trigonometric_cos")
VISIONINFER_TRIG_CLASS(TanComputeImage2D, "trigonometric_tan")
VISIONINFER_TRIG_CLASS(AtanComputeImage2D, "trigonometric_atan")
VISIONINFER_TRIG_CLASS(AsinComputeImage2D, "trigonometric_asin")
VISIONINFER_TRIG_CLASS(AcosComputeImage2D, "trigonometric_acos")

}  // namespace kernels::opencl

namespace {

// K is the class to create for op. The key of the argument list and the creator both use
// "image2d", and the two must stay equal for the arguments to belong to this kernel.
template <typename K>
KernelRegistrar TrigRegistrar(const std::string& op) {
  kernels::opencl::RegisterOpenCLArgs(
      op + "/image2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(op, TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault, kernels::KernelCreator<K>(op, "image2d"));
}

}  // namespace

// These objects register their kernels while static objects are initialised, before any explicit
// call.
static KernelRegistrar sinkOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TrigRegistrar<kernels::opencl::SinComputeImage2D>("sin");
static KernelRegistrar coskOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TrigRegistrar<kernels::opencl::CosComputeImage2D>("cos");
static KernelRegistrar tankOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TrigRegistrar<kernels::opencl::TanComputeImage2D>("tan");
static KernelRegistrar atankOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TrigRegistrar<kernels::opencl::AtanComputeImage2D>("atan");
static KernelRegistrar asinkOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TrigRegistrar<kernels::opencl::AsinComputeImage2D>("asin");
static KernelRegistrar acoskOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TrigRegistrar<kernels::opencl::AcosComputeImage2D>("acos");

VISIONINFER_OPENCL_ANCHOR(sinkOpenCLkFP16kImageDefaultimage2d,
                          "sin,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(coskOpenCLkFP16kImageDefaultimage2d,
                          "cos,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(tankOpenCLkFP16kImageDefaultimage2d,
                          "tan,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(atankOpenCLkFP16kImageDefaultimage2d,
                          "atan,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(asinkOpenCLkFP16kImageDefaultimage2d,
                          "asin,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(acoskOpenCLkFP16kImageDefaultimage2d,
                          "acos,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
