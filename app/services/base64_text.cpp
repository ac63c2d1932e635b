#include "app/services/base64_text.h"

#include <cstdint>
#include <utility>

#include "platform/base64/base64.h"

namespace base64_text {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string decode(std::string_view text) {
  namespace b64 = velacord::base64;
  b64::DecodeResult r = b64::decode(text, b64::Alphabet::kEither, b64::Padding::kOptional);
  switch (r.error) {
    case b64::DecodeError::kNone:
      return std::move(r.bytes);
    case b64::DecodeError::kMisplacedPadding:
      throw Base64FormatError("Base64 padding is misplaced");
    case b64::DecodeError::kBadLength:
      throw Base64FormatError("Base64 text has an impossible length");
    case b64::DecodeError::kBadCharacter:
      break;
  }
  throw Base64FormatError("not a Base64 character at " + std::to_string(r.at));
}

std::string encode(std::string_view bytes) { return velacord::base64::encode(bytes); }

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const uint8_t cc = uint8_t(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

std::string decodeQueryUtf8(std::string_view text) {
  std::string cleaned(text);
  for (char& c : cleaned)
    if (isSpace(c)) c = '-';
  std::string bytes = decode(cleaned);
  if (!isValidUtf8(bytes)) throw Base64FormatError("Base64 text is not valid UTF-8");
  return bytes;
}

}  // namespace base64_text
