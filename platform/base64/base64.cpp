/*
 * Converts between bytes and Base64 text in the standard and URL alphabets. Encoding packs three
 * bytes into a 24-bit number and writes it as four digits; decoding shifts six bits per digit into
 * an accumulator and takes a byte out whenever eight are ready. Decoding settles padding and
 * length before it looks at any digit.
 */
#include "platform/base64/base64.h"

#include <cstdint>

namespace velacord::base64 {
namespace {

constexpr char kStandardDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c, Alphabet alphabet) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  const bool standard = alphabet != Alphabet::kUrl;
  const bool url = alphabet != Alphabet::kStandard;
  if ((c == '+' && standard) || (c == '-' && url)) return 62;
  if ((c == '/' && standard) || (c == '_' && url)) return 63;
  return -1;
}

// Starts from a new result, so bytes decoded before the error are dropped and `bytes` stays empty.
DecodeResult failure(DecodeError error, size_t at = 0) {
  DecodeResult result;
  result.error = error;
  result.at = at;
  return result;
}

}  // namespace

size_t encodedSize(size_t byteCount, bool pad) {
  if (pad) return (byteCount + 2) / 3 * 4;
  // A rest of one byte takes two digits and a rest of two takes three: 4 bytes give 4 + 2 = 6,
  // against 8 when padded.
  return byteCount / 3 * 4 + (byteCount % 3 == 0 ? 0 : byteCount % 3 + 1);
}

std::string encode(std::string_view bytes, Alphabet alphabet, bool pad) {
  const char* digits = alphabet == Alphabet::kUrl ? kUrlDigits : kStandardDigits;
  std::string out;
  out.reserve(encodedSize(bytes.size(), pad));
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The cast to uint8_t comes first because char may be signed: a byte such as 0xfb would
    // otherwise spread ones into the high bits and index past the digit table.
    const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) |
                       (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    out += digits[(n >> 6) & 63];
    out += digits[n & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    if (rest == 2) out += digits[(n >> 6) & 63];
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

DecodeResult decode(std::string_view text, Alphabet alphabet, Padding padding) {
  size_t end = text.size();
  size_t pads = 0;
  // At most two "=" are taken off; a third stays in the text and is refused as a bad character, as
  // in "Z===" at index 1.
  while (end > 0 && text[end - 1] == '=' && pads < 2) {
    --end;
    ++pads;
  }
  if (pads > 0 && text.size() % 4 != 0) return failure(DecodeError::kMisplacedPadding);
  if (end % 4 == 1 || (padding == Padding::kRequired && text.size() % 4 != 0)) {
    return failure(DecodeError::kBadLength);
  }
  DecodeResult result;
  result.bytes.reserve(end / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    const int d = sextet(text[i], alphabet);
    if (d < 0) return failure(DecodeError::kBadCharacter, i);
    // Old bits shifted out at the top are already written. For "Zg", 25 * 64 + 32 = 1632 holds 12
    // bits; 1632 >> 4 is 102, "f", and the last 4 bits are ignored.
    acc = (acc << 6) | uint32_t(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.bytes.push_back(char((acc >> bits) & 0xFF));
    }
  }
  return result;
}

}  // namespace velacord::base64
