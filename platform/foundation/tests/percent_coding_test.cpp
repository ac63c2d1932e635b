/*
 * Table-driven checks pin down strict percent decoding, escaping against two allowed sets, and
 * conversion to GB 18030. Decoding either yields valid UTF-8 or refuses the whole input, so a bad
 * escape never leaves a partly decoded string.
 */
#include "platform/foundation/percent_coding.h"

#include <gtest/gtest.h>

#include "platform/foundation/text_encoding.h"

namespace foundation {
namespace {

TEST(PercentCodingTest, RemovesEscapesOrRefuses) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  // A plus sign stays a plus, and empty input succeeds with an empty string rather than a nullopt.
  const Case cases[] = {
      {"a%3Db", "a=b"},
      {"%e4%b8%ad", "\xe4\xb8\xad"},
      {"a+b", "a+b"},
      {"", ""},
      {"%", std::nullopt},
      {"%4", std::nullopt},
      {"%zz", std::nullopt},
      {"100%", std::nullopt},
      {"%ff", std::nullopt},        // a lone byte is not UTF-8
      {"%c0%af", std::nullopt},     // overlong
      {"%ed%a0%80", std::nullopt},  // surrogate
      {"%e4%b8", std::nullopt},     // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(removingPercentEncoding(c.in), c.out) << c.in;
}

TEST(PercentCodingTest, EscapesOutsideTheAllowedSet) {
  EXPECT_EQ(addingPercentEncoding("text/html; charset=utf-8", AllowedCharacters::kUrlQuery),
            "text/html;%20charset=utf-8");
  // The percent sign is escaped too, and the raw byte 0xE4 becomes "%E4" with upper-case digits.
  EXPECT_EQ(addingPercentEncoding("a#b%\"\xe4", AllowedCharacters::kUrlQuery), "a%23b%25%22%E4");
  EXPECT_EQ(addingPercentEncoding("a#b[]&=", AllowedCharacters::kUrlLegal), "a#b[]&=");
}

TEST(TextEncodingTest, ConvertsToGb18030) {
  EXPECT_EQ(utf8ToGb18030("\xe4\xb8\xad"), std::string("\xd6\xd0"));  // U+4E2D
  EXPECT_EQ(utf8ToGb18030("ab"), std::string("ab"));
  EXPECT_EQ(utf8ToGb18030("\xff"), std::nullopt);
}

}  // namespace
}  // namespace foundation
