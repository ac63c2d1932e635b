#include "visioninfer/lite/kernels/host/reshape_compute.h"

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {
void View(const TensorLite& x, TensorLite* out, bool share) {
  const DDimLite shape = out->dims();
  Check(shape.production() == x.numel());
  if (share) {
    out->ShareDataWith(x);
  } else {
    out->CopyDataFrom(x);
  }
  out->Resize(shape);
}

void ReshapeCompute::Run() {
  auto& param = Param<operators::ReshapeParam>();
  View(*param.x, param.output, param.inplace);
}

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;
using kernels::host::HostCreator;
using kernels::host::RegisterHostArgs;
constexpr auto kHost = TargetType::kHost;
constexpr auto kAny = PrecisionType::kAny;
constexpr auto kAnyLayout = DataLayoutType::kAny;

const bool kReshapeArgs =
    RegisterHostArgs("reshape/def", kAny, kAnyLayout,
                     {{"X", true}, {"ShapeTensor", true}, {"Shape", true}, {"Out", false}}) &&
    RegisterHostArgs(
        "reshape2/def", kAny, kAnyLayout,
        {{"X", true}, {"Shape", true}, {"ShapeTensor", true}, {"Out", false}, {"XShape", false}}) &&
    RegisterHostArgs("flatten/def", kAny, kAnyLayout,
                     {{"X", true}, {"Shape", true}, {"Out", false}}) &&
    RegisterHostArgs("flatten2/def", kAny, kAnyLayout,
                     {{"X", true}, {"Shape", true}, {"Out", false}, {"XShape", false}});

}  // namespace

static KernelRegistrar reshapekHostkAnykAnydef_kernel_registry(
    "reshape", kHost, kAny, kAnyLayout, HostCreator<kernels::host::ReshapeCompute>("reshape"));
static KernelRegistrar reshape2kHostkAnykAnydef_kernel_registry(
    "reshape2", kHost, kAny, kAnyLayout, HostCreator<kernels::host::ReshapeCompute>("reshape2"));
static KernelRegistrar flattenkHostkAnykAnydef_kernel_registry(
    "flatten", kHost, kAny, kAnyLayout, HostCreator<kernels::host::ReshapeCompute>("flatten"));
static KernelRegistrar flatten2kHostkAnykAnydef_kernel_registry(
    "flatten2", kHost, kAny, kAnyLayout, HostCreator<kernels::host::ReshapeCompute>("flatten2"));

VISIONINFER_HOST_ANCHOR(reshape, "reshape,kHost,kAny,kAny,def")
VISIONINFER_HOST_ANCHOR(reshape2, "reshape2,kHost,kAny,kAny,def")
VISIONINFER_HOST_ANCHOR(flatten, "flatten,kHost,kAny,kAny,def")
VISIONINFER_HOST_ANCHOR(flatten2, "flatten2,kHost,kAny,kAny,def")

}  // namespace varsok::lite
