#pragma once
// Text conversions shared by the meeting records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model_text {

// A decimal integer with an optional sign, nothing else; none otherwise.
std::optional<int64_t> parseDecimal(std::string_view text);
// As parseDecimal, a format error when the text is not a decimal integer.
int64_t parseDecimalOrThrow(std::string_view text);
// A real number in decimal or exponent notation; none otherwise.
std::optional<double> parseReal(std::string_view text);

// Shortest text that reads back to the same value, always with a point or
// an exponent ("1.0", "0.05", "1e-7").
std::string formatReal(double value);

// Base64 with the standard or the URL-safe alphabet, padding optional.
// A format error for anything else.
std::string decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
// Base64 to UTF-8 text; a format error when either step fails.
std::string decodeBase64Utf8(std::string_view text);
// The service's variant: whitespace becomes "-" first, so a descriptor whose
// "+" turned into blanks on the way still decodes.
std::string base64Decode(std::string_view text);

}  // namespace model_text
