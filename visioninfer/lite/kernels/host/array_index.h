#pragma once
// The index of write_to_array and read_from_array: one int64 element,
// narrowed to 32 bits.

#include <cstdint>
#include <cstring>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

// Exactly one element, and its buffer must hold the int64 it is read as.
inline int32_t ReadArrayIndex(const TensorLite* index) {
  Check(index != nullptr && index->numel() == 1 && index->precision() == PrecisionType::kInt64 &&
        index->memory_size() >= sizeof(int64_t));
  int64_t value = 0;
  std::memcpy(&value, index->raw_data(), sizeof(value));
  // Two's-complement narrowing: the low 32 bits.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace varsok::lite::kernels::host
