#pragma once
// Percent coding of URL texts (RFC 3986), as the platform's string methods do
// it: decoding refuses a broken escape or bytes that are not UTF-8, encoding
// escapes every byte outside an allowed set as "%XX" in upper case.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Nullopt when a "%" is not followed by two hex digits or the result is not
// valid UTF-8. "+" stays "+".
std::optional<std::string> removingPercentEncoding(std::string_view text);

enum class AllowedCharacters {
  kUrlQuery,  // unreserved, sub-delims, ":", "@", "/", "?"
  kUrlLegal,  // every character a URL may hold unescaped, "#", "[" and "]" too
};

// Escapes each byte of `bytes` that is not in the set. The bytes are taken as
// they are, so a caller may hand in text of another encoding.
std::string addingPercentEncoding(std::string_view bytes, AllowedCharacters allowed);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

}  // namespace foundation
