/*
 * Provides memory and length primitives for 16-bit units; all counts are in units, not bytes.
 */
#include "quic/base/string16.h"

#include <cstring>

namespace base {

// Orders by the first differing unit, so a surrogate such as 0xD83D sorts below 0xFF5E although
// its code point is higher.
int c16memcmp(const char16* s1, const char16* s2, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s1[i] != s2[i]) return s1[i] < s2[i] ? -1 : 1;
  }
  return 0;
}

size_t c16len(const char16* s) {
  const char16* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

const char16* c16memchr(const char16* s, char16 c, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == c) return s + i;
  }
  return nullptr;
}

char16* c16memmove(char16* s1, const char16* s2, size_t n) {
  // Overlapping ranges are allowed here, unlike in c16memcpy.
  if (n) std::memmove(s1, s2, n * sizeof(char16));
  return s1;
}

char16* c16memcpy(char16* s1, const char16* s2, size_t n) {
  if (n) std::memcpy(s1, s2, n * sizeof(char16));
  return s1;
}

char16* c16memset(char16* s, char16 c, size_t n) {
  for (size_t i = 0; i < n; ++i) s[i] = c;
  return s;
}

}  // namespace base
