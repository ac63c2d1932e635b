#pragma once
// The broadcast shape of two compared operands, right-aligned whatever the
// axis says. Two aligned extents of 2 or more must be equal; otherwise the
// larger wins where either is above 1 or both are 1, and anything else (1
// against 0 or -1, 0 against 0, -1 against -1) is not known yet: -1. A rank-0
// operand against one of higher rank has nothing to align and is refused.
// Whether the operands fit their kernel is the kernel's to check.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace varsok::lite::operators {

inline std::optional<std::vector<int64_t>> CompareBroadcastDims(const std::vector<int64_t>& x,
                                                                const std::vector<int64_t>& y) {
  if (x == y) return x;
  const size_t rank = x.size() > y.size() ? x.size() : y.size();
  if (x.empty() || y.empty()) return std::nullopt;
  std::vector<int64_t> out(rank);
  for (size_t i = 0; i < rank; ++i) {
    const size_t from_end = rank - i;
    const int64_t a = from_end <= x.size() ? x[x.size() - from_end] : 1;
    const int64_t b = from_end <= y.size() ? y[y.size() - from_end] : 1;
    if (a >= 2 && b >= 2 && a != b) return std::nullopt;
    out[i] = a > 1 || b > 1 || (a == 1 && b == 1) ? std::max(a, b) : -1;
  }
  return out;
}

}  // namespace varsok::lite::operators
