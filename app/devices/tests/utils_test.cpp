// Base64 of UTF-8 text as route data and device payloads carry it: a "+"
// turned into any whitespace character on the way still reads as sent, and
// text broken over lines reads whole.
#include "app/devices/utils.h"

#include <gtest/gtest.h>

namespace {

TEST(UtilsTest, WhitespaceInBase64ReadsAsMinusOrIsDropped) {
  const std::string text = "a?b>c";
  const std::string encoded = Utils::base64Encode(text);
  ASSERT_EQ(encoded, "YT9iPmM=");
  EXPECT_EQ(Utils::base64Decode("YT9iPmM="), text);
  // The "+" of "Pj4+" (">>>") arrives as a blank of any kind.
  for (const char* blank : {" ", "\t", "\xc2\xa0", "\xe3\x80\x80", "\xe2\x80\x8a"}) {
    SCOPED_TRACE(blank);
    EXPECT_EQ(Utils::base64Decode(std::string("Pj4") + blank), ">>>");
  }
  // Text broken over lines, also by a line or paragraph separator.
  for (const char* gap : {"\r\n", "\n ", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xc2\x85"}) {
    SCOPED_TRACE(gap);
    EXPECT_EQ(Utils::safeBase64Decode(std::string("YT9i") + gap + "PmM="), text);
  }
  EXPECT_THROW(Utils::base64Decode("Pj4\xe2\x80\x8b"), RouteDataFormatError);
}

}  // namespace
