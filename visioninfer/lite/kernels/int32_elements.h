#pragma once
// Side inputs that carry bounds, offsets or target sizes hold 32-bit values
// whatever precision their tensor declares; only the memory read is checked.

#include <cstdint>
#include <cstring>
#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels {

// The first `count` elements of `t` as 32-bit values.
inline std::vector<int32_t> Int32Elements(const TensorLite& t, int64_t count) {
  Check(count >= 0 && (count == 0 || t.memory_size() >= static_cast<size_t>(count) * 4));
  std::vector<int32_t> values(static_cast<size_t>(count));
  if (count > 0) std::memcpy(values.data(), t.raw_data(), values.size() * sizeof(int32_t));
  return values;
}

// Every element of `t`, as many as its shape holds.
inline std::vector<int32_t> Int32Elements(const TensorLite& t) {
  return Int32Elements(t, t.dims().production());
}

}  // namespace varsok::lite::kernels
