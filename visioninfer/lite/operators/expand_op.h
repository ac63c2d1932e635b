#pragma once
// "expand" tiles X: Out's dimension i is X's times the repeat count of axis i,
// the counts taken from "ExpandTimes", else the "expand_times_tensor" list,
// else the attribute "expand_times". "expand_as" repeats X to Target's shape.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

inline constexpr size_t kMaxExpandRank = 6;

// The repeat counts from the first source present; a negative count fails.
std::vector<int32_t> ExpandTimes(const ExpandParam& param);

// Out's shape for X's dims and the counts; fails when the counts do not match
// the rank or the shape leaves 64 bits.
std::vector<int64_t> ExpandedDims(const std::vector<int64_t>& dims,
                                  const std::vector<int32_t>& times);

// expand_as's counts: Target's dims over X's, each an exact multiple of a
// non-zero dimension.
std::vector<int32_t> ExpandAsTimes(const std::vector<int64_t>& x_dims,
                                   const std::vector<int64_t>& target_dims);

}  // namespace varsok::lite::operators
