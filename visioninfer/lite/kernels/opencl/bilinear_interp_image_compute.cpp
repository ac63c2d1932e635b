// Bilinear resize of H and W on default-layout images, with corner-aligned
// or half-pixel sampling.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/interp_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

namespace {

// The factor that maps output to input coordinates. Aligned corners with a
// single output row or column sample position 0.
float Factor(int64_t in, int64_t out, bool align_corners) {
  // Aligned corners map the last output index onto the last input index: 4 rows to 7 give 3 / 6 =
  // 0.5, so output row 6 reads input row 3. Without alignment the plain size ratio is used, and 4
  // rows to 8 give 0.5.
  if (align_corners) {
    return out > 1 ? static_cast<float>(in - 1) / static_cast<float>(out - 1) : 0.0f;
  }
  return static_cast<float>(in) / static_cast<float>(out);
}

}  // namespace

// Nothing that depends on a shape is cached: Run reads the dims afresh each time, so a resized
// input or output needs no separate re-initialisation.
class BilinearInterpImageCompute
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  BilinearInterpImageCompute() { core_.kernel_func_name = "bilinear_interp"; }

  std::string doc() const override {
    return "BilinearInterp using cl::Image2D(ImageDefault/RGBA), kFP16";
  }

  void PrepareForRun() override {
    param_ = &Param<operators::InterpolateParam>();
    core_.BuildAndKeep(this, "image/bilinear_interp_kernel.cl");
  }

  void Run() override {
    CLContextOf(this);
    const DDimLite& in = param_->x->dims();
    const DDimLite& out = param_->output->dims();
    Check(in.size() == 4 && out.size() == 4);
    const bool align = param_->align_corners;
    // The half-pixel shift applies only when corners are not aligned and align_mode is 0. Aligned
    // corners, or any other align_mode, pass 0.
    const float align_delta = !align && param_->align_mode == 0 ? 0.5f : 0.0f;
    const auto wh = InitImageDimInfoWith(out);
    const void* x = ImageOf(param_->x);
    void* y = MutableImageOf(param_->output, wh.at("width"), wh.at("height"));
    core_.SetImage(0, x);
    core_.SetImage(1, y);
    // Height comes before width in the factors and in the sizes below. The dims are in N, C, H, W
    // order, so index 2 is H and index 3 is W; swapping a pair would go unnoticed on square
    // images.
    core_.SetFloat(2, Factor(in[2], out[2], align));
    core_.SetFloat(3, Factor(in[3], out[3], align));
    core_.SetFloat(4, align_delta);
    core_.SetInt(5, in[2]);
    core_.SetInt(6, in[3]);
    core_.SetInt(7, out[2]);
    core_.SetInt(8, out[3]);
    Launch(DefaultWorkSize(out, wh.at("width"), wh.at("height")));
  }

 private:
  operators::InterpolateParam* param_{nullptr};
};

}  // namespace kernels::opencl

using kernels::opencl::BilinearInterpImageCompute;
using kernels::opencl::InterpRegistrar;

// Both op versions run the same class, so a change to its Run affects bilinear_interp and
// bilinear_interp_v2 alike.
static KernelRegistrar bilinear_interpkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    InterpRegistrar<BilinearInterpImageCompute>("bilinear_interp");
static KernelRegistrar bilinear_interp_v2kOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    InterpRegistrar<BilinearInterpImageCompute>("bilinear_interp_v2");

VISIONINFER_OPENCL_ANCHOR(bilinear_interpkOpenCLkFP16kImageDefaultImageDefault,
                          "bilinear_interp,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(bilinear_interp_v2kOpenCLkFP16kImageDefaultImageDefault,
                          "bilinear_interp_v2,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
