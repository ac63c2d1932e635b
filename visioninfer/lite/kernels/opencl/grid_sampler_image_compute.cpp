// "grid_sampler" on default-layout images: bilinear sampling of every
// channel at normalised grid points, zero outside, corners aligned.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class GridSamplerImageCompute
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  GridSamplerImageCompute() { core_.kernel_func_name = "grid_sampler"; }

  std::string doc() const override {
    return "GridSampler using cl::Image2D(ImageDefault/RGBA), kFP16";
  }

  void PrepareForRun() override {
    CLContextOf(this);
    core_.BuildAndKeep(this, "image/grid_sampler_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::GridSamplerParam>();
    Check(param_->align_corners);
    Check(param_->padding_mode == "zeros");
    Check(param_->mode == "bilinear");
    const DDimLite& dims = param_->X->dims();
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    GetGlobalWorkSize();
  }

  void Run() override {
    const DDimLite& out = param_->Output->dims();
    core_.SetImage(0, ImageOf(param_->X));
    core_.SetImage(1, ImageOf(param_->Grid));
    core_.SetImage(2, MutableImageOf(param_->Output, out_w_, out_h_));
    core_.SetInt(3, out[2]);
    core_.SetInt(4, out[3]);
    Launch(global_);
  }

 private:
  // Four rows per work item: ⌈H/4⌉ groups per image, so a group never runs
  // into the next image and no row is dropped.
  void GetGlobalWorkSize() {
    // Output's extents size every read and write; the grid's shape is the
    // operator's to check, and its image reads 0 past its edge.
    const DDimLite& out = param_->Output->dims();
    Check(out.size() == 4);
    const auto wh = InitImageDimInfoWith(out);
    out_w_ = wh.at("width");
    out_h_ = wh.at("height");
    const std::vector<size_t> ws = DefaultWorkSize(out, out_w_, out_h_);
    global_ = {ws[0], ws[1], static_cast<size_t>(out[0] * ((out[2] + 3) / 4))};
  }

  operators::GridSamplerParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t out_w_{1}, out_h_{1};
  std::vector<size_t> global_{1, 1, 1};
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar GridSamplerRegistrar() {
  kernels::opencl::RegisterOpenCLArgs(
      "grid_sampler/ImageDefault", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Grid", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Output", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar("grid_sampler", TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault,
                         kernels::KernelCreator<kernels::opencl::GridSamplerImageCompute>(
                             "grid_sampler", "ImageDefault"));
}

}  // namespace

static KernelRegistrar grid_samplerkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    GridSamplerRegistrar();

VISIONINFER_OPENCL_ANCHOR(grid_samplerkOpenCLkFP16kImageDefaultImageDefault,
                          "grid_sampler,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
