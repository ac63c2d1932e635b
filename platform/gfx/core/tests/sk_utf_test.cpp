/*
 * Runs the UTF-8 decoder over valid and malformed sequences, then encodes code points and decodes
 * them again to compare value and length.
 */
#include "platform/gfx/core/sk_utf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SkUTFTest, DecodesAndRejects) {
  struct Case {
    const char* bytes;
    SkUnichar first;
    // Zero for the malformed cases: a failed decode must leave the pointer where it was.
    int advance;
  } cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE4\xB8\xAD", 0x4E2D, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC3", -1, 0},              // truncated
      {"\x80", -1, 0},              // lone continuation
      {"\xC0\x80", -1, 0},          // overlong
      {"\xED\xA0\x80", -1, 0},      // surrogate
      {"\xF4\x90\x80\x80", -1, 0},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    const char* p = c.bytes;
    EXPECT_EQ(SkUTF::NextUTF8(&p, c.bytes + strlen(c.bytes)), c.first) << c.bytes;
    EXPECT_EQ(p - c.bytes, c.advance);
  }
}

TEST(SkUTFTest, EncodesWhatItDecodes) {
  // The values sit at the edges of the encoded lengths: 0x7FF is the last of two bytes, 0x800 the
  // first of three, 0x10000 the first of four.
  for (SkUnichar u : {0x41, 0xE9, 0x7FF, 0x800, 0xFFFD, 0x10000, 0x10FFFF}) {
    char buf[4];
    size_t n = SkUTF::ToUTF8(u, buf);
    const char* p = buf;
    EXPECT_EQ(SkUTF::NextUTF8(&p, buf + n), u);
    EXPECT_EQ(size_t(p - buf), n);
  }
  char buf[4];
  EXPECT_EQ(SkUTF::ToUTF8(0xD800, buf), 0u);
  EXPECT_EQ(SkUTF::CountUTF8("a\xC3\xA9", 3), 2);
  // One truncated sequence makes the whole count fail.
  EXPECT_EQ(SkUTF::CountUTF8("a\xC3", 2), -1);
}

}  // namespace
