#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/reshape_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void ShapeCompute::Run() {
  auto& param = Param<operators::ShapeParam>();
  const auto& dims = param.Input->dims().data();
  int32_t* out = param.Out->mutable_data<int32_t>();
  // The operator shaped Out to X's rank; fewer elements would be written past.
  Check(param.Out->numel() >= static_cast<int64_t>(dims.size()));
  for (size_t i = 0; i < dims.size(); ++i) out[i] = static_cast<int32_t>(dims[i]);
}

}  // namespace kernels::host

namespace {
using kernels::host::ArgType;
const bool kArgs = kernels::host::RegisterHostArgs("shape/def", PrecisionType::kAny,
                                                   DataLayoutType::kAny, {{"Input", true}, {"Out", false, PrecisionType::kInt32}});
}  // namespace

static KernelRegistrar shapekHostkAnykAnydef_kernel_registry(
    "shape", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::ShapeCompute>("shape"));

VISIONINFER_HOST_ANCHOR(shape, "shape,kHost,kAny,kAny,def")

}  // namespace varsok::lite
