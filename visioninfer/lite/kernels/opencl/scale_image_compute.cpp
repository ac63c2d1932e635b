// scale × x + bias on every lane of a default-layout image, optionally
// clamped to [0, alpha] ("relu6").
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Applies one linear function to a whole image in a single launch, with a work range equal to the
// output image's width and height. PrepareForRun picks and builds the device function from the
// activation, ReInitWhenNeeded turns the output shape into that range, and Run binds images and
// constants. Run relies on the param pointer and sizes the two earlier steps leave in members, so
// they must come first.
class ScaleComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  ScaleComputeImage2D() { core_.kernel_func_name = "scale"; }

  std::string doc() const override { return "Scale using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::ScaleParam>();
    const std::string& act = param_->activation_type;
    Check(act.empty() || act == "relu6");
    // Must be settled before BuildAndKeep. The activation is read only here, so changing it later
    // does not switch functions.
    core_.kernel_func_name = act.empty() ? "scale" : "scale_relu6";
    core_.BuildAndKeep(this, "image/scale_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::ScaleParam>();
    const DDimLite& dims = param_->x->dims();
    // The param pointer is refreshed before this test, so an unchanged input shape skips only the
    // size work.
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    const auto wh = InitImageDimInfoWith(param_->output->dims());
    out_w_ = wh.at("width");
    out_h_ = wh.at("height");
    global_ = {out_w_, out_h_};
  }

  void Run() override {
    const float s = param_->scale;
    // The device adds its bias after scaling. For a bias meant to come first, s × (x + bias) = s ×
    // x + s × bias, so scale 2 and bias 3 send 6; with bias_after_scale they send 3.
    const float b = param_->bias_after_scale ? param_->bias : param_->bias * s;
    core_.SetImage(0, ImageOf(param_->x));
    core_.SetImage(1, MutableImageOf(param_->output, out_w_, out_h_));
    core_.SetFloat(2, s);
    core_.SetFloat(3, b);
    core_.SetFloat(4, param_->alpha);
    Launch(global_);
  }

 private:
  operators::ScaleParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t out_w_{1}, out_h_{1};
  std::vector<size_t> global_{1, 1, 1};
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar ScaleRegistrar() {
  kernels::opencl::RegisterOpenCLArgs(
      "scale/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "scale", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ScaleComputeImage2D>("scale", "def"));
}

}  // namespace

static KernelRegistrar scalekOpenCLkFP16kImageDefaultdef_kernel_registry = ScaleRegistrar();

VISIONINFER_OPENCL_ANCHOR(scalekOpenCLkFP16kImageDefaultdef,
                          "scale,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
