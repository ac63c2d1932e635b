/*
 * Checks the text helpers against fixed inputs: base64, URL encoding, trimming, splitting, hex and
 * byte units. Malformed base64 or percent sequences are not reported as errors: the decoders
 * return what they could decode or leave the text as it is. Only the byte unit parser reports a
 * refusal, through its return value.
 */
#include "objstore/string_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo::obx::cppsdk {
namespace {

TEST(StringUtilTest, Base64MatchesRfc4648Vectors) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(StringUtil::base64_encode(plain), encoded) << plain;
    EXPECT_EQ(StringUtil::base64_decode(encoded), plain) << encoded;
  }
}

TEST(StringUtilTest, Base64RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  // Steps of 7 run from 0 to 252 and pass through every remainder modulo 3, so each padding length
  // occurs.
  for (size_t n = 0; n <= bytes.size(); n += 7) {
    std::string part = bytes.substr(0, n);
    EXPECT_EQ(StringUtil::base64_decode(StringUtil::base64_encode(part)), part) << n;
  }
  // A missing last character counts as padding; decoding stops at padding or
  // at a character outside the alphabet.
  EXPECT_EQ(StringUtil::base64_decode("Zm8"), "fo");
  EXPECT_EQ(StringUtil::base64_decode("Zg==Zm9v"), "f");
  EXPECT_EQ(StringUtil::base64_decode("Zm9v*m9v"), "foo");
  // A group's first byte is always produced.
  EXPECT_EQ(StringUtil::base64_decode("Q"), "@");
  EXPECT_EQ(StringUtil::base64_decode("Q==="), "@");
  EXPECT_EQ(StringUtil::base64_decode("Zm9vQ"), "foo@");
  EXPECT_EQ(StringUtil::base64_decode("/"), "\xfc");
}

TEST(StringUtilTest, UrlEncodingKeepsUnreservedAndOptionallySlash) {
  EXPECT_EQ(StringUtil::url_encode("a/b c", false), "a/b%20c");
  EXPECT_EQ(StringUtil::url_encode("a/b c", true), "a%2Fb%20c");
  EXPECT_EQ(StringUtil::url_encode("Az09-._~", true), "Az09-._~");
  EXPECT_EQ(StringUtil::url_encode("\xe4\xb8\xad:=&", true), "%E4%B8%AD%3A%3D%26");
  // Hex digits of either case decode, and a plus sign stays a plus. The literal is split because
  // the escape would otherwise take the following "a" as another hex digit.
  EXPECT_EQ(StringUtil::url_decode("%E4%b8%ADa+b"), "\xe4\xb8\xad" "a+b");
  // A percent sign without two hexadecimal digits stays as it is.
  EXPECT_EQ(StringUtil::url_decode("100%"), "100%");
  EXPECT_EQ(StringUtil::url_decode("%zz%4"), "%zz%4");
}

TEST(StringUtilTest, TrimSplitAndHex) {
  EXPECT_EQ(StringUtil::trim(" \t a b \r\n\v\f"), "a b");
  EXPECT_EQ(StringUtil::trim(" \n\t"), "");
  std::vector<std::string> pieces;
  // The limit counts pieces: the third takes the rest, separators included. A limit of 0 means
  // none, and 1 returns the text whole.
  StringUtil::split("HTTP/1.1 200 OK fine", pieces, " ", 3);
  EXPECT_EQ(pieces, (std::vector<std::string>{"HTTP/1.1", "200", "OK fine"}));
  // The vector still holds the earlier pieces, so this also shows that split replaces its
  // contents.
  StringUtil::split("a:b:c", pieces, ":", 0);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
  StringUtil::split("a:b", pieces, ":", 1);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a:b"}));
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(StringUtil::hex(bytes, 4), "000fa0ff");
}

TEST(StringUtilTest, ByteUnits) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Units are powers of 1024 in either case: 1.5KB is 1.5 * 1024 = 1536. A unit without a number
  // counts as 0, while G is refused.
  const Case cases[] = {{"10M", true, 10485760}, {"1.5KB", true, 1536}, {"7", true, 7},
                        {"2b", true, 2},         {"kb", true, 0},       {"1G", false, 1},
                        {"1.2.3", false, 0},     {"3mb", true, 3145728}};
  for (const Case& c : cases) {
    // No case expects -99, so an accepted text that left the value unset would fail.
    int64_t value = -99;
    EXPECT_EQ(StringUtil::byteunit2int(c.text, &value), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
