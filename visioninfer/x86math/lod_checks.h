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

// Level 0 of a tensor cut into sequences of its rows: present, with at least
// one offset, and checked as above against the tensor's first dimension.
inline const std::vector<uint64_t>& SequenceOffsets(const TensorLite& t, bool covers_rows) {
  Check(!t.lod().empty() && !t.lod()[0].empty() && !t.dims().empty());
  CheckOffsets(t.lod()[0], t.dims()[0], covers_rows);
  return t.lod()[0];
}

// A product of sizes that the routines index in 32 bits.
inline int32_t Int32Size(int64_t a, int64_t b = 1, int64_t c = 1) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  Check(a >= 0 && b >= 0 && c >= 0);
  Check(b == 0 || a <= kMax / b);
  const int64_t ab = a * b;
  Check(c == 0 || ab <= kMax / c);
  return static_cast<int32_t>(ab * c);
}

}  // namespace varsok::lite::x86::math
