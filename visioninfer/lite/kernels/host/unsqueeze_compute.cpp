/*
 * Two host kernels, "unsqueeze" and "unsqueeze2", which hand their input and output to View, and
 * the load-time registrations that make them known with their argument types.
 */
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/reshape_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void UnsqueezeCompute::Run() {
  auto& param = Param<operators::UnsqueezeParam>();
  View(*param.x, param.output, false);
}

// Does the same work as UnsqueezeCompute; the two op types differ in their declared arguments,
// where this one gains XShape.
void Unsqueeze2Compute::Run() {
  auto& param = Param<operators::UnsqueezeParam>();
  View(*param.x, param.output, false);
}

}  // namespace kernels::host

namespace {
using kernels::host::ArgType;
// Run reads neither axes input itself. X and Out keep ArgType's defaults, any precision and any
// layout.
const std::vector<ArgType> kUnsqueezeArgs = {
    {"X", true},
    {"AxesTensor", true, PrecisionType::kInt32},
    {"AxesTensorList", true, PrecisionType::kInt32},
    {"Out", false}};
// Must stay below kUnsqueezeArgs: variables of one source file are initialised in order of
// definition, and this lambda reads that list at load.
const bool kRegistered = [] {
  kernels::host::RegisterHostArgs("unsqueeze/def", PrecisionType::kAny, DataLayoutType::kAny,
                                  kUnsqueezeArgs);
  // A copy, because the shared list is const and "unsqueeze" must not declare XShape.
  auto args = kUnsqueezeArgs;
  args.push_back({"XShape", false});
  return kernels::host::RegisterHostArgs("unsqueeze2/def", PrecisionType::kAny,
                                         DataLayoutType::kAny, args);
}();
}  // namespace

static KernelRegistrar unsqueezekHostkAnykAnydef_kernel_registry(
    "unsqueeze", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::UnsqueezeCompute>("unsqueeze"));
static KernelRegistrar unsqueeze2kHostkAnykAnydef_kernel_registry(
    "unsqueeze2", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::Unsqueeze2Compute>("unsqueeze2"));

VISIONINFER_HOST_ANCHOR(unsqueeze, "unsqueeze,kHost,kAny,kAny,def")
VISIONINFER_HOST_ANCHOR(unsqueeze2, "unsqueeze2,kHost,kAny,kAny,def")

}  // namespace varsok::lite
