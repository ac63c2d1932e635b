// "lrn" across channels on default-layout images.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class LrnImageCompute : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  LrnImageCompute() { core_.kernel_func_name = "lrn"; }

  std::string doc() const override { return "Lrn using cl::Image2D(ImageDefault/RGBA), kFP16"; }

  void PrepareForRun() override {
    param_ = &Param<operators::LrnParam>();
    CLContextOf(this);
    n_ = param_->n;
    alpha_ = param_->alpha;
    beta_ = param_->beta;
    k_ = param_->k;
    norm_region_ = param_->norm_region;
    core_.BuildAndKeep(this, "image/lrn_kernel.cl");
  }

  void Run() override {
    CLContextOf(this);
    Check(norm_region_ == "AcrossChannels");
    const DDimLite& out = param_->Out->dims();
    // Out's extents 1 and 3 are read. X's shape is the operator's to match:
    // its image reads 0 past its edge.
    Check(out.size() == 4);
    const auto wh = InitImageDimInfoWith(out);
    core_.SetImage(0, ImageOf(param_->X));
    core_.SetImage(1, MutableImageOf(param_->Out, wh.at("width"), wh.at("height")));
    core_.SetInt(2, out[1]);
    core_.SetInt(3, out[3]);
    core_.SetInt(4, n_);
    core_.SetFloat(5, k_);
    core_.SetFloat(6, alpha_);
    core_.SetFloat(7, beta_);
    Launch(DefaultWorkSize(out, wh.at("width"), wh.at("height")));
  }

 private:
  operators::LrnParam* param_{nullptr};
  int32_t n_{5};
  float alpha_{1e-4f};
  float beta_{0.75f};
  float k_{1.0f};
  std::string norm_region_{"AcrossChannels"};
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar LrnRegistrar() {
  kernels::opencl::RegisterOpenCLArgs(
      "lrn/ImageDefault", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(
      "lrn", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::LrnImageCompute>("lrn", "ImageDefault"));
}

}  // namespace

static KernelRegistrar lrnkOpenCLkFP16kImageDefaultImageDefault_kernel_registry = LrnRegistrar();

VISIONINFER_OPENCL_ANCHOR(lrnkOpenCLkFP16kImageDefaultImageDefault,
                          "lrn,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
