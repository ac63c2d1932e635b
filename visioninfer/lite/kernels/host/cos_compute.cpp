// "cos": the cosine of each float of X, in single precision.
#include <cmath>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/trigonometric_compute.h"

namespace varsok::lite {
namespace kernels::host {

namespace {
// Fixes the float overload of the overloaded std::cos and gives ApplyToEachElement a single
// function to take as its template argument.
float CosOf(float v) { return std::cos(v); }
}  // namespace

class CosCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override { ApplyToEachElement<CosOf>(Param<operators::TrigonometricParam>()); }
};

}  // namespace kernels::host

namespace {

// A namespace-scope constant, so that its initializer makes the registration call during static
// initialization. The precision and layout are the ones the kernel class and its registrar below
// use, and the argument types must suit CosOf, which takes and returns float.
const bool kCosArgs = kernels::host::RegisterHostArgs(
    "cos/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar coskHostkFloatkNCHWdef_kernel_registry(
    "cos", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::CosCompute>("cos"));

int touch_coskHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("cos,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
