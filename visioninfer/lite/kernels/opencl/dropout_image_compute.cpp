// "dropout" at inference on default-layout images: no element is dropped,
// the output is the input scaled by 1 − p, or copied for "upscale_in_train".
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Output extents and work size are worked out afresh in each run, so a changed shape needs no
// separate refresh step; only the build is done once, at preparation.
class DropoutComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  DropoutComputeImage2D() { core_.kernel_func_name = "dropout"; }

  std::string doc() const override { return "Dropout using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    core_.BuildAndKeep(this, "image/dropout_kernel.cl");
  }

  void Run() override {
    auto& param = Param<operators::DropoutParam>();
    const DDimLite& out_dims = param.output->dims();
    // At least one dimension is needed because the last extent is read below as an argument.
    Check(out_dims.size() >= 1 && out_dims.size() <= 4);
    // Training with "upscale_in_train" already divides the kept values by 1 − p, so nothing is
    // left to correct and p = 0 makes the factor 1. In the other mode a probability of 0.3 scales
    // the input by 0.7.
    const float p =
        param.dropout_implementation == "upscale_in_train" ? 0.0f : param.dropout_prob;
    const auto wh = InitImageDimInfoWith(out_dims);
    core_.SetImage(0, ImageOf(param.x));
    core_.SetImage(1, MutableImageOf(param.output, wh.at("width"), wh.at("height")));
    core_.SetInt(2, out_dims[out_dims.size() - 1]);
    core_.SetFloat(3, p);
    Launch(DefaultWorkSize(out_dims, wh.at("width"), wh.at("height")));
  }
};

}  // namespace kernels::opencl

namespace {

// The "image2d" after the slash in the argument record is the same alias the kernel is created and
// registered under, so a rename has to change them together.
KernelRegistrar DropoutRegistrar() {
  using kernels::opencl::ImageArg;
  // The mask is bound but never written at inference: it stays on the host.
  kernels::opencl::RegisterPlacedArgs(
      "dropout/image2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {ImageArg("X", true), ImageArg("Out", false),
       {"Mask", false, TargetType::kARM, PrecisionType::kFloat, DataLayoutType::kNCHW}});
  return KernelRegistrar(
      "dropout", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::DropoutComputeImage2D>("dropout", "image2d"));
}

}  // namespace

static KernelRegistrar dropoutkOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    DropoutRegistrar();

// The name is that of the registry variable above without its "_kernel_registry" ending, and the
// string spells out op, target, precision, layout and alias as registered.
VISIONINFER_OPENCL_ANCHOR(dropoutkOpenCLkFP16kImageDefaultimage2d,
                          "dropout,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
