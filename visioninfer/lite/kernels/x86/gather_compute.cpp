// "gather" on x86: the host gather kernel, registered under the x86 target
// for the four index and axis integer types (alias: index type, then axis
// type). Created here it still reports its host place.
#include "visioninfer/lite/kernels/host/gather_compute.h"

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"

namespace varsok::lite {

namespace {

bool GatherArgs(const std::string& alias, bool wide_index, bool wide_axis) {
  return kernels::x86::RegisterX86Args("gather/" + alias, PrecisionType::kFloat,
                                       DataLayoutType::kNCHW,
                                       kernels::host::GatherArgTypes(wide_index, wide_axis));
}

template <typename I, typename A>
KernelRegistrar GatherRegistrar(const std::string& alias, bool wide_index, bool wide_axis) {
  GatherArgs(alias, wide_index, wide_axis);
  return KernelRegistrar(
      "gather", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
      kernels::x86::X86Creator<kernels::host::GatherCompute<I, A>>("gather", alias));
}

}  // namespace

static KernelRegistrar gatherkX86kFloatkNCHWint32int32_kernel_registry =
    GatherRegistrar<int32_t, int32_t>("int32int32", false, false);
static KernelRegistrar gatherkX86kFloatkNCHWint64int64_kernel_registry =
    GatherRegistrar<int64_t, int64_t>("int64int64", true, true);
static KernelRegistrar gatherkX86kFloatkNCHWint64int32_kernel_registry =
    GatherRegistrar<int64_t, int32_t>("int64int32", true, false);
static KernelRegistrar gatherkX86kFloatkNCHWint32int64_kernel_registry =
    GatherRegistrar<int32_t, int64_t>("int32int64", false, true);

VISIONINFER_X86_ANCHOR(gatherkX86kFloatkNCHWint32int32, "gather,kX86,kFloat,kNCHW,int32int32")
VISIONINFER_X86_ANCHOR(gatherkX86kFloatkNCHWint64int64, "gather,kX86,kFloat,kNCHW,int64int64")
VISIONINFER_X86_ANCHOR(gatherkX86kFloatkNCHWint64int32, "gather,kX86,kFloat,kNCHW,int64int32")
VISIONINFER_X86_ANCHOR(gatherkX86kFloatkNCHWint32int64, "gather,kX86,kFloat,kNCHW,int32int64")

}  // namespace varsok::lite
