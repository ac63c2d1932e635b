#pragma once
// The element count of a shape a model gives (an attribute or a shape tensor)
// before a kernel allocates it. Nothing is refused by default: a tensor the
// machine cannot hold fails at its allocation. A harness that must stay
// within a memory budget (the fuzzer) sets a bound with SetMaxShapeElements.
#include <cstdint>
#include <limits>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {

constexpr int64_t kDefaultMaxShapeElements = std::numeric_limits<int64_t>::max();

int64_t MaxShapeElements();
// Values below 1 restore the default, no bound.
void SetMaxShapeElements(int64_t elements);

// The element count of `dims`; a check failure when an extent is negative, the
// product overflows 64 bits or it exceeds a bound that was set.
int64_t CheckedShapeElements(const DDimLite& dims);

}  // namespace varsok::lite
