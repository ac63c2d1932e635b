#include "app/services/base64_text.h"

#include <cstdint>
#include <utility>

#include "app/services/utf8_sequence.h"
#include "platform/base64/base64.h"

namespace base64_text {
namespace {

bool isWhiteSpace(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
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
    if ((n = utf8::sequenceAt(s, i, cp)) == 0) return false;
  return true;
}

std::string replaceWhitespace(std::string_view text, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = utf8::sequenceAt(text, i, cp);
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
