// X + Y on default-layout images, with a fused rectifier for
// "fusion_elementwise_add_activation".
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/elementwise_image_base.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Serves both the plain and the fused op. Preparation fixes the device function and its build
// options; a run then only checks that the shapes still fit them, binds the arguments and
// launches.
class ElementwiseAddImageCompute : public ElementwiseImageBase {
 public:
  std::string doc() const override { return "ElementwiseAdd using cl::Image2D, kFP16"; }

  void PrepareForRun() override {
    operators::ElementwiseParam* record = nullptr;
    // The two ops carry different param types, so the type is tested before the param is fetched.
    // The fused one is also an elementwise param, which lets the rest work through one pointer.
    if (param().is_type<operators::FusionElementwiseActivationParam>()) {
      auto& fused = Param<operators::FusionElementwiseActivationParam>();
      Check(fused.act_type == "relu");
      core_.build_options += " -DRELU";
      record = &fused;
    } else {
      record = &Param<operators::ElementwiseParam>();
    }
    TakeParam(record);
    // X (1, 32, 1, 1) with Y (1, 32, 56, 56) and axis -1 gives kBroadcastX, since 56 > 1. For a
    // rank-4 X, a Y of (56) at axis 3 gives kWidth and a Y of (32) at axis 1 gives kChannel.
    pattern_ = ChooseYPattern(record_->x->dims(), record_->y->dims(), record_->axis, true);
    switch (pattern_) {
      case YPattern::kSame:
        core_.kernel_func_name = "elementwise_add";
        break;
      case YPattern::kBroadcastX:
        core_.kernel_func_name = "elementwise_add";
        // Same function name as for equal shapes; only this option tells the builds apart, so it
        // must be added before the build below.
        core_.build_options += " -DBROADCAST";
        break;
      case YPattern::kWidth:
        core_.kernel_func_name = "width_add";
        break;
      case YPattern::kChannel:
        core_.kernel_func_name = "channel_add";
        break;
    }
    core_.BuildAndKeep(this, "image/elementwise_add_kernel.cl");
  }

  void Run() override {
    // A new shape must still be one this device function serves.
    Check(ChooseYPattern(record_->x->dims(), record_->y->dims(), record_->axis, true) == pattern_);
    core_.SetImage(0, ImageOf(record_->x));
    core_.SetImage(1, YImage());
    core_.SetImage(2, OutImage());
    if (pattern_ == YPattern::kSame || pattern_ == YPattern::kBroadcastX) {
      const std::vector<int64_t> y = PaddedNCHW(record_->y->dims());
      // The broadcast divides by Y's height and width, as ints.
      Check(pattern_ != YPattern::kBroadcastX || record_->output->numel() == 0 ||
            (static_cast<int32_t>(y[2]) != 0 && static_cast<int32_t>(y[3]) != 0));
      core_.SetInt(3, y[2]);
      core_.SetInt(4, y[3]);
    } else {
      // The per-width and per-channel functions take a single integer, X's width, where the other
      // function takes Y's height and width.
      core_.SetInt(3, XWidth());
    }
    // The range comes from the base's ReInitWhenNeeded, which must have run for the current
    // shapes; until then it is {1, 1, 1}.
    Launch(global_);
  }

 private:
  YPattern pattern_{YPattern::kSame};
};

}  // namespace kernels::opencl

using kernels::opencl::ElementwiseAddImageCompute;
using kernels::opencl::ElementwiseRegistrar;

static KernelRegistrar elementwise_addkOpenCLkFP16kImageDefaultdef_kernel_registry =
    ElementwiseRegistrar<ElementwiseAddImageCompute>("elementwise_add");
static KernelRegistrar
    fusion_elementwise_add_activationkOpenCLkFP16kImageDefaultdef_kernel_registry =
        ElementwiseRegistrar<ElementwiseAddImageCompute>("fusion_elementwise_add_activation");

VISIONINFER_OPENCL_ANCHOR(elementwise_addkOpenCLkFP16kImageDefaultdef,
                          "elementwise_add,kOpenCL,kFP16,kImageDefault,def")
VISIONINFER_OPENCL_ANCHOR(fusion_elementwise_add_activationkOpenCLkFP16kImageDefaultdef,
                          "fusion_elementwise_add_activation,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
