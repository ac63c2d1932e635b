// "box_coder" on default-layout images, decoding normalised centre-size
// offsets against prior boxes into corners; other code types are refused.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class BoxCoderComputeImage
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override { return ""; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::BoxCoderParam>();
    Check(param_->code_type == "decode_center_size" && param_->box_normalized);
    core_.kernel_func_name = "decode_center_size";
    // Without variances every offset is taken as it is.
    if (param_->prior_box_var == nullptr) core_.build_options += " -DNO_PRIOR_BOX_VAR";
    core_.BuildAndKeep(this, "image/box_coder_kernel.cl");
  }

  void Run() override {
    param_ = &Param<operators::BoxCoderParam>();
    CLContextOf(this);
    const DDimLite& out = param_->output_box->dims();
    Check(out.size() >= 1 && out.size() <= 4);
    // Bound after preparation or dropped since, the variances must match the
    // device function that was built.
    Check((param_->prior_box_var == nullptr) ==
          (core_.build_options.find("NO_PRIOR_BOX_VAR") != std::string::npos));
    const auto wh = InitImageDimInfoWith(out);
    // Boxes are always handed on as half floats, in either precision.
    void* out_image = MutableHalfImageOf(param_->output_box, wh.at("width"), wh.at("height"));
    const void* prior = ImageOf(param_->prior_box);
    const std::vector<int64_t> padded = PaddedNCHW(out);
    core_.SetImage(0, prior);
    core_.SetImage(1, param_->prior_box_var != nullptr ? ImageOf(param_->prior_box_var) : prior);
    core_.SetImage(2, ImageOf(param_->target_box));
    core_.SetImage(3, out_image);
    core_.SetInt(4, padded[1]);
    core_.SetInt(5, padded[2]);
    const std::vector<size_t> global = DefaultWorkSize(out, wh.at("width"), wh.at("height"));
    Launch({global[0], global[2]});
  }

 private:
  operators::BoxCoderParam* param_{nullptr};
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar BoxCoderRegistrar() {
  kernels::opencl::RegisterOpenCLArgs(
      "box_coder/ImageDefault", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"PriorBox", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"PriorBoxVar", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"TargetBox", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"OutputBox", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "box_coder", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::BoxCoderComputeImage>("box_coder", "ImageDefault"));
}

}  // namespace

static KernelRegistrar box_coderkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    BoxCoderRegistrar();

VISIONINFER_OPENCL_ANCHOR(box_coderkOpenCLkFP16kImageDefaultImageDefault,
                          "box_coder,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
