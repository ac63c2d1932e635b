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
  int64_t before = int64_t(std::time(nullptr));
  int64_t s = util::unix_time_s();
  int64_t ms = util::unix_time_ms();
  EXPECT_GE(s, before);
  EXPECT_LE(s, before + 2);
  EXPECT_GE(ms / 1000, s);
  EXPECT_LE(ms / 1000, s + 1);
}

}  // namespace
