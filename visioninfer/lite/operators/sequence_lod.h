#pragma once
// What the sequence operators read of a tensor's LoD: level 0 cuts the first
// dimension into sequences, one offset more than there are sequences.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::operators {

// Level 0 of the tensor's LoD; fails for a tensor without levels.
inline const std::vector<uint64_t>& Level0(const TensorLite& t) {
  Check(!t.lod().empty());
  return t.lod().front();
}

// Level 0 holds at least one sequence and its last offset is the row count.
inline bool SequencesCoverRows(const TensorLite& t) {
  if (t.lod().empty() || t.dims().empty()) return false;
  const auto& level = t.lod().front();
  return level.size() >= 2 && static_cast<int64_t>(level.back()) == t.dims()[0];
}

// The rank of a tensor as a signed count.
inline int64_t Rank(const TensorLite& t) { return static_cast<int64_t>(t.dims().size()); }

}  // namespace varsok::lite::operators
