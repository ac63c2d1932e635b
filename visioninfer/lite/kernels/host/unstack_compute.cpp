/*
 * Splits a tensor along one axis into outputs that each receive one position of that axis, copied
 * in contiguous blocks. One template does the work and is instantiated for float and 32-bit
 * integers. Both versions are registered for op "unstack" at the same float place, so only the
 * alias, "def" or "unstack_int32", tells them apart. The argument types are declared under the op
 * name and alias joined by a slash, so those texts have to agree with the registrars below.
 */
#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/host/stack_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Run's body is visible only in this source file, so another element type needs its own explicit
// instantiation below as well as a registration.
template <typename T, PrecisionType P>
void UnstackCompute<T, P>::Run() {
  auto& param = this->template Param<operators::UnstackParam>();
  const std::vector<TensorLite*> outputs = param.output;
  const std::vector<int64_t> dims = param.x->dims().data();
  const auto rank = static_cast<int64_t>(dims.size());
  // A negative axis counts from the end: -1 with rank 4 becomes 3. A rank of 0 fails the next
  // check, as no axis fits.
  const int64_t axis = param.axis < 0 ? param.axis + rank : param.axis;
  Check(axis >= 0 && axis < rank);
  for (int64_t d : dims) Check(d >= 0);
  int64_t post = 1;
  for (int64_t i = axis + 1; i < rank; ++i) post *= dims[i];
  const int64_t n = dims[axis];
  const int64_t count = param.x->numel();
  Check(param.x->memory_size() >= count * sizeof(T));
  // Output j takes axis position j: no more outputs than positions, each
  // holding pre x post elements.
  Check(static_cast<int64_t>(outputs.size()) <= n);
  // The zero test avoids a division by zero, and pre = 0 then makes the copy loops do nothing. For
  // X of shape {2, 3, 4} and axis 1, post is 4, n is 3, count is 24 and pre is 2.
  const int64_t pre = post * n == 0 ? 0 : count / (post * n);
  // All outputs are measured before the first one is written.
  for (const auto* out : outputs) Check(out->numel() >= pre * post);
  const T* src = param.x->template data<T>();
  for (int64_t j = 0; j < static_cast<int64_t>(outputs.size()); ++j) {
    T* dst = outputs[j]->template mutable_data<T>();
    for (int64_t l = 0; l < pre; ++l) {
      // In that example output 1 takes X's elements 4..7 into its 0..3, then elements 16..19 into
      // its 4..7.
      std::memcpy(dst + l * post, src + (l * n + j) * post, post * sizeof(T));
    }
  }
}

template class UnstackCompute<float, PrecisionType::kFloat>;
template class UnstackCompute<int32_t, PrecisionType::kInt32>;

}  // namespace kernels::host

namespace {

std::vector<kernels::host::ArgType> UnstackArgs(PrecisionType p) {
  return {{"X", true, p}, {"Y", false, p}};
}

// The place says kFloat for both, matching the registrars; the real element type of the integer
// version shows only in its X and Y types.
const bool kUnstackArgs =
    kernels::host::RegisterHostArgs("unstack/def", PrecisionType::kFloat, DataLayoutType::kAny,
                                    UnstackArgs(PrecisionType::kFloat)) &&
    kernels::host::RegisterHostArgs("unstack/unstack_int32", PrecisionType::kFloat,
                                    DataLayoutType::kAny, UnstackArgs(PrecisionType::kInt32));

}  // namespace

static KernelRegistrar unstackkHostkFloatkAnydef_kernel_registry(
    "unstack", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::UnstackCompute<float, PrecisionType::kFloat>>(
        "unstack"));
static KernelRegistrar unstackkHostkFloatkAnyunstack_int32_kernel_registry(
    "unstack", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::UnstackCompute<int32_t, PrecisionType::kInt32>>(
        "unstack", "unstack_int32"));

// External linkage lets another source file refer to this function, which keeps this object file
// and its registrars in a static link.
int touch_unstackkHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("unstack,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

int touch_unstackkHostkFloatkAnyunstack_int32() {
  OpKernelInfoCollector::Global().AddKernel2path("unstack,kHost,kFloat,kAny,unstack_int32",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
