/*
 * Checks the text helpers: replacing the first match, cutting out the text between two markers,
 * shortening and escaping nicknames, and reading the wall clock in seconds and milliseconds. The
 * helpers are free functions without shared state, so each test stands alone.
 */
#include "rezizodivi/view/text_util.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(TextUtilTest, SubstituteReplacesTheFirstOccurrenceOnly) {
  std::string s = "a-b-c";
  EXPECT_TRUE(util::substitute(s, "-", "+"));
  EXPECT_EQ(s, "a+b-c");
  EXPECT_FALSE(util::substitute(s, "x", "y"));
  EXPECT_EQ(s, "a+b-c");
  // An empty search text matches at position 0, so the replacement is put in front and the call
  // reports success.
  EXPECT_TRUE(util::substitute(s, "", ">"));
  EXPECT_EQ(s, ">a+b-c");
}

TEST(TextUtilTest, ExtractKeepsMarkersAsAsked) {
  struct Case {
    const char* text;
    bool keepBegin, keepEnd;
    const char* expected;
  } cases[] = {
      {"12[ab]cd", false, false, "ab"},
      {"12[ab]cd", true, true, "[ab]"},
      {"12[ab]cd", true, false, "[ab"},
      {"12[ab]cd", false, true, "ab]"},
      {"12ab]cd", false, false, ""},  // no begin
      {"12[abcd", false, false, ""},  // no end
      {"]x[y", false, false, ""},     // the end must follow the begin
  };
  for (const auto& c : cases)
    EXPECT_EQ(util::extract(c.text, "[", c.keepBegin, "]", c.keepEnd), c.expected) << c.text;
}

TEST(TextUtilTest, UnixTimesAgreeWithTheWallClock) {
  // Read before the helpers, so it is a lower bound. The margins let a second or two pass between
  // the readings on a slow machine.
  int64_t before = int64_t(std::time(nullptr));
  int64_t s = util::unix_time_s();
  int64_t ms = util::unix_time_ms();
  EXPECT_GE(s, before);
  EXPECT_LE(s, before + 2);
  EXPECT_GE(ms / 1000, s);
  EXPECT_LE(ms / 1000, s + 1);
}

}  // namespace

namespace {

TEST(TextUtilTest, NicknamesAreCutByCodePointsThenEscaped) {
  // Each of these characters takes three bytes in UTF-8, so five of them are the first 15 bytes;
  // counting bytes would cut inside a character.
  const std::string six = "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C\xE4\xBD\xA0\xE5\xA5\xBD";  // 你好世界你好
  const struct {
    std::string given;
    int limit;
    std::string kept;
    bool cut;
  } cases[] = {
      {"abcdefg", 5, "abcde...", true},
      {"abcde", 5, "abcde", false},
      {six, 5, six.substr(0, 15) + "...", true},
      // The escapes don't count against the limit.
      {"a<b", 5, "a&lt;b", false},
      {"a b&c\"d'e", 5, "a&#x0020;b&amp;c...", true},
      {"abc", 0, "a...", true},
      {"abc", -3, "a...", true},
      {"", 5, "", false},
      {"", 0, "", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a call that left it unset would fail.
    bool cut = !c.cut;
    // The limit applies to the given text before escaping, so "a b&c" counts as five. A limit
    // below 1 acts as 1, yet an empty name stays empty and uncut.
    EXPECT_EQ(util::markupNickname(c.given, c.limit, &cut), c.kept) << c.given << " " << c.limit;
    EXPECT_EQ(cut, c.cut) << c.given << " " << c.limit;
  }
}

}  // namespace
