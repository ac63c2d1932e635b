#pragma once
// Tensors that give shapes or axes come from the model: read as what they
// claim to be, or not at all.

#include <cstdint>
#include <cstring>
#include <vector>

#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/op_desc.h"

namespace varsok::lite::operators {

// The description lists the input with at least one variable.
inline bool InputPresent(const general::OpDesc& desc, const std::string& param) {
  return desc.HasInput(param) && !desc.Input(param).empty();
}

// Every element of a tensor of T's precision; fails for another precision or
// a tensor holding fewer bytes than its shape.
template <typename T>
std::vector<T> TensorValues(const TensorLite& tensor) {
  const int64_t count = tensor.numel();
  Check(tensor.precision() == PrecisionOf<T>() && count >= 0 &&
        tensor.memory_size() >= static_cast<size_t>(count) * sizeof(T));
  std::vector<T> values(static_cast<size_t>(count));
  if (count) std::memcpy(values.data(), tensor.raw_data(), values.size() * sizeof(T));
  return values;
}

inline std::vector<int32_t> Int32Values(const TensorLite& tensor) {
  return TensorValues<int32_t>(tensor);
}

inline std::vector<float> Float32Values(const TensorLite& tensor) {
  return TensorValues<float>(tensor);
}

// The first element of each tensor; each must hold one.
inline std::vector<int32_t> FirstInt32Values(const std::vector<const TensorLite*>& tensors) {
  std::vector<int32_t> values;
  for (const auto* t : tensors) {
    const auto all = Int32Values(*t);
    Check(!all.empty());
    values.push_back(all.front());
  }
  return values;
}

// The axis from the first element of `axis_tensor` when bound, else `axis`;
// a negative one counts from `rank`. Fails outside [0, rank).
inline int64_t ResolveAxis(const TensorLite* axis_tensor, int32_t axis, int64_t rank) {
  int64_t a = axis;
  if (axis_tensor != nullptr) {
    const auto values = Int32Values(*axis_tensor);
    Check(!values.empty());
    a = values.front();
  }
  if (a < 0) a += rank;
  Check(a >= 0 && a < rank);
  return a;
}

// X's dims behind a leading 0.
inline std::vector<int64_t> XShapeDims(const DDimLite& x) {
  std::vector<int64_t> dims = {0};
  for (int64_t d : x.data()) dims.push_back(d);
  return dims;
}
inline std::vector<int64_t> XShapeDims(const TensorLite& x) { return XShapeDims(x.dims()); }

}  // namespace varsok::lite::operators
