/*
 * Subtracts Y from X on default-layout images, with Y of rank 4 or a rank-1 Y running along X's
 * width or channels. Preparation turns a persistable host Y into an image, picks the device
 * function from the shapes and axis, and builds it. Each run checks that the shapes still select
 * the same pattern before binding images and launching over the range the base class keeps.
 */
#include "visioninfer/lite/kernels/opencl/elementwise_sub_image_compute.h"

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

void ElementwiseSubImageCompute::PrepareForRun() { Build(&Param<operators::ElementwiseParam>()); }

void ElementwiseSubImageCompute::Build(operators::ElementwiseParam* param) {
  TakeParam(param);
  // Broadcasting X is not allowed here, so a rank-4 Y gives kSame whatever its extents.
  pattern_ = ChooseYPattern(record_->x->dims(), record_->y->dims(), record_->axis, false);
  core_.kernel_func_name = pattern_ == YPattern::kWidth     ? "width_sub"
                           : pattern_ == YPattern::kChannel ? "channel_sub"
                                                            : "elementwise_sub";
  core_.BuildAndKeep(this, "image/elementwise_sub_kernel.cl");
}

void ElementwiseSubImageCompute::Run() {
  Check(ChooseYPattern(record_->x->dims(), record_->y->dims(), record_->axis, false) == pattern_);
  core_.SetImage(0, ImageOf(record_->x));
  core_.SetImage(1, YImage());
  core_.SetImage(2, OutImage());
  if (pattern_ != YPattern::kSame) core_.SetInt(3, XWidth());
  Launch(global_);
}

}  // namespace kernels::opencl

static KernelRegistrar elementwise_subkOpenCLkFP16kImageDefaultdef_kernel_registry =
    kernels::opencl::ElementwiseRegistrar<kernels::opencl::ElementwiseSubImageCompute>(
        "elementwise_sub");

VISIONINFER_OPENCL_ANCHOR(elementwise_subkOpenCLkFP16kImageDefaultdef,
                          "elementwise_sub,kOpenCL,kFP16,kImageDefault,def")

}  // namespace varsok::lite
