// X × Y on default-layout images: Y of X's shape, or one factor per channel
// given as (C), (1, C), (C, 1, 1) or (1, C, 1, 1).
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/elementwise_image_base.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

namespace {

// The device function for Y against X by Y's rank; throws for a rank above
// 4. Y's extents are not compared: its image reads 0 past its edge.
std::string MulFunction(const DDimLite& x, const DDimLite& y) {
  if (x == y) return "elementwise_mul";
  Check(y.size() >= 1 && y.size() <= 4);
  return "channel_mul_d" + std::to_string(y.size());
}

}  // namespace

class ElementwiseMulImageCompute : public ElementwiseImageBase {
 public:
  std::string doc() const override {
    return "ElementwiseMul using cl::Image2D(ImageDefault/RGBA), kFP32";
  }

  void PrepareForRun() override {
    TakeParam(&Param<operators::ElementwiseParam>());
    core_.kernel_func_name = MulFunction(record_->x->dims(), record_->y->dims());
    core_.BuildAndKeep(this, "image/elementwise_mul_kernel.cl");
  }

  void Run() override {
    Check(MulFunction(record_->x->dims(), record_->y->dims()) == core_.kernel_func_name);
    core_.SetImage(0, ImageOf(record_->x));
    core_.SetImage(1, YImage());
    core_.SetImage(2, OutImage());
    if (core_.kernel_func_name != "elementwise_mul") core_.SetInt(3, XWidth());
    Launch(global_);
  }
};

}  // namespace kernels::opencl

static KernelRegistrar elementwise_mulkOpenCLkFP16kImageDefaultdef_kernel_registry =
    kernels::opencl::ElementwiseRegistrar<kernels::opencl::ElementwiseMulImageCompute>(
        "elementwise_mul");

VISIONINFER_OPENCL_ANCHOR(elementwise_mulkOpenCLkFP16kImageDefaultdef,
                          "elementwise_mul,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
