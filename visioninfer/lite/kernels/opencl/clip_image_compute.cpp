// "clip" on default-layout images: every lane limited to [min, max], the
// bounds taken once, at preparation, from the attributes or the bound tensors.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// The bounds are read only in PrepareForRun, so a Min or Max tensor changed afterwards has no
// effect until the kernel is prepared again. Image sizes, in contrast, follow the input shape
// through ReInitWhenNeeded.
class ClipComputeImageDefault
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  ClipComputeImageDefault() { core_.kernel_func_name = "clip"; }

  std::string doc() const override { return "Clip using cl::Image2D(ImageDefault/RGBA), kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::ClipParam>();
    // Each bound is overridden on its own: with attributes 0 and 6 and only a Max tensor holding
    // 4, the range becomes [0, 4].
    min_value_ = param_->min;
    max_value_ = param_->max;
    if (param_->Min != nullptr) min_value_ = FirstOf(*param_->Min);
    if (param_->Max != nullptr) max_value_ = FirstOf(*param_->Max);
    core_.BuildAndKeep(this, "image/clip_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    Check(param_->X != nullptr && param_->Out != nullptr);
    const DDimLite& dims = param_->X->dims();
    // Both image sizes are refreshed together, and only when the shape of X changes or on the
    // first call.
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    const auto in = InitImageDimInfoWith(dims);
    const auto out = InitImageDimInfoWith(param_->Out->dims());
    in_w_ = in.at("width");
    in_h_ = in.at("height");
    out_w_ = out.at("width");
    out_h_ = out.at("height");
  }

  void Run() override {
    // The work range is X's image; Out's must be as large.
    Check(out_w_ >= in_w_ && out_h_ >= in_h_);
    // The output image is argument 3, after the two bounds, unlike kernels that bind input and
    // output side by side.
    core_.SetImage(0, ImageOf(param_->X));
    core_.SetFloat(1, min_value_);
    core_.SetFloat(2, max_value_);
    core_.SetImage(3, MutableImageOf(param_->Out, out_w_, out_h_));
    Launch({in_w_, in_h_});
  }

 private:
  static float FirstOf(const TensorLite& t) {
    // Dims alone do not prove that storage exists, so the byte size is checked too before the
    // first element is read. Further elements are ignored.
    Check(t.numel() >= 1 && t.memory_size() >= sizeof(float));
    return t.data<float>()[0];
  }

  operators::ClipParam* param_{nullptr};
  size_t in_w_{1}, in_h_{1}, out_w_{1}, out_h_{1};
  DDimLite last_input_dims_;
  float max_value_{0}, min_value_{0};
  bool first_init_{true};
};

}  // namespace kernels::opencl

// The lambda is called at once, so the argument types and the op version are registered during
// static initialisation, before the registrar itself is built. The key "clip/def" must be the same
// in both calls.
static KernelRegistrar clipkOpenCLkFP16kImageDefaultdef_kernel_registry = [] {
  using kernels::opencl::ImageArg;
  // Min and Max stay in host memory because FirstOf dereferences them on the CPU.
  const auto host = [](const char* name) {
    return kernels::opencl::PlacedArg{name, true, TargetType::kARM, PrecisionType::kFloat,
                                      DataLayoutType::kNCHW};
  };
  kernels::opencl::RegisterPlacedArgs(
      "clip/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {ImageArg("X", true), host("Min"), host("Max"), ImageArg("Out", false)});
  ParamTypeRegistry::Global().BindVarsokOpVersion(
      "clip", 1, "clip/def",
      Place(TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0));
  return KernelRegistrar(
      "clip", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ClipComputeImageDefault>("clip", "def"));
}();

VISIONINFER_OPENCL_ANCHOR(clipkOpenCLkFP16kImageDefaultdef, "clip,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
