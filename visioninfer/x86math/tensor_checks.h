#pragma once
// Reading a tensor's elements only after checking that its buffer is host
// memory and holds them, so a tensor whose shape outgrew its memory, or whose
// block is a device handle, fails instead of being read past its end.

#include <cstdint>

#include "visioninfer/lite/core/host_target.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// The tensor's first `count` elements of T; a tensor of no elements passes
// with whatever pointer it has.
template <typename T>
const T* ElementsHolding(const TensorLite& t, int64_t count) {
  Check(count >= 0 && static_cast<uint64_t>(count) < UINT64_MAX / sizeof(T));
  if (count == 0) return t.data<T>();
  Check(IsHostResident(t) && t.precision() == PrecisionOf<T>() &&
        t.memory_size() >= static_cast<size_t>(count) * sizeof(T));
  return t.data<T>();
}

template <typename T>
const T* ElementsHolding(const TensorLite& t) {
  return ElementsHolding<T>(t, t.numel());
}

}  // namespace varsok::lite::x86::math
