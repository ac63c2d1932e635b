#include "visioninfer/lite/kernels/host/stack_compute.h"

#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

template <typename T, PrecisionType P>
void StackCompute<T, P>::Run() {
  auto& param = this->template Param<operators::StackParam>();
  const std::vector<TensorLite*> inputs = param.x;
  Check(!inputs.empty());
  const std::vector<int64_t>& dims = inputs.front()->dims().data();
  const auto rank = static_cast<int64_t>(dims.size());
  const int64_t axis = param.axis < 0 ? param.axis + rank + 1 : param.axis;
  Check(axis >= 0 && axis <= rank);
  int64_t pre = 1;
  int64_t post = 1;
  for (int64_t i = 0; i < rank; ++i) {
    Check(dims[i] >= 0);
    (i < axis ? pre : post) *= dims[i];
  }
  const auto n = static_cast<int64_t>(inputs.size());
  // Only the first input's shape counts: every input must hold as much, and
  // Y all of it.
  for (const auto* input : inputs) {
    Check(input->numel() >= pre * post && input->memory_size() >= pre * post * sizeof(T));
  }
  Check(param.y->numel() >= pre * n * post);
  T* out = param.y->template mutable_data<T>();
  std::vector<const T*> sources;
  for (const auto* input : inputs) sources.push_back(input->template data<T>());
  for (int64_t i = 0; i < pre; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      std::memcpy(out + (i * n + j) * post, sources[j] + i * post, post * sizeof(T));
    }
  }
}

template class StackCompute<float, PrecisionType::kFloat>;
template class StackCompute<int32_t, PrecisionType::kInt32>;

}  // namespace kernels::host

namespace {

std::vector<kernels::host::ArgType> StackArgs(PrecisionType p) {
  return {{"X", true, p}, {"Y", false, p}};
}

const bool kStackArgs =
    kernels::host::RegisterHostArgs("stack/def", PrecisionType::kFloat, DataLayoutType::kAny,
                                    StackArgs(PrecisionType::kFloat)) &&
    kernels::host::RegisterHostArgs("stack/def", PrecisionType::kInt32, DataLayoutType::kAny,
                                    StackArgs(PrecisionType::kInt32));

}  // namespace

static KernelRegistrar stackkHostkFloatkAnydef_kernel_registry(
    "stack", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::StackCompute<float, PrecisionType::kFloat>>(
        "stack"));
static KernelRegistrar stackkHostkInt32kAnydef_kernel_registry(
    "stack", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::StackCompute<int32_t, PrecisionType::kInt32>>(
        "stack"));

int touch_stackkHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("stack,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

int touch_stackkHostkInt32kAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("stack,kHost,kInt32,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
