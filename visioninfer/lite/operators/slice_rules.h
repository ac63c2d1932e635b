#pragma once
// What "slice" and "strided_slice" share: the ranks they take and the rule
// that drops decreased axes from the output shape.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite::operators {

constexpr size_t kMaxSliceRank = 6;

// Whether every decreased axis lies within `rank` and has an infer flag at
// its own position, so that the rule below reads nothing past either list.
inline bool DecreaseAxisFits(const std::vector<int32_t>& decrease_axis,
                             const std::vector<int32_t>& infer_flags, size_t rank) {
  if (decrease_axis.size() > infer_flags.size()) return false;
  for (int32_t a : decrease_axis) {
    if (a < 0 || static_cast<size_t>(a) >= rank) return false;
  }
  return true;
}

// Each decreased axis must have come out as 1, unless its flag (taken at its
// position within `decrease_axis`) marks it unknown; every extent of 0 is
// then dropped, and nothing left gives [1]. The caller has checked the lists
// with DecreaseAxisFits.
inline std::vector<int64_t> DropDecreasedAxes(std::vector<int64_t> dims,
                                              const std::vector<int32_t>& decrease_axis,
                                              const std::vector<int32_t>& infer_flags) {
  if (decrease_axis.empty()) return dims;
  for (size_t j = 0; j < decrease_axis.size(); ++j) {
    const auto a = static_cast<size_t>(decrease_axis[j]);
    if (infer_flags[j] != -1) Check(dims[a] == 1);
    dims[a] = 0;
  }
  std::vector<int64_t> kept;
  for (int64_t d : dims) {
    if (d != 0) kept.push_back(d);
  }
  if (kept.empty()) kept.push_back(1);
  return kept;
}

}  // namespace varsok::lite::operators
