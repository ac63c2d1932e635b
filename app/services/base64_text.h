#pragma once
// Base64 as route data and signalling carry it: either alphabet, padding optional.
#include <stdexcept>
#include <string>
#include <string_view>

namespace base64_text {

// Input that is not Base64, or (for decodeUtf8) whose bytes are not UTF-8.
class Base64FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string decode(std::string_view text);
// Standard alphabet, padded.
std::string encode(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
// Every whitespace character is read as "-" first: a query decoder turns
// "+" into a blank. The result must be UTF-8.
std::string decodeQueryUtf8(std::string_view text);
// `text` with every whitespace character (Unicode White_Space, the ASCII
// blanks and the others such as U+00A0 and U+3000, in UTF-8) replaced by
// `with`; "" drops them. Bytes that are no UTF-8 stay as they are.
std::string replaceWhitespace(std::string_view text, std::string_view with);

}  // namespace base64_text
