// "pixel_shuffle" on default-layout images: groups of r × r channels become
// r × r blocks of space.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class PixelShuffleComputeImage2D
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  PixelShuffleComputeImage2D() { core_.kernel_func_name = "pixel_shuffle"; }

  std::string doc() const override { return "PixelShuffle using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    CLContextOf(this);
    core_.BuildAndKeep(this, "image/pixel_shuffle_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &Param<operators::PixelShuffleParam>();
    Check(param_->X != nullptr && param_->Out != nullptr);
    // The device divides by the factor; a negative one only names positions
    // past the image's edge, which read 0, as do input channels past X's.
    Check(param_->upscale_factor != 0);
    const DDimLite& dims = param_->X->dims();
    if (!first_init_ && dims == last_input_dims_) return;
    last_input_dims_ = dims;
    first_init_ = false;
    const auto wh = InitImageDimInfoWith(param_->Out->dims());
    out_w_ = wh.at("width");
    out_h_ = wh.at("height");
    const std::vector<int64_t> out = PaddedNCHW(param_->Out->dims());
    global_ = {static_cast<size_t>((out[1] + 3) / 4), static_cast<size_t>(out[3]),
               static_cast<size_t>(out[0] * out[2])};
  }

  void Run() override {
    const std::vector<int64_t> in = PaddedNCHW(param_->X->dims());
    const std::vector<int64_t> out = PaddedNCHW(param_->Out->dims());
    core_.SetImage(0, ImageOf(param_->X));
    core_.SetImage(1, MutableImageOf(param_->Out, out_w_, out_h_));
    for (int i = 0; i < 4; ++i) {
      core_.SetInt(2 + i, in[i]);
      core_.SetInt(6 + i, out[i]);
    }
    core_.SetInt(10, param_->upscale_factor);
    Launch(global_);
  }

 private:
  operators::PixelShuffleParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  size_t out_w_{1}, out_h_{1};
  std::vector<size_t> global_{1, 1, 1};
};

}  // namespace kernels::opencl

static KernelRegistrar pixel_shufflekOpenCLkFP16kImageDefaultimage2d_kernel_registry = [] {
  kernels::opencl::RegisterOpenCLArgs(
      "pixel_shuffle/image2d", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
       {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar("pixel_shuffle", TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault,
                         kernels::KernelCreator<kernels::opencl::PixelShuffleComputeImage2D>(
                             "pixel_shuffle", "image2d"));
}();

VISIONINFER_OPENCL_ANCHOR(pixel_shufflekOpenCLkFP16kImageDefaultimage2d,
                          "pixel_shuffle,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
