#pragma once
// The index of write_to_array and read_from_array: one int64 element,
// narrowed to 32 bits.

#include <cstdint>
#include <cstring>
#include <limits>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

// The buffer must hold the int64 it is read as, and the value must fit 32
// bits: narrowing 2^40 to element 0 would write or read the wrong element.
inline int32_t ReadArrayIndex(const TensorLite* index) {
  Check(index != nullptr && index->numel() == 1 && index->precision() == PrecisionType::kInt64 &&
        index->memory_size() >= sizeof(int64_t));
  int64_t value = 0;
  std::memcpy(&value, index->raw_data(), sizeof(value));
  Check(value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(value);
}

}  // namespace varsok::lite::kernels::host
