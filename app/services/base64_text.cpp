#include "app/services/base64_text.h"

#include <cstdint>
#include <utility>

#include "platform/base64/base64.h"

namespace base64_text {
namespace {

bool isWhiteSpace(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point;
// 0 when the bytes there are no such sequence.
size_t sequenceAt(std::string_view s, size_t at, uint32_t& cp) {
  const uint8_t c = uint8_t(s[at]);
  size_t n;
  if (c < 0x80) {
    cp = c;
    return 1;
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
    return 0;
  }
  if (at + n >= s.size()) return 0;
  for (size_t k = 1; k <= n; ++k) {
    const uint8_t cc = uint8_t(s[at + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are no character.
  if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n + 1;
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
  uint32_t cp = 0;
  for (size_t i = 0, n; i < s.size(); i += n)
    if ((n = sequenceAt(s, i, cp)) == 0) return false;
  return true;
}

std::string replaceWhitespace(std::string_view text, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = sequenceAt(text, i, cp);
    if (n == 0) {
      out.push_back(text[i++]);
    } else {
      if (isWhiteSpace(cp)) {
        out.append(with);
      } else {
        out.append(text.substr(i, n));
      }
      i += n;
    }
  }
  return out;
}

std::string decodeQueryUtf8(std::string_view text) {
  std::string bytes = decode(replaceWhitespace(text, "-"));
  if (!isValidUtf8(bytes)) throw Base64FormatError("Base64 text is not valid UTF-8");
  return bytes;
}

}  // namespace base64_text
