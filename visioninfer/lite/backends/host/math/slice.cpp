/*
 * Resolves the requested ranges into a box with an offset per axis, then copies it element by
 * element. Every check and the exit for an empty box come before the first write.
 */
#include "visioninfer/lite/backends/host/math/slice.h"

#include <algorithm>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite::host::math {

template <typename T>
void slice(const T* input, std::vector<int64_t> in_dims, const std::vector<int>& axes,
           const std::vector<int>& starts, const std::vector<int>& ends, T* out) {
  const int64_t rank = static_cast<int64_t>(in_dims.size());
  Check(rank >= 1);
  Check(starts.size() >= axes.size() && ends.size() >= axes.size());
  // Axes that are not listed keep their full extent and offset 0.
  std::vector<int64_t> out_dims = in_dims;
  std::vector<int64_t> offsets(rank, 0);
  for (size_t i = 0; i < axes.size(); ++i) {
    const int axis = axes[i];
    Check(axis >= 0 && axis < rank);
    const int64_t extent = static_cast<int32_t>(in_dims[axis]);
    if (extent <= 0) continue;
    int64_t start = starts[i];
    if (start < 0) start = std::max<int64_t>(start + extent, 0);
    int64_t end = ends[i];
    if (end < 0) end = std::max<int64_t>(end + extent, 0);
    // Only the end is clamped to the extent. On extent 3, start -2 and end 100 become 1 and 3,
    // leaving 2 elements; start 5 with end 3 leaves -2, which the loop below turns into an early
    // return.
    end = std::min(end, extent);
    out_dims[axis] = end - start;
    offsets[axis] = start;
  }
  // An empty or inverted axis leaves the box empty; two inverted axes would
  // otherwise multiply into a positive count that reads outside the input.
  int64_t count = 1;
  for (const int64_t extent : out_dims) {
    if (extent <= 0) return;
    count *= extent;
  }
  std::vector<int64_t> out_strides(rank, 1);
  std::vector<int64_t> in_strides(rank, 1);
  for (int64_t j = rank - 2; j >= 0; --j) {
    out_strides[j] = out_strides[j + 1] * out_dims[j + 1];
    in_strides[j] = in_strides[j + 1] * in_dims[j + 1];
  }
  for (int64_t k = 0; k < count; ++k) {
    int64_t rest = k;
    int64_t source = 0;
    for (int64_t j = 0; j < rank; ++j) {
      // Splits k into box coordinates, largest stride first. For input {2, 3} and box {2, 2} at
      // offsets {0, 1}, k = 3 is (1, 1), which reads element (1 + 0) * 3 + (1 + 1) * 1 = 5.
      const int64_t coordinate = rest / out_strides[j];
      rest %= out_strides[j];
      source += (coordinate + offsets[j]) * in_strides[j];
    }
    out[k] = input[source];
  }
}

template void slice<float>(const float*, std::vector<int64_t>, const std::vector<int>&,
                           const std::vector<int>&, const std::vector<int>&, float*);
template void slice<int32_t>(const int32_t*, std::vector<int64_t>, const std::vector<int>&,
                             const std::vector<int>&, const std::vector<int>&, int32_t*);

}  // namespace varsok::lite::host::math
