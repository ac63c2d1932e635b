#include "app/services/base64_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using base64_text::Base64FormatError;

TEST(Base64TextTest, DecodesBothAlphabetsWithOrWithoutPadding) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QQ", "A"},
      {"QUI=", "AB"},
      {"QUI", "AB"},
      {"QUJD", "ABC"},
      {"+/8=", "\xfb\xff"},
      {"-_8", "\xfb\xff"},
      {"5Lya6K6u", "\xe4\xbc\x9a\xe8\xae\xae"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_text::decode(c.text), c.bytes);
  }
}

TEST(Base64TextTest, MalformedTextIsAFormatError) {
  for (const char* text : {"QQ=", "Q===", "QUJDR", "QU=I", "QU I", "Q*==", "QQ==QQ=="}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(base64_text::decode(text), Base64FormatError);
  }
}

TEST(Base64TextTest, EncodeRoundTripsEveryLength) {
  std::string bytes;
  for (int n = 0; n < 40; ++n) {
    bytes.push_back(char(n * 37 + 11));
    const std::string text = base64_text::encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64_text::decode(text), bytes);
  }
  EXPECT_EQ(base64_text::encode("\xfb\xff"), "+/8=");
}

TEST(Base64TextTest, QueryFormReadsBlanksAsMinusAndNeedsUtf8) {
  const struct {
    const char* text;
    std::optional<std::string> decoded;
  } cases[] = {
      {"5Lya6K6u", "\xe4\xbc\x9a\xe8\xae\xae"},
      {"+/8=", std::nullopt},  // bytes FB FF: not UTF-8
      {"aGn/", std::nullopt},  // "hi" then a lone 0xFF
      {"aGk", "hi"},
      {"wIA=", std::nullopt},            // overlong C0 80
      {"7aCA", std::nullopt},            // a surrogate, ED A0 80
      {"8J+YgA==", "\xf0\x9f\x98\x80"},  // a four-byte character
      {"8J YgA==", "\xf0\x9f\x98\x80"},  // "+" turned into a blank by a query decoder
      // Every whitespace character reads as "-", not only the ASCII blanks.
      {"8J\tYgA==", "\xf0\x9f\x98\x80"},
      {"8J\xc2\xa0YgA==", "\xf0\x9f\x98\x80"},      // U+00A0 no-break space
      {"8J\xe3\x80\x80YgA==", "\xf0\x9f\x98\x80"},  // U+3000 ideographic space
      {"8J\xe2\x80\xa8YgA==", "\xf0\x9f\x98\x80"},  // U+2028 line separator
      {"8J\xe2\x80\x8bYgA==", std::nullopt},        // U+200B is no whitespace
      {"8J\xc0\xa0YgA==", std::nullopt},            // an overlong blank is no blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.decoded) {
      EXPECT_EQ(base64_text::decodeQueryUtf8(c.text), *c.decoded);
    } else {
      EXPECT_THROW(base64_text::decodeQueryUtf8(c.text), Base64FormatError);
    }
  }
}

}  // namespace
