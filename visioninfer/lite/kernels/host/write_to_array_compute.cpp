// "write_to_array": X deep-copied into element I of a tensor array, which
// grows with empty tensors to reach it.
#include <stdexcept>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/array_index.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

class WriteToArrayCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  // A negative index, or one whose growth cannot be allocated, leaves the
  // array as it was.
  void Run() override {
    auto& p = Param<operators::WriteToArrayParam>();
    Check(p.X && p.Out);
    const int32_t i = ReadArrayIndex(p.I);
    // No element lies before the array's start: a range error, as the
    // array's own element access gives it.
    if (i < 0) throw std::out_of_range("write_to_array");
    const auto at = static_cast<size_t>(i);
    if (p.Out->size() < at + 1) p.Out->resize(at + 1);
    (*p.Out)[at].CopyDataFrom(*p.X);
  }
};

}  // namespace kernels::host

namespace {

const bool kWriteToArrayArgs = kernels::host::RegisterHostArgs(
    "write_to_array/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
     {"I", true, PrecisionType::kInt64, DataLayoutType::kAny, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0, true}});

}  // namespace

static KernelRegistrar write_to_arraykHostkAnykAnydef_kernel_registry(
    "write_to_array", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::WriteToArrayCompute>("write_to_array"));

VISIONINFER_HOST_ANCHOR(write_to_array, "write_to_array,kHost,kAny,kAny,def")

}  // namespace varsok::lite
