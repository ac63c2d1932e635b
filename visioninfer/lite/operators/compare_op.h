#pragma once
// The broadcast shape of two compared operands, right-aligned. Each aligned
// pair must be equal or hold a 1 (the other side wins, 0 included); -1, an
// extent not known yet, takes the other side. Anything else is refused, and
// so is a rank-0 operand against one of higher rank, since the kernels would
// read past the smaller operand.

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
    if (a == b || b == 1) {
      out[i] = a;
    } else if (a == 1 || a == -1) {
      out[i] = b;
    } else if (b == -1) {
      out[i] = a;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace varsok::lite::operators
