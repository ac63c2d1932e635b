// max(X − Y, 0) for "fusion_elementwise_sub_activation": the subtract
// kernel's device functions with the rectifier compiled in.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/elementwise_sub_image_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Replaces only the preparation; Run is inherited. The parameters are read as the fused type,
// which carries the activation name, and then passed to Build as plain elementwise parameters.
class FusionElementwiseSubActivationImageCompute : public ElementwiseSubImageCompute {
 public:
  void PrepareForRun() override {
    auto& param = Param<operators::FusionElementwiseActivationParam>();
    // Only the rectifier is compiled in, so another activation is refused here.
    Check(param.act_type == "relu");
    // Must precede Build: the options enter the program build and the kernel key, so a flag added
    // later would not reach the device function.
    core_.build_options += " -DRELU";
    Build(&param);
  }
};

}  // namespace kernels::opencl

static KernelRegistrar
    fusion_elementwise_sub_activationkOpenCLkFP16kImageDefaultdef_kernel_registry =
        kernels::opencl::ElementwiseRegistrar<
            kernels::opencl::FusionElementwiseSubActivationImageCompute>(
            "fusion_elementwise_sub_activation");

VISIONINFER_OPENCL_ANCHOR(fusion_elementwise_sub_activationkOpenCLkFP16kImageDefaultdef,
                          "fusion_elementwise_sub_activation,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
