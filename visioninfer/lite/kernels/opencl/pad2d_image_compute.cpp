// "pad2d" on default-layout images: every H × W plane widened by a border of
// a constant, the plane's mirror image or its edge values.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class Pad2dCompute : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override { return "Pad2d using cl::Image2D(ImageDefault/RGBA), kFP16"; }

  void PrepareForRun() override {
    param_ = &Param<operators::Pad2dParam>();
    const std::string& mode = param_->mode;
    Check(mode == "constant" || mode == "reflect" || mode == "edge");
    core_.kernel_func_name = "pad2d_" + mode;
    CLContextOf(this);
    core_.BuildAndKeep(this, "image/pad2d_kernel.cl");
  }

  void Run() override {
    CLContextOf(this);
    const DDimLite& in = param_->x->dims();
    const DDimLite& out = param_->output->dims();
    Check(in.size() == 4 && out.size() == 4 && param_->paddings.size() >= 4);
    // Wider mirrors than the plane read past it through the clamping
    // sampler, which gives zero outside the image.
    const std::vector<int32_t>& pad = param_->paddings;
    const auto wh = InitImageDimInfoWith(out);
    core_.SetImage(0, ImageOf(param_->x));
    core_.SetImage(1, MutableImageOf(param_->output, wh.at("width"), wh.at("height")));
    core_.SetInt(2, in[2]);
    core_.SetInt(3, in[3]);
    core_.SetInt(4, out[2]);
    core_.SetInt(5, out[3]);
    for (cl_uint i = 0; i < 4; ++i) core_.SetInt(6 + i, pad[i]);
    core_.SetFloat(10, param_->pad_value);
    Launch(DefaultWorkSize(out, wh.at("width"), wh.at("height")));
  }

 private:
  operators::Pad2dParam* param_{nullptr};
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar Pad2dRegistrar() {
  kernels::opencl::RegisterOpenCLArgs(
      "pad2d/ImageDefault", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "pad2d", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::Pad2dCompute>("pad2d", "ImageDefault"));
}

}  // namespace

static KernelRegistrar pad2dkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    Pad2dRegistrar();

VISIONINFER_OPENCL_ANCHOR(pad2dkOpenCLkFP16kImageDefaultImageDefault,
                          "pad2d,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
