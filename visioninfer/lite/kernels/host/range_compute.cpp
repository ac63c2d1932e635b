#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/fill_compute.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

template <typename T, PrecisionType P>
void RangeCompute<T, P>::Run() {
  auto& param = this->template Param<operators::RangeParam>();
  // Start and Step come from the model; each must hold one T.
  Check(param.start->memory_size() >= sizeof(T) && param.step->memory_size() >= sizeof(T));
  T value;
  T step;
  std::memcpy(&value, param.start->raw_data(), sizeof value);
  std::memcpy(&step, param.step->raw_data(), sizeof step);
  T* out = param.output->template mutable_data<T>();
  const int64_t n = param.output->numel();
  for (int64_t i = 0; i < n; ++i) {
    out[i] = value;
    value += step;
  }
}

template class RangeCompute<float, PrecisionType::kFloat>;
template class RangeCompute<int32_t, PrecisionType::kInt32>;

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

std::vector<ArgType> RangeArgs(PrecisionType p) {
  return {{"Start", true, p, DataLayoutType::kAny, 0},
          {"End", true, p, DataLayoutType::kAny, 0},
          {"Step", true, p, DataLayoutType::kAny, 0},
          {"Out", false, p, DataLayoutType::kAny, 0}};
}

const bool kRangeArgs =
    kernels::host::RegisterHostArgs("range/def", PrecisionType::kFloat, DataLayoutType::kAny,
                                    RangeArgs(PrecisionType::kFloat)) &&
    kernels::host::RegisterHostArgs("range/def", PrecisionType::kInt32, DataLayoutType::kAny,
                                    RangeArgs(PrecisionType::kInt32));

}  // namespace

static KernelRegistrar rangekHostkFloatkAnydef_kernel_registry(
    "range", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::RangeCompute<float, PrecisionType::kFloat>>("range"));
static KernelRegistrar rangekHostkInt32kAnydef_kernel_registry(
    "range", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::RangeCompute<int32_t, PrecisionType::kInt32>>(
        "range"));

int touch_rangekHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("range,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

int touch_rangekHostkInt32kAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("range,kHost,kInt32,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
