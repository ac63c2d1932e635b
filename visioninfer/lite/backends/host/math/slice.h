#pragma once
// Copies the box of a dense row-major tensor given by axes, starts and ends
// (negative values count from the axis's end; ends are exclusive and clamped).
// An axis listed twice takes its last entry; an axis of extent 0 or less is
// not sliced. Axes must lie inside the rank and every axis needs a start and
// an end; a box with an empty or inverted axis writes nothing.

#include <cstdint>
#include <vector>

namespace varsok::lite::host::math {

template <typename T>
void slice(const T* input, std::vector<int64_t> in_dims, const std::vector<int>& axes,
           const std::vector<int>& starts, const std::vector<int>& ends, T* out);

}  // namespace varsok::lite::host::math
