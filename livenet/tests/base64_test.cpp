/*
 * Checks Base64 in both directions: one table pairs plain text with its encoded form and
 * round-trips it, another lists text the decoder must accept or refuse.
 */
#include "livenet/base64.h"

#include <gtest/gtest.h>

namespace livenet {
namespace {

TEST(Base64Test, EncodesAndDecodes) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    const std::string plain = c.plain;
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
              c.encoded);
    auto decoded = base64_decode(c.encoded);
    // An empty input must still give a value holding no bytes, since an empty optional means
    // refusal.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
  // The bits regroup into the sextets 62, 63, 62, 63, which exercises the last two characters of
  // the alphabet.
  const uint8_t all[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(all, 3), "+/+/");
}

TEST(Base64Test, RefusesDamage) {
  struct Case {
    const char* text;
    bool ok;
    size_t bytes;
  };
  const Case cases[] = {
      {"Zm8", true, 2},        // an unpadded end stays accepted
      {"Zg", true, 1},
      {"Z", false, 0},         // a single leftover character
      {"Zm9vY", false, 0},
      {"Zm 9v", false, 0},     // outside the alphabet
      {"Zm9v!", false, 0},
      {"Zg==Zm8=", false, 0},  // padding inside
      {"Z===", false, 0},
      {"Zg=", false, 0},       // padding without its group's length
      {"Zm8==", false, 0},
      {"=", false, 0},
      {"Zm-v", false, 0},      // the URL alphabet is not this one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = base64_decode(c.text);
    EXPECT_EQ(decoded.has_value(), c.ok);
    // The byte count is compared only for accepted text, so it has no effect in the refused rows.
    if (decoded) EXPECT_EQ(decoded->size(), c.bytes);
  }
}

}  // namespace
}  // namespace livenet
