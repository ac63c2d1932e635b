/*
 * Converts between text and numbers and wraps the shared Base64 code for the meeting records. The
 * number parsers must use up the whole text and answer none on failure, while parseDecimalOrThrow
 * and the Base64 decoders raise MeetingFormatError. The Base64 work is done in base64_text, whose
 * format error asModelError translates, so callers meet one error kind.
 */
#include "app/meeting/model/data/model_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/meeting/model/data/model_errors.h"
#include "app/services/base64_text.h"

namespace model_text {

// Blanks are not skipped: " 5", "5 " and a lone "-" all give none, as does a value outside 64
// bits.
std::optional<int64_t> parseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  // The negative range reaches one further, so the magnitude 9223372036854775808 is accepted only
  // after a minus.
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = uint64_t(c - '0');
    // Tested before multiplying, so value never passes limit. With the positive limit and value
    // 922337203685477580, a next digit 7 still fits, but 8 gives (limit - 8) / 10 =
    // 922337203685477579 and ends in none.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // The smallest integer has no positive counterpart in int64_t, so it can't be made by negation.
  if (negative) return value == limit ? std::numeric_limits<int64_t>::min() : -int64_t(value);
  return int64_t(value);
}

int64_t parseDecimalOrThrow(std::string_view text) {
  auto v = parseDecimal(text);
  if (!v) throw MeetingFormatError("not a decimal integer: \"" + std::string(text) + "\"");
  return *v;
}

std::optional<double> parseReal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  // from_chars takes a leading minus but no plus.
  if (body.front() == '+') body.remove_prefix(1);
  if (body == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (body == "Infinity") return std::numeric_limits<double>::infinity();
  if (body == "-Infinity") return -std::numeric_limits<double>::infinity();
  // Only digits, a point, signs and an exponent: the runtime's other spellings
  // of infinity and NaN ("inf", "nan") are not numbers here.
  for (char c : body) {
    bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // A partly read text is refused: "1.5e" stops before the "e". "1e999" fails as out of range.
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

std::string formatReal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::array<char, 64> buf{};
  double magnitude = std::fabs(value);
  // From 1e-6 up to but not including 1e21 the plain form is used; its digits fit the 64-character
  // buffer.
  if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    std::string out(buf.data(), end);
    if (out.find('.') == std::string::npos) out += ".0";
    if (value == 0 && std::signbit(value)) out = "-0.0";
    return out;
  }
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  std::string out(buf.data(), end);
  // "1.5e-07" is written "1.5e-7", "1e+21" keeps its sign.
  size_t e = out.find('e');
  // For 1.5e-7 to_chars gives "1.5e-07": mantissa "1.5", sign "-", digits "07", which are cut to
  // "7".
  std::string mantissa = out.substr(0, e);
  char sign = out[e + 1];
  std::string digits = out.substr(e + 2);
  while (digits.size() > 1 && digits.front() == '0') digits.erase(0, 1);
  return mantissa + "e" + sign + digits;
}

namespace {
// The shared decoder's errors become this model's format errors.
template <typename F>
std::string asModelError(F&& decode) {
  try {
    return decode();
  } catch (const base64_text::Base64FormatError& e) {
    throw MeetingFormatError(e.what());
  }
}
}  // namespace

std::string decodeBase64(std::string_view text) {
  return asModelError([&] { return base64_text::decode(text); });
}

std::string encodeBase64(std::string_view bytes) { return base64_text::encode(bytes); }

bool isValidUtf8(std::string_view s) { return base64_text::isValidUtf8(s); }

// decodeBase64 alone returns raw bytes; use this one where the result is handled as text.
std::string decodeBase64Utf8(std::string_view text) {
  std::string bytes = decodeBase64(text);
  if (!isValidUtf8(bytes)) throw MeetingFormatError("Base64 text is not valid UTF-8");
  return bytes;
}

std::string base64Decode(std::string_view text) {
  return asModelError([&] { return base64_text::decodeQueryUtf8(text); });
}

}  // namespace model_text
