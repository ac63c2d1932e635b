#pragma once
// One line of a text in memory, for 8-bit and UTF-16 text alike: up to and including the first
// line feed or zero unit among the next capacity - 1 units, copied to dst with a zero after it;
// cursor and remaining move past it. False at the end, and for a capacity below 2, which could
// take nothing and so would never reach the end.
#include <algorithm>

namespace ocr_engine {

template <typename Char>
bool read_line_units(const Char*& cursor, long& remaining, Char* dst, int capacity) {
  if (remaining <= 0 || capacity < 2 || cursor == nullptr || dst == nullptr) return false;
  const long n = std::min<long>(capacity - 1, remaining);
  long length = n;
  for (long i = 0; i < n; ++i)
    if (cursor[i] == Char('\n') || cursor[i] == Char(0)) {
      length = i + 1;
      break;
    }
  std::copy(cursor, cursor + length, dst);
  dst[length] = Char(0);
  cursor += length;
  remaining -= length;
  return true;
}

}  // namespace ocr_engine
