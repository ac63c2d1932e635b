// "slice" on x86: a rectangular block of a float tensor of rank 1 to 6.
// Bounds come from the attributes (the op's inference has sized Out) or,
// at run time, from int32 tensors, and then the shape is worked out here.
// Every window is checked against the input before Out is allocated, so a
// bad bound fails without reading past the input.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "visioninfer/lite/kernels/int32_elements.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// The end that, clamped to the axis, selects up to its last element.
constexpr int32_t kToTheEnd = 10000000;

bool Contains(const std::vector<int32_t>& list, int32_t v) {
  for (int32_t x : list) {
    if (x == v) return true;
  }
  return false;
}

}  // namespace

// One bound per tensor, each of shape [1].
std::vector<int32_t> get_new_data_from_tensorlist(const std::vector<const TensorLite*>& list) {
  std::vector<int32_t> values;
  for (const TensorLite* t : list) {
    Check(t != nullptr && t->dims().Vectorize() == std::vector<int64_t>{1});
    values.push_back(Int32Elements(*t)[0]);
  }
  return values;
}

template <size_t D>
void slice_compute(const TensorLite* in, TensorLite* out, std::vector<int32_t> axes,
                   std::vector<int32_t> starts, std::vector<int32_t> ends,
                   std::vector<int32_t> decrease_axis, const TensorLite* starts_tensor,
                   const TensorLite* ends_tensor,
                   std::vector<const TensorLite*> starts_tensor_list,
                   std::vector<const TensorLite*> ends_tensor_list,
                   std::vector<int32_t> infer_flags) {
  const std::vector<int64_t> in_dims = in->dims().Vectorize();
  Check(in_dims.size() == D);
  // Bound arithmetic is 32-bit; a longer axis would be cut wrongly.
  for (int64_t d : in_dims) Check(d >= 0 && d <= std::numeric_limits<int32_t>::max());
  for (int32_t a : axes) Check(a >= 0 && static_cast<size_t>(a) < D);
  std::vector<int64_t> out_dims = out->dims().Vectorize();
  const bool run_time = starts_tensor != nullptr || ends_tensor != nullptr ||
                        !starts_tensor_list.empty() || !ends_tensor_list.empty();
  if (run_time) {
    if (starts_tensor != nullptr) {
      starts = Int32Elements(*starts_tensor);
    } else if (!starts_tensor_list.empty()) {
      starts = get_new_data_from_tensorlist(starts_tensor_list);
    }
    Check(starts.size() == axes.size());
    if (ends_tensor != nullptr) {
      ends = Int32Elements(*ends_tensor);
    } else if (!ends_tensor_list.empty()) {
      ends = get_new_data_from_tensorlist(ends_tensor_list);
    }
    Check(ends.size() == axes.size());
    out_dims = in_dims;
    for (size_t i = 0; i < axes.size(); ++i) {
      const int32_t a = axes[i];
      const auto dim = static_cast<int32_t>(out_dims[a]);
      if (dim <= 0) continue;
      // start −1, end 0 on a decreased axis of unknown length: its last element.
      if (starts[i] == -1 && ends[i] == 0 && i < infer_flags.size() && infer_flags[i] == -1 &&
          Contains(decrease_axis, a)) {
        ends[i] = kToTheEnd;
      }
      int64_t start = starts[i] < 0 ? int64_t{starts[i]} + dim : starts[i];
      int64_t end = ends[i] < 0 ? int64_t{ends[i]} + dim : ends[i];
      start = std::max<int64_t>(start, 0);
      end = std::min<int64_t>(std::max<int64_t>(end, 0), dim);
      Check(end - start > 0);
      out_dims[a] = end - start;
    }
    // Only the decreased axes go; an axis of length 0 stays, so the copy
    // shape can still be rebuilt.
    std::vector<bool> dropped(D, false);
    for (int32_t d : decrease_axis) {
      Check(d >= 0 && static_cast<size_t>(d) < D && out_dims[d] == 1 && !dropped[d]);
      dropped[d] = true;
    }
    if (!decrease_axis.empty()) {
      std::vector<int64_t> kept;
      for (size_t k = 0; k < D; ++k) {
        if (!dropped[k]) kept.push_back(out_dims[k]);
      }
      if (kept.empty()) kept.push_back(1);
      out_dims = kept;
    }
  }
  // The copy shape: the final shape with each decreased axis back as 1.
  std::vector<int64_t> copy_dims = out_dims;
  if (!decrease_axis.empty()) {
    if (decrease_axis.size() == D) {
      copy_dims.assign(D, 1);
    } else {
      Check(out_dims.size() + decrease_axis.size() == D);
      copy_dims.assign(D, -1);
      for (int32_t d : decrease_axis) {
        Check(d >= 0 && static_cast<size_t>(d) < D && copy_dims[d] == -1);
        copy_dims[d] = 1;
      }
      size_t next = 0;
      for (auto& c : copy_dims) {
        if (c == -1) c = out_dims[next++];
      }
    }
  }
  Check(copy_dims.size() == D);
  Check(starts.size() >= axes.size());
  std::array<int64_t, D> offsets{}, extents{};
  for (size_t k = 0; k < D; ++k) extents[k] = copy_dims[k];
  for (size_t i = 0; i < axes.size(); ++i) {
    const int64_t s = starts[i] < 0 ? starts[i] + in_dims[axes[i]] : starts[i];
    offsets[axes[i]] = std::max<int64_t>(s, 0);
  }
  // Every window must lie within the input: attribute bounds come from the
  // model, not from this kernel's arithmetic.
  bool empty = false;
  for (size_t k = 0; k < D; ++k) {
    Check(extents[k] >= 0);
    if (extents[k] == 0) empty = true;
  }
  if (!empty) {
    for (size_t k = 0; k < D; ++k) Check(offsets[k] + extents[k] <= in_dims[k]);
  }
  const float* src = ::varsok::lite::x86::math::ElementsHolding<float>(*in);
  out->Resize(copy_dims);
  float* dst = out->mutable_data<float>();
  if (!empty) {
    // Row-major strides of the input; the last axis is copied in runs.
    std::array<int64_t, D> stride{};
    stride[D - 1] = 1;
    for (size_t k = D - 1; k > 0; --k) stride[k - 1] = stride[k] * in_dims[k];
    std::array<int64_t, D> idx{};
    const auto run = static_cast<size_t>(extents[D - 1]) * sizeof(float);
    for (bool more = true; more;) {
      int64_t from = offsets[D - 1];
      for (size_t k = 0; k + 1 < D; ++k) from += (offsets[k] + idx[k]) * stride[k];
      std::memcpy(dst, src + from, run);
      dst += extents[D - 1];
      more = false;
      for (size_t k = D - 1; k > 0; --k) {
        if (++idx[k - 1] < extents[k - 1]) {
          more = true;
          break;
        }
        idx[k - 1] = 0;
      }
    }
  }
  out->Resize(out_dims);
}

template <typename T>
void slice_compute_(const TensorLite* in, TensorLite* out, std::vector<int32_t> axes,
                    std::vector<int32_t> starts, std::vector<int32_t> ends,
                    std::vector<int32_t> decrease_axis, const TensorLite* starts_tensor,
                    const TensorLite* ends_tensor,
                    std::vector<const TensorLite*> starts_tensor_list,
                    std::vector<const TensorLite*> ends_tensor_list,
                    std::vector<int32_t> infer_flags) {
  Check(in != nullptr && out != nullptr);
#define VISIONINFER_SLICE_RANK(d)                                                             \
  case d:                                                                                     \
    slice_compute<d>(in, out, axes, starts, ends, decrease_axis, starts_tensor, ends_tensor, \
                     starts_tensor_list, ends_tensor_list, infer_flags);                      \
    return;
  switch (in->dims().size()) {
    VISIONINFER_SLICE_RANK(1)
    VISIONINFER_SLICE_RANK(2)
    VISIONINFER_SLICE_RANK(3)
    VISIONINFER_SLICE_RANK(4)
    VISIONINFER_SLICE_RANK(5)
    VISIONINFER_SLICE_RANK(6)
    default:
      // A scalar has nothing to slice, and no worker takes more than six
      // axes: leaving Out as inferred would pass stale data on.
      Check(false);
  }
#undef VISIONINFER_SLICE_RANK
}

template <typename T>
class SliceCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::SliceParam>();
    slice_compute_<T>(p.Input, p.Out, p.axes, p.starts, p.ends, p.decrease_axis, p.StartsTensor,
                      p.EndsTensor, p.StartsTensorList, p.EndsTensorList, p.infer_flags);
  }
};

}  // namespace kernels::x86

namespace {

const bool kSliceArgs = kernels::x86::RegisterX86Args(
    "slice/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Input", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"StartsTensor", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"EndsTensor", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"StartsTensorList", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"EndsTensorList", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar slicekX86kFloatkNCHWdef_kernel_registry(
    "slice", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SliceCompute<float>>("slice"));

VISIONINFER_X86_ANCHOR(slicekX86kFloatkNCHWdef, "slice,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
