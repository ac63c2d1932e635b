#pragma once
// The engine's bound on a tensor whose shape a model gives (an attribute or a
// shape tensor) before a kernel allocates it: a changed byte in a model must
// fail the run, not ask for petabytes. The default, 2^28 elements (1 GiB of
// floats), is far above any real vision model's tensor; an embedder that
// needs more raises it with SetMaxShapeElements before running.
#include <cstdint>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {

constexpr int64_t kDefaultMaxShapeElements = int64_t{1} << 28;

int64_t MaxShapeElements();
// Values below 1 restore the default.
void SetMaxShapeElements(int64_t elements);

// The element count of `dims`; a check failure when an extent is negative or
// the count exceeds MaxShapeElements() (an overflowing product included).
int64_t CheckedShapeElements(const DDimLite& dims);

}  // namespace varsok::lite
