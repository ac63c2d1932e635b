/*
 * Repeats a tensor along its axes for "expand" and "expand_as". Both Run methods differ only in
 * where the repeat counts come from; each then allocates Out and passes its memory to Tile, which
 * works on raw bytes and so serves any element width. The rest instantiates the kernels and
 * registers them during static initialisation.
 */
#include "visioninfer/lite/kernels/host/expand_compute.h"

#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/expand_op.h"

namespace varsok::lite {
namespace kernels::host {

// X's memory must not overlap dst, because the last axis is copied with memcpy. Take X = [[1, 2],
// [3, 4]] and times {2, 3}: the first stage writes 1 2 1 2 1 2 3 4 3 4 3 4, and the second copies
// those 12 elements once more behind themselves, giving 24.
void Tile(const TensorLite& x, const std::vector<int32_t>& times, const TensorLite& out,
          char* dst, size_t width) {
  const std::vector<int64_t>& dims = x.dims().data();
  const std::vector<int64_t> expanded = operators::ExpandedDims(dims, times);
  int64_t count = 1;
  for (int64_t d : expanded) count *= d;
  // Out's shape and the counts in use must agree, or copies would run past it.
  Check(out.numel() == count);
  // The source is read through a raw pointer, so its bytes must cover its shape.
  Check(x.memory_size() >= static_cast<size_t>(x.numel()) * width);
  // With a count of 0 on one axis the earlier axes' copies would still be
  // written into an output that holds nothing.
  if (dims.empty() || count == 0) return;
  const auto* src = static_cast<const char*>(x.raw_data());
  const size_t rank = dims.size();
  int64_t inner = dims[rank - 1];
  int64_t outer = 1;
  for (size_t i = 0; i + 1 < rank; ++i) outer *= dims[i];
  const int64_t last = times[rank - 1];
  for (int64_t i = 0; i < outer; ++i) {
    for (int64_t j = 0; j < last; ++j) {
      std::memcpy(dst + (i * last + j) * inner * width, src + i * inner * width, inner * width);
    }
  }
  // From here inner is the length of a finished block, and dst holds such blocks packed from its
  // start. Each turn of the loop below restores that for one more axis.
  inner *= last;
  // The test decrements first, so the axes run from rank - 2 down to 0 and the unsigned index
  // never goes below zero inside the body. Rank 1 skips the loop.
  for (size_t d = rank - 1; d-- > 0;) {
    outer = 1;
    for (size_t i = 0; i < d; ++i) outer *= dims[i];
    inner *= dims[d];
    const int64_t t = times[d];
    // From the back, so that no block is overwritten before its copies are made.
    for (int64_t j = outer - 1; j >= 0; --j) {
      for (int64_t k = t - 1; k >= 0; --k) {
        char* to = dst + (j * t + k) * inner * width;
        const char* from = dst + j * inner * width;
        // Source and target coincide for block 0's first copy, or when t is 1; the data is then
        // already in place.
        if (to != from) std::memmove(to, from, inner * width);
      }
    }
    inner *= t;
  }
}

template <typename T, PrecisionType P>
void ExpandCompute<T, P>::Run() {
  auto& param = this->template Param<operators::ExpandParam>();
  const std::vector<int32_t> times = operators::ExpandTimes(param);
  // Out's memory is requested before Tile, which neither allocates nor resizes.
  char* dst = reinterpret_cast<char*>(param.output->template mutable_data<T>());
  Tile(*param.x, times, *param.output, dst, sizeof(T));
}

template <typename T, PrecisionType P>
void ExpandAsCompute<T, P>::Run() {
  auto& param = this->template Param<operators::ExpandAsParam>();
  const std::vector<int32_t> times =
      operators::ExpandAsTimes(param.x->dims().data(), param.target->dims().data());
  char* dst = reinterpret_cast<char*>(param.output->template mutable_data<T>());
  Tile(*param.x, times, *param.output, dst, sizeof(T));
}

// These are the element types whose kernels are registered below; a further type needs its own
// line here.
template class ExpandCompute<float, PrecisionType::kFloat>;
template class ExpandCompute<int32_t, PrecisionType::kInt32>;
template class ExpandAsCompute<float, PrecisionType::kFloat>;

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

std::vector<ArgType> ExpandArgs(PrecisionType p) {
  return {{"X", true, p, DataLayoutType::kAny, 0},
          {"ExpandTimes", true, PrecisionType::kInt32, DataLayoutType::kAny, 0},
          {"expand_times_tensor", true, PrecisionType::kInt32, DataLayoutType::kAny, 0, true},
          {"Out", false, p, DataLayoutType::kAny, 0}};
}

// Both precisions share the key "expand/def". The second registration runs only if the first
// returns true.
const bool kExpandArgs =
    kernels::host::RegisterHostArgs("expand/def", PrecisionType::kFloat, DataLayoutType::kAny,
                                    ExpandArgs(PrecisionType::kFloat)) &&
    kernels::host::RegisterHostArgs("expand/def", PrecisionType::kInt32, DataLayoutType::kAny,
                                    ExpandArgs(PrecisionType::kInt32));

}  // namespace

static KernelRegistrar expandkHostkFloatkAnydef_kernel_registry(
    "expand", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::ExpandCompute<float, PrecisionType::kFloat>>(
        "expand"));
static KernelRegistrar expandkHostkInt32kAnydef_kernel_registry(
    "expand", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::ExpandCompute<int32_t, PrecisionType::kInt32>>(
        "expand"));

int touch_expandkHostkFloatkAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("expand,kHost,kFloat,kAny,def", __FILE__);
  return 0;
}

int touch_expandkHostkInt32kAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("expand,kHost,kInt32,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
