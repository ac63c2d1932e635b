// UTF-16 text: conversion to UTF-8, characters with surrogate pairs, iteration, trimming,
// line reading and splitting.
#include <gtest/gtest.h>

#include "rezizodivi/ocr_engine/util/u16util.h"

namespace {

using namespace u16util;

// A character beyond the basic plane (U+1F600) as its surrogate pair.
const std::u16string kGrin = u"\xD83D\xDE00";

// A byte order mark at the start is dropped. Lone surrogates are encoded like any other 16-bit
// unit, so D83D becomes ED A0 BD, which strict UTF-8 does not allow. The mark and "ab" are
// separate literals because a hex escape would otherwise swallow the a and b as digits.
TEST(U16UtilTest, ConversionToUtf8) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"", ""},
      {u"\xFEFF", ""},
      {u"\xFEFF" u"ab", "ab"},
      {u"a\x00E9\x4E2D", "a\xC3\xA9\xE4\xB8\xAD"},
      {kGrin, "\xF0\x9F\x98\x80"},
      {u"\xDC00", "\xED\xB0\x80"},  // a lone low surrogate: three bytes
      // A high surrogate without its low half is written alone; what follows is kept.
      {u"\xD83D", "\xED\xA0\xBD"},
      {u"\xD83Dx", "\xED\xA0\xBDx"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16le_to_utf8(c.in), c.out);
}

// Indices count characters, not units: in the pair followed by "a", index 1 is the "a" at unit 2.
// An index outside the text gives an empty string.
TEST(U16UtilTest, CharactersCountPairsAsOne) {
  const std::u16string text = kGrin + u"a";
  EXPECT_EQ(u16char_count(text), 2);
  EXPECT_EQ(u16char_at(text, 0), kGrin);
  EXPECT_EQ(u16char_at(text, 1), u"a");
  EXPECT_EQ(u16char_at(text, 2), u"");
  EXPECT_EQ(u16char_at(text, -1), u"");
  EXPECT_EQ(u16char_count(u""), 0);
  // A high surrogate at the end is one character of one unit.
  EXPECT_EQ(u16char_count(u"a\xD83D"), 2);
  EXPECT_EQ(u16char_at(u"a\xD83D", 1), u"\xD83D");

  // Only the first character is read, and -1 marks an empty string. The pair gives 0x10000 + 0x3D
  // * 0x400 + 0x200 = 0x1F600, while a high surrogate alone gives its own value.
  EXPECT_EQ(u16char_to_codepoint(u""), -1);
  EXPECT_EQ(u16char_to_codepoint(kGrin + u"b"), 0x1F600);
  EXPECT_EQ(u16char_to_codepoint(u"\xD83D"), 0xD83D);
  EXPECT_EQ(u16char_to_codepoint(u"\x4E2D\xD83D"), 0x4E2D);
}

TEST(U16UtilTest, TheIteratorWalksCharactersAndSeeks) {
  const std::u16string text = u"a" + kGrin + u"b\xD83D";
  UTF16LEIterationHelper it(text);
  EXPECT_EQ(it.char_count(), 4);
  std::vector<std::u16string> seen;
  // An empty character is the end mark, so the loop needs no separate count.
  for (; !it.u16char().empty(); it.next()) seen.push_back(it.u16char());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", kGrin, u"b", u"\xD83D"}));
  EXPECT_EQ(it.tell(), 4);

  it.seek(2);
  EXPECT_EQ(it.u16char(), u"b");
  EXPECT_EQ(it.tell(), 2);
  // Seeking backwards must land on the start of the pair, not on its second half.
  it.seek(1);
  EXPECT_EQ(it.u16char(), kGrin);
  it.next();
  EXPECT_EQ(it.u16char(), u"b");
  // A position past the end is clamped to the character count, 4.
  it.seek(9);
  EXPECT_EQ(it.u16char(), u"");
  EXPECT_EQ(it.tell(), 4);

  UTF16LEIterationHelper empty(u"");
  EXPECT_EQ(empty.u16char(), u"");
  EXPECT_EQ(empty.char_count(), 0);
}

// chars is a set of units taken off both ends; the space inside "ab c" stays. Trimming stops at
// the first unit not in the set, so "\r\n" trimmed of "\n" keeps its "\r".
TEST(U16UtilTest, Trim) {
  const struct {
    std::u16string in, chars, out;
  } cases[] = {
      {u" \tab c\r\n", u" \t\r\n", u"ab c"}, {u"xxx", u"x", u""}, {u"ab", u"", u"ab"},
      {u"", u" ", u""},                      {u"ab", u"b", u"a"},  {u"\r\n", u"\n", u"\r"},
  };
  // Iterates over copies, because trim changes its argument and the table is const.
  for (auto c : cases) {
    EXPECT_EQ(trim(c.in, c.chars), 0);
    EXPECT_EQ(c.in, c.out);
  }
}

// Reads until read_mem_line refuses, which moves cursor and remaining along. The buffer starts
// full of question marks, so a missing closing 0 would show in the text, and guard ends the loop
// if a call succeeds without advancing.
std::vector<std::u16string> readLines(const std::u16string& text, int capacity) {
  std::vector<std::u16string> lines;
  const char16_t* cursor = text.data();
  long remaining = long(text.size());
  std::vector<char16_t> dst(size_t(std::max(capacity, 1)), u'?');
  for (int guard = 0; guard < 100 && read_mem_line(cursor, remaining, dst.data(), capacity); ++guard)
    lines.emplace_back(dst.data());
  // With a capacity under 2 the cursor must not have moved; otherwise all of the text must have
  // been read.
  EXPECT_EQ(cursor, text.data() + (capacity < 2 ? 0 : text.size()));
  return lines;
}

TEST(U16UtilTest, LinesAreReadWithTheirBreakAndInPiecesOfTheCapacity) {
  using L = std::vector<std::u16string>;
  EXPECT_EQ(readLines(u"ab\ncd", 1024), (L{u"ab\n", u"cd"}));
  EXPECT_EQ(readLines(u"ab\n\ncd\n", 1024), (L{u"ab\n", u"\n", u"cd\n"}));
  // One unit of the capacity goes to the closing 0, so 4 leaves pieces of 3: "abc", "def" and then
  // "g" with its line feed.
  EXPECT_EQ(readLines(u"abcdefg\nh", 4), (L{u"abc", u"def", u"g\n", u"h"}));
  EXPECT_EQ(readLines(u"", 1024), L{});
  // A 0 unit ends a line like a line feed does.
  EXPECT_EQ(readLines(std::u16string(u"ab\0cd", 5), 1024).size(), 2u);
  // A capacity that could take nothing is refused instead of never reaching the end.
  EXPECT_EQ(readLines(u"ab\ncd", 1), L{});
  EXPECT_EQ(readLines(u"ab\ncd", 0), L{});
  // The smallest usable capacity takes one unit at a time, and the line feed becomes a piece of
  // its own.
  EXPECT_EQ(readLines(u"ab\ncd", 2), (L{u"a", u"b", u"\n", u"c", u"d"}));
}

// Empty pieces are kept, so n separators give n + 1 pieces. The search goes from the left without
// overlap, which is why "a:::b" split at "::" leaves ":b".
TEST(U16UtilTest, Split) {
  using L = std::vector<std::u16string>;
  const struct {
    std::u16string s, sep;
    L pieces;
  } cases[] = {
      {u"a,b", u",", {u"a", u"b"}},        {u"a,,b", u",", {u"a", u"", u"b"}}, {u"a,b,", u",", {u"a", u"b", u""}},
      {u"abc", u",", {u"abc"}},            {u",", u",", {u"", u""}},           {u"a::b:c", u"::", {u"a", u"b:c"}},
      {u"a:::b", u"::", {u"a", u":b"}},
  };
  for (const auto& c : cases) {
    // The old entry shows that a successful split replaces the contents of out instead of adding
    // to them.
    L out{u"old"};
    EXPECT_TRUE(split_string(c.s, c.sep, &out));
    EXPECT_EQ(out, c.pieces);
  }
  L out{u"old"};
  EXPECT_FALSE(split_string(u"", u",", &out));
  EXPECT_FALSE(split_string(u"a,b", u"", &out));
  // A refused split, with an empty text or an empty separator, leaves out as it was.
  EXPECT_EQ(out, L{u"old"});
  EXPECT_FALSE(split_string(u"a", u",", nullptr));
}

}  // namespace
