/*
 * Joins tensors by copying contiguous runs. Both routines split the shape at the axis into outer
 * blocks and inner elements, then take the matching run of each input in turn. All inputs are
 * checked before the output's storage is requested.
 */
#include "visioninfer/lite/backends/host/math/stack_concat.h"

#include <algorithm>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::host::math {
namespace {

int64_t Product(const std::vector<int64_t>& dims, size_t begin, size_t end) {
  // An empty range gives 1, so an axis at either end needs no special case: {2, 3} split at 2
  // gives 6 blocks of 1 element.
  int64_t p = 1;
  for (size_t i = begin; i < end; ++i) p *= dims[i];
  return p;
}

template <typename T>
const T* Readable(const TensorLite& t) {
  const int64_t n = t.numel();
  Check(n >= 0);
  // An empty tensor passes without a type or storage check, so the null result must not be read.
  if (n == 0) return nullptr;
  Check(t.precision() == PrecisionOf<T>() && t.memory_size() >= static_cast<size_t>(n) * sizeof(T));
  return t.data<T>();
}

}  // namespace

template <typename T>
void stack_func(const std::vector<const TensorLite*>& inputs, int axis, TensorLite* out) {
  Check(!inputs.empty() && inputs.front() != nullptr && out != nullptr);
  const std::vector<int64_t> dims = inputs.front()->dims().data();
  const auto rank = static_cast<int64_t>(dims.size());
  // The new axis may also go after the last one: with rank 2, -1 becomes 2.
  const int64_t p = axis < 0 ? axis + rank + 1 : axis;
  Check(p >= 0 && p <= rank);
  std::vector<const T*> data;
  for (const TensorLite* in : inputs) {
    Check(in != nullptr && in->dims().data() == dims);
    data.push_back(Readable<T>(*in));
  }
  const int64_t pre = Product(dims, 0, static_cast<size_t>(p));
  const int64_t post = Product(dims, static_cast<size_t>(p), dims.size());
  const auto n = static_cast<int64_t>(inputs.size());
  // Only the element count is compared, not the arrangement of the output's axes.
  Check(out->numel() == pre * post * n);
  T* o = out->mutable_data<T>();
  if (pre < 1 || post < 1) return;
  for (int64_t i = 0; i < pre; ++i) {
    // The output pointer just moves forward. Two {2, 3} inputs stacked on axis 1 are written as
    // row 0 of each, then row 1 of each.
    for (int64_t j = 0; j < n; ++j) o = std::copy_n(data[j] + i * post, post, o);
  }
}

template <typename T>
void concat_func(const std::vector<const TensorLite*>& inputs, int axis, TensorLite* out) {
  Check(!inputs.empty() && inputs.front() != nullptr && out != nullptr);
  const std::vector<int64_t> dims = inputs.front()->dims().data();
  Check(axis >= 0 && axis < static_cast<int>(dims.size()));
  const auto a = static_cast<size_t>(axis);
  int64_t total = 0;
  for (const TensorLite* in : inputs) {
    Check(in != nullptr && in->dims().size() == dims.size());
    for (size_t d = 0; d < dims.size(); ++d) Check(d == a || in->dims()[d] == dims[d]);
    // Called for its checks alone, so that a bad input fails before the output is touched.
    Readable<T>(*in);
    total += in->dims()[a];
  }
  std::vector<int64_t> joined = dims;
  joined[a] = total;
  Check(out->dims().data() == joined);
  const int64_t pre = Product(dims, 0, a);
  const int64_t post = Product(dims, a + 1, dims.size());
  T* o = out->mutable_data<T>();
  if (pre < 1 || post < 1) return;
  int64_t offset = 0;
  for (const TensorLite* in : inputs) {
    const int64_t len = in->dims()[a];
    const T* src = len > 0 ? in->data<T>() : nullptr;
    for (int64_t k = 0; k < pre && len > 0; ++k) {
      // With lengths 2 and 3 along the axis and post 4, block 1 of the second input copies 12
      // elements from 12 to (1 * 5 + 2) * 4 = 28.
      std::copy_n(src + k * len * post, len * post, o + (k * total + offset) * post);
    }
    offset += len;
  }
}

template void stack_func<float>(const std::vector<const TensorLite*>&, int, TensorLite*);
template void concat_func<float>(const std::vector<const TensorLite*>&, int, TensorLite*);

}  // namespace varsok::lite::host::math
