// "sin": the sine of each float of X, in single precision.
#include <cmath>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/trigonometric_compute.h"

namespace varsok::lite {
namespace kernels::host {

namespace {
float SinOf(float v) { return std::sin(v); }
}  // namespace

class SinCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override { ApplyToEachElement<SinOf>(Param<operators::TrigonometricParam>()); }
};

}  // namespace kernels::host

namespace {

const bool kSinArgs = kernels::host::RegisterHostArgs(
    "sin/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sinkHostkFloatkNCHWdef_kernel_registry(
    "sin", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::SinCompute>("sin"));

int touch_sinkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("sin,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
