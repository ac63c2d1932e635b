// "flatten_contiguous_range": the op has set Out's flattened shape; the
// kernel copies X's bytes beneath it, never sharing X's buffer.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

class FlattenContiguousRangeCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void Run() override {
    auto& p = Param<operators::FlattenContiguousRangeParam>();
    Check(p.X && p.Out);
    const DDimLite dims = p.Out->dims();
    const LoD lod = p.Out->lod();
    p.Out->CopyDataFrom(*p.X);
    p.Out->Resize(dims);
    p.Out->set_lod(lod);
  }
};

}  // namespace kernels::host

namespace {

const bool kFlattenArgs = kernels::host::RegisterHostArgs(
    "flatten_contiguous_range/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, -1},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, -1},
     {"XShape", false, PrecisionType::kAny, DataLayoutType::kAny, -1}});

}  // namespace

static KernelRegistrar flatten_contiguous_rangekHostkAnykAnydef_kernel_registry(
    "flatten_contiguous_range", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::FlattenContiguousRangeCompute>(
        "flatten_contiguous_range"));

VISIONINFER_HOST_ANCHOR(flatten_contiguous_range, "flatten_contiguous_range,kHost,kAny,kAny,def")

}  // namespace varsok::lite
