#include "webproxy/vqasv_base64/vqasv_base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace webproxy {
namespace {

struct DecodeCase {
  const char* name;
  std::string input;
  std::optional<std::string> expected;
};

std::vector<DecodeCase> decodeCases() {
  return {
      {"whole groups", "aGVsbG8h", "hello!"},
      {"two bytes padded", "aGk=", "hi"},
      {"one byte padded", "aA==", "h"},
      {"two bytes without pad", "aGk", std::nullopt},  // pad characters are required
      {"line breaks between", "aG\r\nk\n=", "hi"},
      {"blank between the pads", "aA= =", "h"},
      {"white space after pad", "aGk= \n", "hi"},
      {"data after pad", "aGk=aGk=", std::nullopt},
      {"single pad where two are due", "aA=", std::nullopt},
      {"pad in state one", "a===", std::nullopt},
      {"pad at the start", "=", std::nullopt},
      {"leftover bits in last char", "aGl=", std::nullopt},  // "l" sets bits no byte holds
      {"leftover bits two-char group", "aB==", std::nullopt},
      {"invalid character", "aG!k", std::nullopt},
      {"NUL ends the text", std::string("aGk=\0garbage", 12), "hi"},
      {"empty", "", std::nullopt},
      {"only white space", " \t ", std::nullopt},
      {"high white space bytes", "\xa0" "aGk=\xff", "hi"},
      {"plus and slash", "+/8=", "\xfb\xff"},
  };
}

TEST(VQASVBase64Test, DecodesDataAsTheTableSays) {
  for (const auto& c : decodeCases()) EXPECT_EQ(VQASVBase64::decodeData(c.input), c.expected) << c.name;
}

TEST(VQASVBase64Test, DecodeStringRefusesNonAscii) {
  EXPECT_EQ(VQASVBase64::decodeString("aGk="), std::string("hi"));
  EXPECT_EQ(VQASVBase64::decodeString("aGk=\xc3\xa9"), std::nullopt);
}

TEST(VQASVBase64Test, CoreDecoderChecksItsArguments) {
  const auto* src = reinterpret_cast<const uint8_t*>("aGk=");
  uint8_t dest[3] = {};
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(nullptr, 4, dest, 3, kSVBase64DecodeChars, true), 0u);
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, 0, dest, 3, kSVBase64DecodeChars, true), 0u);
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, 4, nullptr, 3, kSVBase64DecodeChars, true), 0u);
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, 4, dest, 0, kSVBase64DecodeChars, true), 0u);
  // One byte of room for two bytes of output is a failure, not an overflow.
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, 4, dest, 1, kSVBase64DecodeChars, true), 0u);
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, 4, dest, 2, kSVBase64DecodeChars, true), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 2), "hi");
}

TEST(VQASVBase64Test, LeftoverCheckDoesNotDependOnTheBuffer) {
  // A destination full of stale bytes must not make a canonical text fail.
  const auto* src = reinterpret_cast<const uint8_t*>("aGVsbG8h");
  uint8_t dest[9];
  std::fill(std::begin(dest), std::end(dest), 0xAA);
  EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, 8, dest, sizeof dest, kSVBase64DecodeChars, true), 6u);
}

TEST(VQASVBase64Test, LeftoverBitsFailOnlyInsideTheDestination) {
  struct Case {
    const char* src;
    size_t destLen;
    size_t expected;
  };
  // "aGl=" and "aB==" end in bits no byte holds; that byte lies inside a
  // destination of 3 and just past one of 2 (or 1).
  const Case cases[] = {
      {"aGl=", 3, 0},
      {"aGl=", 2, 2},
      {"aB==", 3, 0},
      {"aB==", 1, 1},
  };
  for (const auto& c : cases) {
    uint8_t dest[3] = {};
    EXPECT_EQ(VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(
                  reinterpret_cast<const uint8_t*>(c.src), strlen(c.src), dest, c.destLen,
                  kSVBase64DecodeChars, true),
              c.expected)
        << c.src << " into " << c.destLen;
  }
}

TEST(VQASVBase64Test, PaddingOptionalFailsOnlyOnASingleCharacter) {
  auto decode = [](const char* s) {
    return VQASVBase64::baseDecodeLengthCharsetRequirePadding(reinterpret_cast<const uint8_t*>(s), strlen(s),
                                   kSVBase64DecodeChars, false);
  };
  EXPECT_EQ(decode("aGk"), std::string("hi"));
  EXPECT_EQ(decode("aA"), std::string("h"));
  EXPECT_EQ(decode("aGkxa"), std::nullopt);
}

TEST(VQASVBase64Test, TablesMatchTheAlphabet) {
  EXPECT_EQ(kSVBase64DecodeChars['A'], 0);
  EXPECT_EQ(kSVBase64DecodeChars['z'], 51);
  EXPECT_EQ(kSVBase64DecodeChars['9'], 61);
  EXPECT_EQ(kSVBase64DecodeChars['+'], 62);
  EXPECT_EQ(kSVBase64DecodeChars['/'], 63);
  EXPECT_EQ(kSVBase64DecodeChars['='], 99);
  EXPECT_EQ(kSVBase64DecodeChars[0x80], 99);
  for (int c : {9, 10, 11, 12, 13, 32, 160, 255}) EXPECT_TRUE(IsSVSpace(uint8_t(c))) << c;
  for (int c : {0, 8, 14, 31, 33, 159, 254}) EXPECT_FALSE(IsSVSpace(uint8_t(c))) << c;
}

}  // namespace
}  // namespace webproxy
