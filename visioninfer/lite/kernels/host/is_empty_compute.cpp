#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/reshape_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void IsEmptyCompute::Run() {
  auto& param = Param<operators::IsEmptyParam>();
  Check(param.Out->numel() >= 1);
  param.Out->mutable_data<bool>()[0] = param.X->numel() == 0;
}

}  // namespace kernels::host

namespace {
using kernels::host::ArgType;
const bool kArgs = kernels::host::RegisterHostArgs("is_empty/def", PrecisionType::kAny,
                                                   DataLayoutType::kAny, {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
                   {"Out", false, PrecisionType::kBool, DataLayoutType::kAny, 0}});
}  // namespace

static KernelRegistrar is_emptykHostkAnykAnydef_kernel_registry(
    "is_empty", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::IsEmptyCompute>("is_empty"));

VISIONINFER_HOST_ANCHOR(is_empty, "is_empty,kHost,kAny,kAny,def")

}  // namespace varsok::lite
