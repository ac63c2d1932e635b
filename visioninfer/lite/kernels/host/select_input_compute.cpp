// "select_input": a deep copy of the input the mask picks.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/int32_elements.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

class SelectInputCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW> {
 public:
  // The mask's first element is read as 32 bits whatever precision it
  // declares; a mask outside [0, number of inputs) is refused.
  void Run() override {
    auto& p = Param<operators::SelectInputParam>();
    Check(p.Mask && p.Out && p.Mask->numel() >= 1);
    const int32_t i = Int32Elements(*p.Mask, 1).front();
    Check(i >= 0 && static_cast<size_t>(i) < p.X.size() && p.X[static_cast<size_t>(i)]);
    p.Out->CopyDataFrom(*p.X[static_cast<size_t>(i)]);
  }
};

}  // namespace kernels::host

namespace {

const bool kSelectInputArgs = kernels::host::RegisterHostArgs(
    "select_input/def", PrecisionType::kAny, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kAny, DataLayoutType::kNCHW, 0},
     {"Mask", true, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar select_inputkHostkAnykNCHWdef_kernel_registry(
    "select_input", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::SelectInputCompute>("select_input"));

int touch_select_inputkHostkAnykNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("select_input,kHost,kAny,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
