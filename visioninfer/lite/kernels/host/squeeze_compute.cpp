#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/reshape_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void SqueezeCompute::Run() {
  auto& param = Param<operators::SqueezeParam>();
  View(*param.x, param.output, false);
}

void Squeeze2Compute::Run() {
  auto& param = Param<operators::SqueezeParam>();
  View(*param.x, param.output, false);
}

}  // namespace kernels::host

namespace {
const bool kSqueezeArgs =
    kernels::host::RegisterHostArgs("squeeze/def", PrecisionType::kAny, DataLayoutType::kAny,
                                    {{"X", true}, {"Out", false}}) &&
    kernels::host::RegisterHostArgs("squeeze2/def", PrecisionType::kAny, DataLayoutType::kAny,
                                    {{"X", true}, {"Out", false}, {"XShape", false}});
}  // namespace

static KernelRegistrar squeezekHostkAnykAnydef_kernel_registry(
    "squeeze", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::SqueezeCompute>("squeeze"));
static KernelRegistrar squeeze2kHostkAnykAnydef_kernel_registry(
    "squeeze2", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::Squeeze2Compute>("squeeze2"));

VISIONINFER_HOST_ANCHOR(squeeze, "squeeze,kHost,kAny,kAny,def")
VISIONINFER_HOST_ANCHOR(squeeze2, "squeeze2,kHost,kAny,kAny,def")

}  // namespace varsok::lite
