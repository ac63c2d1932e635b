// Nearest-neighbour resize of H and W on default-layout images; Out's shape
// comes from the operator's shape inference.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/interp_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class NearestInterpComputeImageDefault
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  NearestInterpComputeImageDefault() { core_.kernel_func_name = "nearest_interp"; }

  std::string doc() const override {
    return "NearestInterp using cl::Image2D(ImageDefault/RGBA), kFP16";
  }

  void PrepareForRun() override { core_.BuildAndKeep(this, "image/nearest_interp_kernel.cl"); }

  void Run() override {
    auto& p = Param<operators::InterpolateParam>();
    const DDimLite& in = p.x->dims();
    const DDimLite& out = p.output->dims();
    Check(in.size() == 4 && out.size() == 4);
    const auto wh = InitImageDimInfoWith(out);
    const void* x = ImageOf(p.x);
    void* y = MutableImageOf(p.output, wh.at("width"), wh.at("height"));
    core_.SetImage(0, x);
    core_.SetImage(1, y);
    core_.SetFloat(2, static_cast<float>(out[2]) / static_cast<float>(in[2]));
    core_.SetFloat(3, static_cast<float>(out[3]) / static_cast<float>(in[3]));
    core_.SetInt(4, in[2]);
    core_.SetInt(5, out[2]);
    core_.SetInt(6, in[3]);
    core_.SetInt(7, out[3]);
    Launch(DefaultWorkSize(out, wh.at("width"), wh.at("height")));
  }
};

}  // namespace kernels::opencl

using kernels::opencl::InterpRegistrar;
using kernels::opencl::NearestInterpComputeImageDefault;

static KernelRegistrar nearest_interpkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    InterpRegistrar<NearestInterpComputeImageDefault>("nearest_interp");
static KernelRegistrar nearest_interp_v2kOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    InterpRegistrar<NearestInterpComputeImageDefault>("nearest_interp_v2");

VISIONINFER_OPENCL_ANCHOR(nearest_interpkOpenCLkFP16kImageDefaultImageDefault,
                          "nearest_interp,kOpenCL,kFP16,kImageDefault,ImageDefault")
VISIONINFER_OPENCL_ANCHOR(nearest_interp_v2kOpenCLkFP16kImageDefaultImageDefault,
                          "nearest_interp_v2,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
