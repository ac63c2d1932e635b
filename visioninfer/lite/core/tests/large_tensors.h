#pragma once
// Tensors for runs past 32-bit counts that a test cannot hold. A kernel with
// no cap of its own meets the limit of memory: a block too large for the
// machine fails in its allocation, and the tensor then claims no memory. An
// output that held a block before the run tells that failure from a refusal
// before the allocation, which leaves the block in place.

#include <cstdint>
#include <memory>
#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::large_tensors {

// `t` holds one float and then takes `dims`, as an output that a run sizes.
inline void HeldThenShaped(TensorLite* t, const std::vector<int64_t>& dims) {
  t->Resize(std::vector<int64_t>{1});
  t->mutable_data<float>();
  t->Resize(dims);
}

// Whether `t` lost the block HeldThenShaped gave it to a failed allocation.
inline bool AllocationFailed(const TensorLite& t) { return t.memory_size() == 0; }

// `t` takes `dims` over a lent buffer that claims their bytes but holds one
// small block: an input whose size a kernel checks before an allocation that
// fails, so that it is never read.
inline void ClaimedOnly(TensorLite* t, const std::vector<int64_t>& dims, PrecisionType precision,
                        size_t element_size) {
  static double block[8];
  t->Resize(dims);
  const size_t bytes = static_cast<size_t>(t->numel()) * element_size;
  t->ResetBuffer(std::make_shared<Buffer>(block, TargetType::kHost, bytes), bytes);
  t->set_precision(precision);
}

}  // namespace varsok::lite::large_tensors
