/*
 * Checks formatting, suffix tests and UTF-8 appending of the string class.
 */
#include "platform/gfx/core/sk_string.h"

#include <gtest/gtest.h>

namespace {

TEST(SkStringTest, FormatsAndCompares) {
  SkString s("ab");
  s.appendf("%d-%s", 7, "x");
  EXPECT_STREQ(s.c_str(), "ab7-x");
  EXPECT_TRUE(s.startsWith("ab"));
  EXPECT_TRUE(s.endsWith('x'));
  SkString copy = s;
  copy.append("!");
  EXPECT_STREQ(s.c_str(), "ab7-x") << "copies are independent";
  EXPECT_TRUE(SkStrEndsWith("file.svg", ".svg"));
  // The text is shorter than the suffix.
  EXPECT_FALSE(SkStrEndsWith("svg", ".svg"));
  // 2.25 is exact in binary, so the tie rounds to even, 2.2.
  EXPECT_STREQ(SkStringPrintf("%05.1f", 2.25).c_str(), "002.2");
  SkString u;
  u.appendUnichar(0x4E2D);
  EXPECT_EQ(u.size(), 3u);
}

}  // namespace
