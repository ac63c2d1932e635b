/*
 * Converts between UTF-8 bytes and code points, accepting the same range both ways: 0 to U+10FFFF
 * without surrogates. NextUTF8 moves the caller's pointer only after a sequence has passed its
 * checks, and CountUTF8 steps through text on that advance.
 */
#include "platform/gfx/core/sk_utf.h"

namespace SkUTF {

SkUnichar NextUTF8(const char** ptr, const char* end) {
  if (!ptr || !*ptr || *ptr >= end) return -1;
  const auto* p = reinterpret_cast<const uint8_t*>(*ptr);
  const auto* e = reinterpret_cast<const uint8_t*>(end);
  uint8_t lead = p[0];
  int extra;
  SkUnichar c;
  if (lead < 0x80) {
    *ptr += 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return -1;
  }
  // The sequence needs extra + 1 bytes; checking first keeps the loop inside the buffer.
  if (e - p <= extra) return -1;
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static const SkUnichar kMin[] = {0, 0x80, 0x800, 0x10000};
  // kMin is indexed by the number of continuation bytes, so C0 80, which decodes to 0, falls below
  // 0x80 and is rejected.
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  *ptr += extra + 1;
  return c;
}

size_t ToUTF8(SkUnichar uni, char utf8[4]) {
  if (uni < 0 || uni > 0x10FFFF || (uni >= 0xD800 && uni <= 0xDFFF)) return 0;
  if (uni < 0x80) {
    utf8[0] = char(uni);
    return 1;
  }
  if (uni < 0x800) {
    // U+00E9 becomes C3 A9.
    utf8[0] = char(0xC0 | (uni >> 6));
    utf8[1] = char(0x80 | (uni & 0x3F));
    return 2;
  }
  if (uni < 0x10000) {
    utf8[0] = char(0xE0 | (uni >> 12));
    utf8[1] = char(0x80 | ((uni >> 6) & 0x3F));
    utf8[2] = char(0x80 | (uni & 0x3F));
    return 3;
  }
  utf8[0] = char(0xF0 | (uni >> 18));
  utf8[1] = char(0x80 | ((uni >> 12) & 0x3F));
  utf8[2] = char(0x80 | ((uni >> 6) & 0x3F));
  utf8[3] = char(0x80 | (uni & 0x3F));
  return 4;
}

int CountUTF8(const char* utf8, size_t byteLength) {
  if (!utf8) return -1;
  const char* end = utf8 + byteLength;
  int n = 0;
  while (utf8 < end) {
    if (NextUTF8(&utf8, end) < 0) return -1;
    ++n;
  }
  return n;
}

}  // namespace SkUTF
