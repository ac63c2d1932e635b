/*
 * Turns integers into decimal text and parses decimal or hexadecimal text back, for 8-bit and
 * 16-bit strings. The public number functions are thin wrappers that pick the types and the base:
 * formatting runs through IntToStringT, parsing through StringToIntImpl, which reads each digit
 * with CharToDigit. HexStringToBytes and HexDigitToInt use CharToDigit directly. Nothing is kept
 * between calls.
 */
#include "quic/base/string_number_conversions.h"

#include <cctype>
#include <limits>
#include <type_traits>

#include "quic/base/logging.h"

namespace base {
namespace {

template <typename Str, typename Int>
Str IntToStringT(Int value) {
  using Unsigned = std::make_unsigned_t<Int>;
  // Three characters per byte are enough, plus one for a sign: a 4-byte int gets 13, and
  // "-2147483648" needs 11.
  constexpr size_t kOutputBufSize = 3 * sizeof(Int) + std::numeric_limits<Int>::is_signed;
  typename Str::value_type outbuf[kOutputBufSize];
  Unsigned res = static_cast<Unsigned>(value);
  bool negative = false;
  if constexpr (std::numeric_limits<Int>::is_signed) {
    if (value < 0) {
      negative = true;
      // Negating in the unsigned type gives the magnitude even for the minimum, whose positive
      // value doesn't fit the signed type: -2147483648 becomes 2147483648.
      res = static_cast<Unsigned>(0) - res;
    }
  }
  auto* end = outbuf + kOutputBufSize;
  auto* i = end;
  // Digits come out lowest first, so the buffer is filled from its end. The body runs at least
  // once, which makes 0 print as "0".
  do {
    --i;
    *i = static_cast<typename Str::value_type>('0' + res % 10);
    res /= 10;
  } while (res != 0);
  if (negative) *--i = '-';
  return Str(i, end);
}

// Writes digit only on success. Letters count only in base 16, in either case, so 'f' and 'F' both
// give 15.
template <typename Char>
bool CharToDigit(Char c, int base, uint8_t* digit) {
  if (c >= '0' && c <= '9' && c < '0' + (base < 10 ? base : 10)) {
    *digit = static_cast<uint8_t>(c - '0');
    return true;
  }
  if (base == 16) {
    if (c >= 'a' && c <= 'f') {
      *digit = static_cast<uint8_t>(c - 'a' + 10);
      return true;
    }
    if (c >= 'A' && c <= 'F') {
      *digit = static_cast<uint8_t>(c - 'A' + 10);
      return true;
    }
  }
  return false;
}

template <typename Char>
bool IsSpace(Char c) {
  if constexpr (sizeof(Char) == 1) {
    // isspace is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  } else {
    // Units above 0x7F are never treated as space, which also keeps the argument within the range
    // isspace accepts.
    return c <= 0x7F && std::isspace(static_cast<int>(c)) != 0;
  }
}

// Parses an optional sign and then digits, stopping at the first bad one with the value so far in
// output. "12ab" stores 12 and returns false; "12" returns true.
template <typename Int, int kBase, typename Piece>
bool StringToIntImpl(Piece input, Int* output) {
  bool valid = true;
  auto begin = input.begin();
  auto end = input.end();
  while (begin != end && IsSpace(*begin)) {
    // Leading space spoils the result but not the value: " 42" stores 42 and returns false.
    valid = false;
    ++begin;
  }
  if (begin == end) {
    *output = 0;
    return false;
  }
  bool negative = false;
  if (*begin == '-') {
    // An unsigned target rejects any minus sign, even in "-0".
    if (!std::numeric_limits<Int>::is_signed) {
      *output = 0;
      return false;
    }
    negative = true;
    ++begin;
  } else if (*begin == '+') {
    ++begin;
  }
  // The prefix is skipped only when something follows it. A bare "0x" therefore parses as the
  // digit 0 followed by a bad 'x', and fails with output 0. The sign comes before the prefix, as
  // in "-0x10".
  if (kBase == 16 && end - begin > 2 && *begin == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
    begin += 2;
  }
  *output = 0;
  // Reached by a lone sign, which has no digits.
  if (begin == end) return false;
  constexpr Int kMax = std::numeric_limits<Int>::max();
  constexpr Int kMin = std::numeric_limits<Int>::min();
  for (auto current = begin; current != end; ++current) {
    uint8_t digit = 0;
    if (!CharToDigit(*current, kBase, &digit)) return false;
    // The first digit always fits, so the range is checked only from the second on.
    if (current != begin) {
      if (!negative) {
        // Tests before multiplying, because signed overflow would be undefined. For int, kMax / 10
        // is 214748364 and the remainder 7, so "2147483648" arrives here with digit 8, stores
        // 2147483647 and fails.
        if (*output > kMax / kBase || (*output == kMax / kBase && digit > kMax % kBase)) {
          *output = kMax;
          return false;
        }
      } else {
        // Negative numbers are built downwards, since the minimum has no positive counterpart. For
        // int the remainder is -8, so "-2147483648" passes, while a last digit of 9 stores the
        // minimum and fails.
        if (*output < kMin / kBase || (*output == kMin / kBase && digit > -(kMin % kBase))) {
          *output = kMin;
          return false;
        }
      }
    }
    if (!negative) {
      *output = static_cast<Int>(*output * kBase + digit);
    } else {
      *output = static_cast<Int>(*output * kBase - digit);
    }
  }
  // Still false if leading space was skipped, although every digit was read.
  return valid;
}

}  // namespace

std::string IntToString(int value) { return IntToStringT<std::string>(value); }
string16 IntToString16(int value) { return IntToStringT<string16>(value); }
std::string UintToString(unsigned value) { return IntToStringT<std::string>(value); }
string16 UintToString16(unsigned value) { return IntToStringT<string16>(value); }
std::string Int64ToString(int64_t value) { return IntToStringT<std::string>(value); }
string16 Int64ToString16(int64_t value) { return IntToStringT<string16>(value); }
std::string Uint64ToString(uint64_t value) { return IntToStringT<std::string>(value); }
string16 Uint64ToString16(uint64_t value) { return IntToStringT<string16>(value); }
std::string SizeTToString(size_t value) { return IntToStringT<std::string>(value); }
string16 SizeTToString16(size_t value) { return IntToStringT<string16>(value); }

bool StringToInt(StringPiece input, int* output) { return StringToIntImpl<int, 10>(input, output); }
bool StringToInt(StringPiece16 input, int* output) {
  return StringToIntImpl<int, 10>(input, output);
}
bool StringToUint(StringPiece input, unsigned* output) {
  return StringToIntImpl<unsigned, 10>(input, output);
}
bool StringToUint(StringPiece16 input, unsigned* output) {
  return StringToIntImpl<unsigned, 10>(input, output);
}
bool StringToInt64(StringPiece input, int64_t* output) {
  return StringToIntImpl<int64_t, 10>(input, output);
}
bool StringToInt64(StringPiece16 input, int64_t* output) {
  return StringToIntImpl<int64_t, 10>(input, output);
}
bool StringToUint64(StringPiece input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 10>(input, output);
}
bool StringToUint64(StringPiece16 input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 10>(input, output);
}
bool StringToSizeT(StringPiece input, size_t* output) {
  return StringToIntImpl<size_t, 10>(input, output);
}
bool StringToSizeT(StringPiece16 input, size_t* output) {
  return StringToIntImpl<size_t, 10>(input, output);
}
bool HexStringToInt(StringPiece input, int32_t* output) {
  return StringToIntImpl<int32_t, 16>(input, output);
}
bool HexStringToUInt(StringPiece input, uint32_t* output) {
  return StringToIntImpl<uint32_t, 16>(input, output);
}
bool HexStringToInt64(StringPiece input, int64_t* output) {
  return StringToIntImpl<int64_t, 16>(input, output);
}
bool HexStringToUInt64(StringPiece input, uint64_t* output) {
  return StringToIntImpl<uint64_t, 16>(input, output);
}

// Reads two digits per byte, high half first: "0AfF" gives 0x0A, 0xFF. No "0x" prefix is accepted.
// On a bad digit the bytes already decoded stay in output, so callers must go by the return value.
bool HexStringToBytes(const std::string& input, std::vector<uint8_t>* output) {
  QUIC_DCHECK_EQ(output->size(), 0u);
  size_t count = input.size();
  if (count == 0 || (count % 2) != 0) return false;
  for (size_t i = 0; i < count / 2; ++i) {
    uint8_t msb = 0;
    uint8_t lsb = 0;
    if (!CharToDigit(input[i * 2], 16, &msb) || !CharToDigit(input[i * 2 + 1], 16, &lsb))
      return false;
    output->push_back(static_cast<uint8_t>((msb << 4) | lsb));
  }
  return true;
}

// Writes two uppercase digits per byte, so 0x0A, 0xFF becomes "0AFF", and HexStringToBytes can
// read any non-empty result back.
std::string HexEncode(const void* bytes, size_t size) {
  static const char kHexChars[] = "0123456789ABCDEF";
  std::string ret(size * 2, '\0');
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    ret[i * 2] = kHexChars[(p[i] >> 4) & 0xf];
    ret[i * 2 + 1] = kHexChars[p[i] & 0xf];
  }
  return ret;
}

int HexDigitToInt(wchar_t c) {
  uint8_t digit = 0;
  if (!CharToDigit(c, 16, &digit)) {
    logging::LogMessage(__FILE__, __LINE__, "IsHexDigit(c)");
    // The same value as for '0', so a caller that must tell them apart has to check the character
    // beforehand.
    return 0;
  }
  return digit;
}

}  // namespace base
