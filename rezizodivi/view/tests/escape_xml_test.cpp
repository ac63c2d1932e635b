/*
 * Checks the escaping of text for XML and the way back, through two helpers that return the
 * results as std::string; tables cover the round trip, and single cases cover invalid UTF-8, NUL
 * and unfinished entities.
 */
#include "rezizodivi/view/escape_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string escape(const std::string& text) {
  SkString out;
  EscapeXML::toEscapeMarkup(text.data(), int(text.size()), out);
  return out.c_str();
}

std::string unescape(const std::string& text) { return EscapeXML::fromEscapeMarkup(SkString(text)).c_str(); }

struct Case {
  std::string plain;
  std::string escaped;
};

TEST(EscapeXmlTest, EscapesEveryTableCharacterAndReadsItBack) {
  const Case cases[] = {
      {"a< &", "a&lt;&#x0020;&amp;"},
      {"\"'>", "&quot;&apos;&gt;"},
      {"\n\t\r", "&#x000A;&#x0009;&#x000D;"},
      {"\xE5\xBC\xA0\xE4\xB8\x89", "\xE5\xBC\xA0\xE4\xB8\x89"},  // CJK stays as UTF-8
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape(c.plain), c.escaped) << c.plain;
    EXPECT_EQ(unescape(c.escaped), c.plain) << c.escaped;
  }
}

TEST(EscapeXmlTest, StopsAtInvalidUtf8AndDropsNul) {
  // The byte 0xFF never occurs in UTF-8, and all text from there on is lost, the valid "<c"
  // included. The explicit lengths let a string hold a NUL.
  EXPECT_EQ(escape(std::string("ab\xFF<c", 5)), "ab");
  EXPECT_EQ(escape(std::string("a\0b", 3)), "ab");
  // A truncated multi-byte sequence at the end is not appended.
  EXPECT_EQ(escape(std::string("x\xE5\xBC", 3)), "x");
  SkString out("kept");
  EscapeXML::toEscapeMarkup("&", 1, out);
  EXPECT_STREQ(out.c_str(), "kept&amp;");  // appends
}

TEST(EscapeXmlTest, UnescapesOneLevelAndDropsLoneAmpersands) {
  EXPECT_EQ(unescape("x&y"), "xy");
  // The "&" made from "&amp;" is not read again together with "lt;", so text escaped twice loses
  // one level.
  EXPECT_EQ(unescape("&amp;lt;"), "&lt;");
  EXPECT_EQ(unescape("&#x000"), "#x000");  // a cut entity is no entity
  EXPECT_EQ(unescape("tail&"), "tail");
  EXPECT_EQ(unescape(std::string("ok\xC3", 3)), "ok");
}

}  // namespace
