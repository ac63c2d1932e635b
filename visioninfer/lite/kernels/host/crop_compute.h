#pragma once
// What crop and crop_tensor share: offsets read from a tensor, and the copy
// of the box that starts at the offsets and has Out's extents.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/backends/host/math/slice.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/kernels/int32_elements.h"

namespace varsok::lite::kernels::host {

// The box must lie inside X: no more offsets than X's rank, each offset from
// 0 with offset + extent within X, Out of X's rank and equal to X past the
// offsets. Anything else is refused before Out is written.
template <typename T>
void CropBox(const TensorLite& x, const std::vector<int32_t>& offsets, TensorLite* out) {
  const std::vector<int64_t> in = x.dims().data();
  const std::vector<int64_t> extents = out->dims().data();
  Check(extents.size() == in.size() && offsets.size() <= in.size());
  for (size_t k = 0; k < in.size(); ++k) {
    Check(extents[k] >= 0);
    if (k < offsets.size()) {
      Check(offsets[k] >= 0 && offsets[k] + extents[k] <= in[k]);
      Check(offsets[k] + extents[k] <= INT32_MAX);
    } else {
      Check(extents[k] == in[k]);
    }
  }
  const int64_t count = x.numel();
  Check(count == 0 || x.memory_size() >= static_cast<size_t>(count) * sizeof(T));
  std::vector<int> axes, starts, ends;
  for (size_t k = 0; k < offsets.size(); ++k) {
    axes.push_back(static_cast<int>(k));
    starts.push_back(offsets[k]);
    ends.push_back(static_cast<int>(offsets[k] + extents[k]));
  }
  T* o = out->mutable_data<T>();
  if (out->numel() == 0) return;
  lite::host::math::slice<T>(x.data<T>(), in, axes, starts, ends, o);
}

}  // namespace varsok::lite::kernels::host
