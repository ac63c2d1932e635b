/*
 * Registers the float "expand_as" kernel and its argument types during static initialisation. The
 * work is done by ExpandAsCompute, which derives repeat counts from the shapes of X and Target and
 * hands them to Tile; Target's elements are not read there.
 */
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/expand_compute.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"

namespace varsok::lite {
namespace {

const bool kExpandAsArgs = kernels::host::RegisterHostArgs(
    "expand_as/def", PrecisionType::kFloat, DataLayoutType::kAny,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kAny, 0},
     {"Target", true, PrecisionType::kFloat, DataLayoutType::kAny, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kAny, 0}});

}  // namespace

static KernelRegistrar expand_askHostkFloatkAnydef_kernel_registry(
    "expand_as", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::ExpandAsCompute<float, PrecisionType::kFloat>>(
        "expand_as"));

int touch_expand_askHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("expand_as,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
