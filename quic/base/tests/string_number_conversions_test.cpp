/*
 * Pins down the conversions between numbers and text, including the value left behind when parsing
 * fails. The parsers write their output even when they return false: the digits read so far, or
 * the nearest limit on overflow. Most cases sit in tables, with the output preset to a value that
 * no row expects, so an output left unwritten would show. The last test covers printf-style
 * formatting into strings.
 */
#include "quic/base/string_number_conversions.h"

#include <gtest/gtest.h>

#include <limits>

#include "quic/base/string_printf.h"

namespace base {
namespace {

TEST(NumberConversionsTest, IntegersToText) {
  EXPECT_EQ(IntToString(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Uint64ToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(UintToString(42u), "42");
  EXPECT_EQ(IntToString16(-7), u"-7");
  EXPECT_EQ(SizeTToString(123), "123");
}

TEST(NumberConversionsTest, StringToIntTable) {
  struct Case {
    const char* in;
    int value;
    bool ok;
  };
  // Blanks around the number make the result false although the value is still parsed. A stray
  // character stops the parse, so 12a3 leaves 12, and 2147483648 is one too many and leaves the
  // maximum.
  const Case cases[] = {
      {"42", 42, true},
      {" 42", 42, false},
      {"42 ", 42, false},
      {"+42", 42, true},
      {"-42", -42, true},
      {"", 0, false},
      {"-", 0, false},
      {"+", 0, false},
      {"+-1", 0, false},
      {"12a3", 12, false},
      {"2147483648", 2147483647, false},
      {"-2147483649", -2147483648, false},
      {"99999999999", 2147483647, false},
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483648, true},
      {"   ", 0, false},
  };
  for (const Case& c : cases) {
    int out = 12345;
    EXPECT_EQ(StringToInt(StringPiece(c.in), &out), c.ok) << c.in;
    EXPECT_EQ(out, c.value) << c.in;
    // Widens character by character, which is right only because the table is plain ASCII.
    string16 in16(c.in, c.in + strlen(c.in));
    out = 12345;
    EXPECT_EQ(StringToInt(StringPiece16(in16), &out), c.ok) << c.in;
    EXPECT_EQ(out, c.value) << c.in;
  }
}

TEST(NumberConversionsTest, UnsignedAndHexParsers) {
  unsigned u = 9;
  // A minus sign is refused for unsigned types even before a zero, and the output becomes 0.
  EXPECT_FALSE(StringToUint(StringPiece("-0"), &u));
  EXPECT_EQ(u, 0u);
  uint64_t u64 = 0;
  EXPECT_FALSE(StringToUint64(StringPiece("18446744073709551616"), &u64));
  EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
  EXPECT_TRUE(StringToUint64(StringPiece("18446744073709551615"), &u64));
  int64_t i64 = 0;
  EXPECT_TRUE(StringToInt64(StringPiece("-9223372036854775808"), &i64));
  EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
  struct HexCase {
    const char* in;
    int32_t value;
    bool ok;
  };
  // The prefix 0x without digits fails. 80000000 is 2^31, one above the largest int32_t, while the
  // same digits with a minus sign are exactly the smallest.
  const HexCase cases[] = {
      {"ff", 255, true},
      {"0x1", 1, true},
      {"0X1F", 31, true},
      {"0x", 0, false},
      {"-0x10", -16, true},
      {"80000000", 2147483647, false},
      {"-80000000", std::numeric_limits<int32_t>::min(), true},
  };
  for (const HexCase& c : cases) {
    int32_t out = 77;
    EXPECT_EQ(HexStringToInt(StringPiece(c.in), &out), c.ok) << c.in;
    EXPECT_EQ(out, c.value) << c.in;
  }
  uint32_t u32 = 0;
  EXPECT_TRUE(HexStringToUInt(StringPiece("FFFFFFFF"), &u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(HexStringToUInt(StringPiece("100000000"), &u32));
  EXPECT_EQ(u32, 4294967295u);
  uint64_t h64 = 0;
  EXPECT_TRUE(HexStringToUInt64(StringPiece("FFFFFFFFFFFFFFFF"), &h64));
  EXPECT_EQ(h64, std::numeric_limits<uint64_t>::max());
}

TEST(NumberConversionsTest, HexBytes) {
  const uint8_t bytes[] = {0x01, 0xAB};
  EXPECT_EQ(HexEncode(bytes, 2), "01AB");
  EXPECT_EQ(HexEncode(bytes, 0), "");
  struct Case {
    const char* in;
    bool ok;
    std::vector<uint8_t> out;
  };
  // An odd length is refused before anything is written, but 01zz fails only at its second pair
  // and leaves the first byte in the output. Empty input counts as a failure too.
  const Case cases[] = {
      {"01ab", true, {1, 171}}, {"abc", false, {}}, {"01zz", false, {1}}, {"", false, {}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(HexStringToBytes(c.in, &out), c.ok) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  EXPECT_EQ(HexDigitToInt(L'b'), 11);
  EXPECT_EQ(HexDigitToInt(L'F'), 15);
  // A character that is no hex digit gives 0, the same as the digit 0, so callers have to validate
  // first.
  EXPECT_EQ(HexDigitToInt(L'g'), 0);
}

TEST(StringPrintfTest, FormatsAcrossBufferSizes) {
  EXPECT_EQ(StringPrintf("%d-%s", 7, "x"), "7-x");
  // With the terminator, 1023 characters need exactly 1024 bytes, 1024 need one more, and 5000 lie
  // well beyond.
  for (size_t len : {size_t{1023}, size_t{1024}, size_t{5000}}) {
    std::string big(len, 'q');
    EXPECT_EQ(StringPrintf("%s", big.c_str()), big) << len;
  }
  std::string dst = "keep";
  StringAppendF(&dst, "%03d", 5);
  EXPECT_EQ(dst, "keep005");
  EXPECT_EQ(SStringPrintf(&dst, "%s", "new"), "new");
  // Formatting must leave the caller's errno as it was.
  errno = 42;
  StringPrintf("%d", 1);
  EXPECT_EQ(errno, 42);
}

}  // namespace
}  // namespace base
