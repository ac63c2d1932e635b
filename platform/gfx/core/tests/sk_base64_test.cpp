/*
 * Checks SkBase64 against fixed pairs and malformed input. Encoding and decoding both run in two
 * passes: a call with a null output gives the size, then a second call fills a buffer of that
 * size.
 */
#include "platform/gfx/core/sk_base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& s) {
  std::string out(SkBase64::Encode(s.data(), s.size(), nullptr), '\0');
  SkBase64::Encode(s.data(), s.size(), out.data());
  return out;
}

TEST(SkBase64Test, RoundTripsPublishedVectors) {
  // Lengths 0 to 6 cover each remainder modulo 3, and so two, one and no padding characters.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (auto [plain, coded] : vectors) {
    EXPECT_EQ(encode(plain), coded);
    size_t len = 0;
    ASSERT_EQ(SkBase64::Decode(coded, strlen(coded), nullptr, &len), SkBase64::kNoError) << coded;
    std::string out(len, '\0');
    ASSERT_EQ(SkBase64::Decode(coded, strlen(coded), out.data(), &len), SkBase64::kNoError);
    EXPECT_EQ(out, plain);
  }
}

TEST(SkBase64Test, RejectsBadInput) {
  size_t len = 0;
  EXPECT_EQ(SkBase64::Decode("Zm9v!", 5, nullptr, &len), SkBase64::kBadCharError);
  EXPECT_EQ(SkBase64::Decode("Zg=a", 4, nullptr, &len), SkBase64::kPadError);
  EXPECT_EQ(SkBase64::Decode("Zg===", 5, nullptr, &len), SkBase64::kPadError);
  // A single character carries 6 bits, too few for a byte.
  EXPECT_EQ(SkBase64::Decode("Z", 1, nullptr, &len), SkBase64::kPadError);
  // Unpadded input is accepted.
  EXPECT_EQ(SkBase64::Decode("Zg", 2, nullptr, &len), SkBase64::kNoError);
  // Two characters carry 12 bits, which hold one whole byte.
  EXPECT_EQ(len, 1u);
}

}  // namespace
