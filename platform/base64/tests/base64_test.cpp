/*
 * Checks the Base64 functions against fixed vectors, refused inputs and round trips. The vectors
 * pin the exact text and the size calculation, the refusals pin both the error kind and its index,
 * and the round trips cover binary data in both alphabets.
 */
#include "platform/base64/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace velacord::base64 {
namespace {

TEST(Base64Test, EncodesTheRfcVectorsPaddedAndUnpadded) {
  struct Case {
    std::string bytes, padded, bare;
  };
  const Case cases[] = {{"", "", ""},
                        {"f", "Zg==", "Zg"},
                        {"fo", "Zm8=", "Zm8"},
                        {"foo", "Zm9v", "Zm9v"},
                        {"foob", "Zm9vYg==", "Zm9vYg"},
                        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
                        {"foobar", "Zm9vYmFy", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.padded);
    EXPECT_EQ(encode(c.bytes, Alphabet::kStandard, false), c.bare);
    EXPECT_EQ(encodedSize(c.bytes.size()), c.padded.size());
    EXPECT_EQ(encodedSize(c.bytes.size(), false), c.bare.size());
    // Both forms must decode under the default optional padding; only the padded one is then tried
    // with padding required.
    for (const auto& text : {c.padded, c.bare}) {
      auto r = decode(text);
      ASSERT_TRUE(r.ok()) << text;
      EXPECT_EQ(r.bytes, c.bytes);
    }
    EXPECT_TRUE(decode(c.padded, Alphabet::kStandard, Padding::kRequired).ok());
  }
}

TEST(Base64Test, TheAlphabetDecidesTheTwoLastDigits) {
  // In groups of six bits these bytes are 62, 63, 62, 63, so the text consists solely of the
  // digits in which the alphabets differ.
  const std::string bytes("\xfb\xff\xbf", 3);
  EXPECT_EQ(encode(bytes), "+/+/");
  EXPECT_EQ(encode(bytes, Alphabet::kUrl), "-_-_");
  EXPECT_EQ(encode(bytes, Alphabet::kEither), "+/+/");
  EXPECT_EQ(decode("-_-_", Alphabet::kUrl).bytes, bytes);
  EXPECT_EQ(decode("+_-/", Alphabet::kEither).bytes, bytes);
  EXPECT_EQ(decode("-_-_").error, DecodeError::kBadCharacter);
  EXPECT_EQ(decode("+/+/", Alphabet::kUrl).error, DecodeError::kBadCharacter);
}

TEST(Base64Test, RefusesWhatIsNotBase64AndSaysWhere) {
  struct Case {
    const char* text;
    Padding padding;
    DecodeError error;
    size_t at;
  };
  // An "=" followed by another character is not padding, so "Zg=a" fails at index 2. "Zg=" does
  // end in padding but has three characters, not whole groups of four. In "====" two are taken off
  // and the third from the end... is never reached, as index 0 already fails.
  const Case cases[] = {
      {"Zm9v!mFy", Padding::kOptional, DecodeError::kBadCharacter, 4},
      {"Zm9vYmF ", Padding::kOptional, DecodeError::kBadCharacter, 7},
      {"Zg=a", Padding::kOptional, DecodeError::kBadCharacter, 2},
      {"Z===", Padding::kOptional, DecodeError::kBadCharacter, 1},
      {"====", Padding::kOptional, DecodeError::kBadCharacter, 0},
      {"Zg=", Padding::kOptional, DecodeError::kMisplacedPadding, 0},
      {"Zm9vZg=", Padding::kOptional, DecodeError::kMisplacedPadding, 0},
      {"==", Padding::kOptional, DecodeError::kMisplacedPadding, 0},
      {"Z", Padding::kOptional, DecodeError::kBadLength, 0},
      {"Zm9vY", Padding::kOptional, DecodeError::kBadLength, 0},
      {"Zm8", Padding::kRequired, DecodeError::kBadLength, 0},
  };
  for (const auto& c : cases) {
    auto r = decode(c.text, Alphabet::kStandard, c.padding);
    EXPECT_EQ(r.error, c.error) << c.text;
    // Padding and length errors leave the index at 0; only a bad character sets it.
    EXPECT_EQ(r.at, c.at) << c.text;
    EXPECT_TRUE(r.bytes.empty()) << c.text;
  }
}

TEST(Base64Test, EveryByteSurvivesTheRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  // Steps of 37 give lengths 0, 37, 74 and on to 222, whose remainders by 3 run 0, 1, 2, so whole
  // groups and both short endings are covered.
  for (size_t n = 0; n <= bytes.size(); n += 37) {
    const std::string part = bytes.substr(0, n);
    for (auto alphabet : {Alphabet::kStandard, Alphabet::kUrl}) {
      for (bool pad : {true, false}) {
        auto r = decode(encode(part, alphabet, pad), alphabet);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.bytes, part);
      }
    }
  }
}

}  // namespace
}  // namespace velacord::base64
