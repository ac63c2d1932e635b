#pragma once
// A LoD level of row offsets that a tensor of `rows` rows can hold: from 0,
// never decreasing, within the rows (ending at them when the whole tensor
// must be covered). Fed LoDs come from outside, so the sequence routines
// check every level they use before writing. Offsets index in 64 bits; a
// routine that takes a length or a row number as an int checks that itself.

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
}

// Level 0 of a tensor cut into sequences of its rows: present, with at least
// one offset, and checked as above against the tensor's first dimension.
inline const std::vector<uint64_t>& SequenceOffsets(const TensorLite& t, bool covers_rows) {
  Check(!t.lod().empty() && !t.lod()[0].empty() && !t.dims().empty());
  CheckOffsets(t.lod()[0], t.dims()[0], covers_rows);
  return t.lod()[0];
}

// A product of non-negative sizes, failing unless it is at most `limit`.
inline int64_t SizeWithin(int64_t limit, int64_t a, int64_t b, int64_t c) {
  Check(a >= 0 && b >= 0 && c >= 0);
  Check(b == 0 || a <= limit / b);
  const int64_t ab = a * b;
  Check(c == 0 || ab <= limit / c);
  return ab * c;
}

// A product of sizes that a routine takes as an int (a BLAS extent, an
// entry of a 32-bit tensor).
inline int32_t Int32Size(int64_t a, int64_t b = 1, int64_t c = 1) {
  return static_cast<int32_t>(SizeWithin(std::numeric_limits<int32_t>::max(), a, b, c));
}

// A product of sizes that offsets or a memory size reach.
inline int64_t Int64Size(int64_t a, int64_t b = 1, int64_t c = 1) {
  return SizeWithin(std::numeric_limits<int64_t>::max(), a, b, c);
}

}  // namespace varsok::lite::x86::math
