// "strided_slice": a window per listed axis, with steps that may run
// backwards and axes that may be dropped from the result.
#include "visioninfer/lite/kernels/host/strided_slice_compute.h"

#include <algorithm>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/kernels/int32_elements.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {
namespace {

std::vector<int32_t> Bounds(const std::vector<const TensorLite*>& list, const TensorLite* tensor,
                            const std::vector<int32_t>& attribute) {
  if (!list.empty()) return get_new_data_from_tensorlist(list);
  if (tensor != nullptr) return Int32Elements(*tensor);
  return attribute;
}

bool Listed(const std::vector<int32_t>& list, int64_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

std::vector<int64_t> Steps(const std::vector<int64_t>& dims) {
  std::vector<int64_t> steps(dims.size(), 1);
  for (size_t k = dims.size() - 1; k-- > 0;) steps[k] = steps[k + 1] * dims[k + 1];
  return steps;
}

}  // namespace

std::vector<int32_t> get_new_data_from_tensorlist(const std::vector<const TensorLite*>& list) {
  std::vector<int32_t> values;
  for (const TensorLite* t : list) {
    Check(t != nullptr && t->dims().data() == std::vector<int64_t>{1});
    values.push_back(Int32Elements(*t).front());
  }
  return values;
}

std::vector<int64_t> StridedSliceOutDims(const std::vector<int32_t>& starts,
                                         const std::vector<int32_t>& ends,
                                         const std::vector<int32_t>& strides,
                                         const std::vector<int32_t>& axes,
                                         const std::vector<int32_t>& infer_flags,
                                         const std::vector<int64_t>& in_dims,
                                         const std::vector<int32_t>& decrease_axis, size_t count) {
  std::vector<int64_t> out = in_dims;
  const auto rank = static_cast<int64_t>(in_dims.size());
  for (size_t i = 0; i < count; ++i) {
    const int64_t a = axes[i], st = strides[i];
    int64_t s = starts[i], e = ends[i];
    const int32_t f = infer_flags[i];
    Check(a >= 0 && a < rank);
    if (s == -1 && e == 0 && f == -1) {
      out[a] = Listed(decrease_axis, a) ? 1 : -1;
      continue;
    }
    if (f == -1) {
      out[a] = -1;
      continue;
    }
    Check(st != 0);
    const int64_t m = in_dims[a];
    if (m < 0) continue;
    if (e < 0 && !(e == -1 && st < 0)) e += m;
    if (s < 0) s += m;
    if (st < 0) {
      Check(s > e);
      ++s;
      ++e;
    } else {
      Check(s < e);
    }
    // A window wholly outside the axis is empty, not its mirror image.
    const int64_t t =
        std::max<int64_t>(0, std::min(std::max(s, e), m) - std::max(std::min(s, e), int64_t{0}));
    const int64_t step = st < 0 ? -st : st;
    out[a] = (t + step - 1) / step;
  }
  return out;
}

template <typename T>
void stride_slice(const T* input, T* out, const std::vector<int64_t>& in_dims,
                  const std::vector<int64_t>& out_dims, const std::vector<int64_t>& starts,
                  const std::vector<int64_t>&, const std::vector<int64_t>& strides) {
  const std::vector<int64_t> out_step = Steps(out_dims), in_step = Steps(in_dims);
  int64_t total = 1;
  for (int64_t d : out_dims) total *= d;
  if (total <= 0) return;
  // Trailing axes read with step 1, each past the first of them whole, are
  // contiguous in the input: they move as one run per gathered position.
  const auto rank = static_cast<int64_t>(out_dims.size());
  int64_t run = 1, inner = rank;
  while (inner > 0 && strides[inner - 1] == 1) {
    --inner;
    run *= out_dims[inner];
    if (out_dims[inner] != in_dims[inner]) break;
  }
  for (int64_t o = 0; o < total; o += run) {
    int64_t rem = o, src = 0;
    for (int64_t k = 0; k < rank; ++k) {
      const int64_t c = rem / out_step[k];
      rem %= out_step[k];
      src += (starts[k] + c * strides[k]) * in_step[k];
    }
    std::copy_n(input + src, run, out + o);
  }
}

template <typename T>
void reverse(const T* input, T* out, const std::vector<int64_t>& dims,
             const std::vector<bool>& flags) {
  // Axes after the innermost mirrored one move as whole runs.
  size_t inner = 0;
  for (size_t k = 0; k < dims.size(); ++k) {
    if (flags[k]) inner = k + 1;
  }
  int64_t run = 1, total = 1;
  for (size_t k = inner; k < dims.size(); ++k) run *= dims[k];
  for (int64_t d : dims) total *= d;
  if (total <= 0) return;
  const std::vector<int64_t> steps = Steps(dims);
  for (int64_t p = 0; p < total; p += run) {
    int64_t rem = p, q = 0;
    for (size_t k = 0; k < inner; ++k) {
      const int64_t c = rem / steps[k];
      rem %= steps[k];
      q += (flags[k] ? dims[k] - 1 - c : c) * steps[k];
    }
    std::copy_n(input + q + rem, run, out + p);
  }
}

template <typename T, PrecisionType P>
class StridedSliceCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  // Every extent comes from the window actually read, clipped to its axis,
  // so bounds from tensors and infer flags of −1 still give a complete Out
  // and the gather never leaves the input. Dropped axes keep the other
  // extents, zeros included. Lists of unequal length, axes
  // outside the input and zero steps are refused before Out changes.
  void Run() override {
    auto& p = this->template Param<operators::StridedSliceParam>();
    Check(p.Input && p.Out);
    const std::vector<int64_t> in_dims = p.Input->dims().data();
    const auto rank = static_cast<int64_t>(in_dims.size());
    Check(rank >= 1);
    std::vector<int32_t> starts = Bounds(p.StartsTensorList, p.StartsTensor, p.starts);
    std::vector<int32_t> ends = Bounds(p.EndsTensorList, p.EndsTensor, p.ends);
    std::vector<int32_t> strides = Bounds(p.StridesTensorList, p.StridesTensor, p.strides);
    const std::vector<int32_t>& axes = p.axes;
    std::vector<int32_t> flags = p.infer_flags;
    const size_t n = axes.size();
    Check(starts.size() == n && ends.size() == n && strides.size() == n);
    flags.resize(std::max(flags.size(), n), 1);
    for (size_t i = 0; i < n; ++i) Check(axes[i] >= 0 && axes[i] < rank && strides[i] != 0);
    for (int32_t d : p.decrease_axis) Check(d >= 0 && d < rank);
    const int64_t count = p.Input->numel();
    Check(count >= 0);
    Check(count == 0 || p.Input->memory_size() >= static_cast<size_t>(count) * sizeof(T));
    if (!p.tensor_input) {
      StridedSliceOutDims(starts, ends, strides, axes, flags, in_dims, p.decrease_axis, n);
    }

    std::vector<int64_t> out_dims = in_dims, first(rank, 0), step(rank, 1), last = in_dims;
    std::vector<bool> mirrored(static_cast<size_t>(rank), false);
    bool any_mirrored = false;
    for (size_t i = 0; i < n; ++i) {
      const int64_t a = axes[i], m = in_dims[a];
      int64_t s = starts[i], e = ends[i], st = strides[i];
      const bool decrease = !p.decrease_axis.empty() && s == -1 && e == 0 && flags[i] == -1 &&
                            Listed(p.decrease_axis, a);
      if (s < 0) s += m;
      if (e < 0 && !(e == -1 && st < 0)) e += m;
      if (decrease) e = st >= 0 ? s + 1 : s - 1;
      const bool back = st < 0;
      if (back) {
        st = -st;
        if (s > e) {
          ++s;
          ++e;
        }
        std::swap(s, e);
      }
      s = std::max<int64_t>(s, 0);
      e = std::min(e, m);
      out_dims[a] = e > s ? (e - s + st - 1) / st : 0;
      first[a] = s;
      step[a] = st;
      last[a] = e;
      mirrored[a] = back;
      any_mirrored = any_mirrored || back;
    }
    std::vector<int64_t> reduced;
    if (!p.decrease_axis.empty()) {
      for (int32_t d : p.decrease_axis) Check(out_dims[d] == 1);
      for (int64_t k = 0; k < rank; ++k) {
        // A zero extent stays: dropping it would give a shape of more
        // elements than the (empty) buffer holds.
        if (!Listed(p.decrease_axis, k)) reduced.push_back(out_dims[k]);
      }
      if (reduced.empty()) reduced.push_back(1);
    }
    p.Out->Resize(out_dims);
    T* out = p.Out->template mutable_data<T>();
    const T* in = count > 0 ? p.Input->template data<T>() : nullptr;
    if (p.Out->numel() > 0) {
      if (any_mirrored) {
        std::vector<T> gathered(static_cast<size_t>(p.Out->numel()));
        stride_slice(in, gathered.data(), in_dims, out_dims, first, last, step);
        reverse(gathered.data(), out, out_dims, mirrored);
      } else {
        stride_slice(in, out, in_dims, out_dims, first, last, step);
      }
    }
    if (!reduced.empty()) p.Out->Resize(reduced);
  }
};

template void stride_slice<float>(const float*, float*, const std::vector<int64_t>&,
                                  const std::vector<int64_t>&, const std::vector<int64_t>&,
                                  const std::vector<int64_t>&, const std::vector<int64_t>&);
template void reverse<float>(const float*, float*, const std::vector<int64_t>&,
                             const std::vector<bool>&);

}  // namespace kernels::host

namespace {

bool StridedSliceArgs(PrecisionType p) {
  const auto i = PrecisionType::kInt32;
  const auto l = DataLayoutType::kNCHW;
  return kernels::host::RegisterHostArgs("strided_slice/def", p, l,
                                         {{"Input", true, p, l, 0},
                                          {"StartsTensor", true, i, l, 0},
                                          {"EndsTensor", true, i, l, 0},
                                          {"StartsTensorList", true, i, l, 0, true},
                                          {"EndsTensorList", true, i, l, 0, true},
                                          {"Out", false, p, l, 0}});
}

const bool kStridedSliceArgs = StridedSliceArgs(PrecisionType::kFloat) &&
                               StridedSliceArgs(PrecisionType::kInt32) &&
                               StridedSliceArgs(PrecisionType::kInt64);

using SliceFloat = kernels::host::StridedSliceCompute<float, PrecisionType::kFloat>;
using SliceInt32 = kernels::host::StridedSliceCompute<int32_t, PrecisionType::kInt32>;
using SliceInt64 = kernels::host::StridedSliceCompute<int64_t, PrecisionType::kInt64>;

}  // namespace

// The kernels report kAny as their layout but are keyed at kNCHW.
static KernelRegistrar strided_slicekHostkFloatkNCHWdef_kernel_registry(
    "strided_slice", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<SliceFloat>("strided_slice"));
static KernelRegistrar strided_slicekHostkInt32kNCHWdef_kernel_registry(
    "strided_slice", TargetType::kHost, PrecisionType::kInt32, DataLayoutType::kNCHW,
    kernels::host::HostCreator<SliceInt32>("strided_slice"));
static KernelRegistrar strided_slicekHostkInt64kNCHWdef_kernel_registry(
    "strided_slice", TargetType::kHost, PrecisionType::kInt64, DataLayoutType::kNCHW,
    kernels::host::HostCreator<SliceInt64>("strided_slice"));

int touch_strided_slicekHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("strided_slice,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}
int touch_strided_slicekHostkInt32kNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("strided_slice,kHost,kInt32,kNCHW,def", __FILE__);
  return 0;
}
int touch_strided_slicekHostkInt64kNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("strided_slice,kHost,kInt64,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
