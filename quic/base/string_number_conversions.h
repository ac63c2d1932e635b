// Integer and hexadecimal conversions. The parsers accept only a text that is
// entirely a number in range, yet always leave their best value in the output.
#ifndef QUIC_BASE_STRING_NUMBER_CONVERSIONS_H_
#define QUIC_BASE_STRING_NUMBER_CONVERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quic/base/string16.h"
#include "quic/base/string_piece.h"

namespace base {

// Decimal text without padding or grouping; negative values get a leading minus sign.
std::string IntToString(int value);
string16 IntToString16(int value);
std::string UintToString(unsigned value);
string16 UintToString16(unsigned value);
std::string Int64ToString(int64_t value);
string16 Int64ToString16(int64_t value);
std::string Uint64ToString(uint64_t value);
string16 Uint64ToString16(uint64_t value);
std::string SizeTToString(size_t value);
string16 SizeTToString16(size_t value);

// Leading or trailing space makes a parse fail. Out-of-range input stores the nearest limit:
// "99999999999" leaves the largest int. A leading plus sign is accepted, and a minus sign only by
// the signed versions.
bool StringToInt(StringPiece input, int* output);
bool StringToInt(StringPiece16 input, int* output);
bool StringToUint(StringPiece input, unsigned* output);
bool StringToUint(StringPiece16 input, unsigned* output);
bool StringToInt64(StringPiece input, int64_t* output);
bool StringToInt64(StringPiece16 input, int64_t* output);
bool StringToUint64(StringPiece input, uint64_t* output);
bool StringToUint64(StringPiece16 input, uint64_t* output);
bool StringToSizeT(StringPiece input, size_t* output);
bool StringToSizeT(StringPiece16 input, size_t* output);

// An optional "0x" or "0X" may precede the digits. The signed versions take a value, not a bit
// pattern, so "FFFFFFFF" fails in HexStringToInt but parses in HexStringToUInt.
bool HexStringToInt(StringPiece input, int32_t* output);
bool HexStringToUInt(StringPiece input, uint32_t* output);
bool HexStringToInt64(StringPiece input, int64_t* output);
bool HexStringToUInt64(StringPiece input, uint64_t* output);
// Expects an empty output, and an even, non-zero number of digits.
bool HexStringToBytes(const std::string& input, std::vector<uint8_t>* output);

std::string HexEncode(const void* bytes, size_t size);
// Logs and returns 0 when c is no hexadecimal digit.
int HexDigitToInt(wchar_t c);

}  // namespace base

#endif  // QUIC_BASE_STRING_NUMBER_CONVERSIONS_H_
