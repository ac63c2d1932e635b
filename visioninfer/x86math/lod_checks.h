#pragma once
// A LoD level of row offsets that a tensor of `rows` rows can hold: from 0,
// never decreasing, within the rows (ending at them when the whole tensor
// must be covered), in 32 bits. Fed LoDs come from outside, so the sequence
// routines check every level they use before writing.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

inline void CheckOffsets(const std::vector<uint64_t>& level, int64_t rows, bool covers_rows) {
  if (level.empty()) return;
  Check(rows >= 0 && level.front() == 0 && std::is_sorted(level.begin(), level.end()));
  Check(covers_rows ? level.back() == static_cast<uint64_t>(rows)
                    : level.back() <= static_cast<uint64_t>(rows));
  Check(level.back() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
}

}  // namespace varsok::lite::x86::math
