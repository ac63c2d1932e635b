// "read_from_array": element I of a tensor array deep-copied into Out.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/array_index.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

class ReadFromArrayCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void Run() override {
    auto& p = Param<operators::ReadFromArrayParam>();
    Check(p.X && p.Out);
    const int32_t i = ReadArrayIndex(p.I);
    Check(i >= 0 && static_cast<size_t>(i) < p.X->size());
    p.Out->CopyDataFrom((*p.X)[static_cast<size_t>(i)]);
  }
};

}  // namespace kernels::host

namespace {

const bool kReadFromArrayArgs = kernels::host::RegisterHostArgs(
    "read_from_array/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, 0, true},
     {"I", true, PrecisionType::kInt64, DataLayoutType::kAny, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0}});

}  // namespace

static KernelRegistrar read_from_arraykHostkAnykAnydef_kernel_registry(
    "read_from_array", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::ReadFromArrayCompute>("read_from_array"));

VISIONINFER_HOST_ANCHOR(read_from_array, "read_from_array,kHost,kAny,kAny,def")

}  // namespace varsok::lite
