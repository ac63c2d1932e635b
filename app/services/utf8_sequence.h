#pragma once
// Reading UTF-8 a character at a time, for the texts that come from outside.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf8 {

// The length of the well-formed UTF-8 sequence at `at` and its code point in
// `cp`; 0 when the bytes there are no such sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF).
inline size_t sequenceAt(std::string_view s, size_t at, uint32_t& cp) {
  const uint8_t c = uint8_t(s[at]);
  size_t n;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (at + n >= s.size()) return 0;
  for (size_t k = 1; k <= n; ++k) {
    const uint8_t cc = uint8_t(s[at + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n + 1;
}

}  // namespace utf8
