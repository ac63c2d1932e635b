/*
 * Runs the SkParse scanners over short texts and checks whether the result is null, what value was
 * stored and, in many cases, how far the returned pointer moved. Numbers and integers go through
 * tables of cases, while hexadecimal digits, colour names and number lists use direct calls.
 */
#include "platform/gfx/core/sk_parse.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

struct ScalarCase {
  const char* text;
  bool ok;
  float value;
  // Counted from the start of text, skipped whitespace included: "  -1e2x" consumes 2 + 4 = 6. It
  // is compared only when ok is true.
  int consumed;
};

TEST(SkParseTest, FindScalarReadsStrtodSyntax) {
  const ScalarCase cases[] = {
      {"0.5abc", true, 0.5f, 3},
      {".5", true, 0.5f, 2},
      {"  -1e2x", true, -100.f, 6},
      {"+3", true, 3.f, 2},
      {"abc", false, 0, 0},
      {"", false, 0, 0},
      {"\x01\x20 7", true, 7.f, 4},
      {"1e", true, 1.f, 1},
      {"-", false, 0, 0},
      // What is not finite as a float is no number: not-a-number, the infinities, and numbers
      // beyond float's largest (about 3.4e38), which would round to an infinity.
      {"nan", false, 0, 0},
      {"-NaN(1)", false, 0, 0},
      {"inf", false, 0, 0},
      {"-Infinity", false, 0, 0},
      {"1e39", false, 0, 0},
      {"-1e39 2", false, 0, 0},
      {"3.5e38", false, 0, 0},
      {"3e38", true, 3e38f, 4},
      {"-3e38", true, -3e38f, 5},
      // Numbers too small for a float, or for a double, are the nearest float.
      {"1e-50", true, 0.f, 5},
      {"-1e-400", true, -0.f, 7},
      {"1e-40", true, 1e-40f, 5},
      {"8e-46", true, 1e-45f, 5},
  };
  for (const auto& c : cases) {
    // No case expects -42, so a write during a failed read would show up.
    SkScalar v = -42;
    const char* end = SkParse::FindScalar(c.text, &v);
    EXPECT_EQ(end != nullptr, c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(v, -42) << "nothing written for " << c.text;
      continue;
    }
    // Allows a few units in the last place and treats 0 and -0 as equal.
    EXPECT_FLOAT_EQ(v, c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
}

TEST(SkParseTest, FindScalarIgnoresTheProcessLocale) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  // A comma-decimal locale, if this machine has one; the read must not change either way.
  setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // A locale-bound reader expecting a comma would stop at the point and return 1.
  SkScalar v = 0;
  const char* end = SkParse::FindScalar("1.25", &v);
  // Restored before the checks, since a failing ASSERT_NE leaves the test at once.
  setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_NE(end, nullptr);
  EXPECT_FLOAT_EQ(v, 1.25f);
  EXPECT_EQ(*end, '\0');
}

TEST(SkParseTest, FindS32) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"42", true, 42},
               {" -7z", true, -7},
               {"16777217", true, 16777217},
               {"+5", false, 0},
               {"-", false, 0},
               {"x1", false, 0},
               {"2147483647", true, INT32_MAX},
               {"-2147483648", true, INT32_MIN},
               {"4294967297", true, 1}};
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it shows that integers
  // are not read through float. 4294967297 is 2^32 + 1 and keeps its low 32 bits, giving 1. "+5"
  // fails here although FindScalar accepts "+3".
  for (const auto& c : cases) {
    int32_t v = -99;
    const char* end = SkParse::FindS32(c.text, &v);
    EXPECT_EQ(end != nullptr, c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(SkParseTest, FindHexReadsAtMostEightDigits) {
  uint32_t v = 0;
  const char* text = "1c9 ";
  // Reading stops at the blank, so the result points just past the three digits.
  EXPECT_EQ(SkParse::FindHex(text, &v), text + 3);
  EXPECT_EQ(v, 0x1C9u);
  EXPECT_NE(SkParse::FindHex("a1B2c3D4", &v), nullptr);
  EXPECT_EQ(v, 0xA1B2C3D4u);
  EXPECT_EQ(SkParse::FindHex("123456789", &v), nullptr);
  EXPECT_EQ(SkParse::FindHex("g", &v), nullptr);
}

TEST(SkParseTest, FindNamedColorNeedsTheExactName) {
  SkColor c = 0;
  const char* red = "red";
  EXPECT_EQ(SkParse::FindNamedColor(red, 3, &c), red + 3);
  EXPECT_EQ(c, 0xFFFF0000u);
  EXPECT_NE(SkParse::FindNamedColor("aliceblue", 0, &c), nullptr);
  EXPECT_EQ(c, 0xFFF0F8FFu);
  EXPECT_NE(SkParse::FindNamedColor("yellowgreen", 0, &c), nullptr);
  EXPECT_EQ(c, 0xFF9ACD32u);
  EXPECT_EQ(SkParse::FindNamedColor("Red", 3, &c), nullptr);
  // The trailing blank lies within len and so counts as part of the name.
  EXPECT_EQ(SkParse::FindNamedColor("red ", 4, &c), nullptr);
  EXPECT_EQ(SkParse::FindNamedColor("notacolor", 0, &c), nullptr);
}

TEST(SkParseTest, FindScalarsTakesCommasAndBlanks) {
  SkScalar v[3] = {};
  const char* end = SkParse::FindScalars("1, 2 3", v, 3);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  // One unreadable number makes the whole list fail, even though the 1 before it could be read.
  EXPECT_EQ(SkParse::FindScalars("1, x", v, 2), nullptr);
  EXPECT_EQ(SkParse::FindScalars("1, inf", v, 2), nullptr);
}

}  // namespace
