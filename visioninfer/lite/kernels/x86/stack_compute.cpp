// "stack" on x86 binds the host stack kernel: there is no x86 code of its own.
#include "visioninfer/lite/kernels/host/stack_compute.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"

namespace varsok::lite {

namespace {

const bool kStackArgs = kernels::x86::RegisterX86Args(
    "stack/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar stackkX86kFloatkNCHWdef_kernel_registry(
    "stack", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::host::StackCompute<float, PrecisionType::kFloat>>("stack"));

VISIONINFER_X86_ANCHOR(stackkX86kFloatkNCHWdef, "stack,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
