#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/reshape_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void LoDArrayLengthCompute::Run() {
  auto& param = Param<operators::LoDArrayLengthParam>();
  Check(param.Out->numel() >= 1);
  param.Out->mutable_data<int64_t>()[0] = static_cast<int64_t>(param.X->size());
}

}  // namespace kernels::host

namespace {
using kernels::host::ArgType;
const bool kArgs = kernels::host::RegisterHostArgs("lod_array_length/def", PrecisionType::kAny,
                                                   DataLayoutType::kAny, {{"X", true, PrecisionType::kAny, DataLayoutType::kNCHW, 0, true},
                   {"Out", false, PrecisionType::kInt64, DataLayoutType::kNCHW, 0}});
}  // namespace

static KernelRegistrar lod_array_lengthkHostkAnykAnydef_kernel_registry(
    "lod_array_length", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::LoDArrayLengthCompute>("lod_array_length"));

VISIONINFER_HOST_ANCHOR(lod_array_length, "lod_array_length,kHost,kAny,kAny,def")

}  // namespace varsok::lite
