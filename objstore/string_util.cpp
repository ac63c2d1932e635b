/*
 * Text helpers for trimming, splitting, hex, base64, URL encoding and byte sizes. The request
 * signer builds its canonical text from trim() and url_encode() and its signatures from hex(), so
 * a change to their output changes every signature.
 */
#include "objstore/string_util.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/base64/base64.h"

namespace tarvo::obx::cppsdk {

const std::string StringUtil::EMPTY_CHARS = std::string(" \n\t\r\v\f");
const std::string StringUtil::BASE64_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string StringUtil::trim(const std::string& text, const std::string& chars) {
  size_t first = text.find_first_not_of(chars);
  // Text made up only of trimmed characters, or empty text, gives an empty result.
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(chars);
  return text.substr(first, last - first + 1);
}

std::string StringUtil::lower(const std::string& text) {
  std::string out = text;
  // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void StringUtil::split(const std::string& text, std::vector<std::string>& out,
                       const std::string& separator, int max) {
  out.clear();
  // An empty separator would match at the same place forever, so the text is kept whole.
  if (max == 1 || separator.empty()) {
    out.push_back(text);
    return;
  }
  size_t begin = 0;
  // One slot is kept for the rest: "a,b,c" with max 2 gives "a" and "b,c".
  while (max == 0 || int(out.size()) < max - 1) {
    size_t at = text.find(separator, begin);
    if (at == std::string::npos) break;
    out.push_back(text.substr(begin, at - begin));
    begin = at + separator.size();
  }
  // Runs even when nothing is left, so "a," gives "a" and an empty piece, and empty text gives one
  // empty piece.
  out.push_back(text.substr(begin));
}

std::string StringUtil::hex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xf];
  }
  return out;
}

std::string StringUtil::to_string(int32_t number) { return std::to_string(number); }

std::string StringUtil::base64_encode(const std::string& bytes) {
  return velacord::base64::encode(bytes);
}

std::string StringUtil::base64_decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) {
      // A character missing at the end counts as padding.
      v[k] = i + k < text.size() ? base64_value(text[i + k]) : -1;
    }
    if (v[0] < 0) break;
    // A group's first byte is always produced, a padding second character
    // worth no bits.
    out += char((v[0] << 2) | (std::max(v[1], 0) >> 4));
    if (v[1] < 0 || v[2] < 0) break;
    // "TWE=" has the values 19, 22, 4 and -1: the first byte is 76 | 1 = 77 ('M'), this one is 96
    // | 1 = 97 ('a'), and the padding then ends the loop.
    out += char(((v[1] & 15) << 4) | (v[2] >> 2));
    if (v[3] < 0) break;
    out += char(((v[2] & 3) << 6) | v[3]);
  }
  return out;
}

std::string StringUtil::url_encode(const std::string& text, bool encode_slash) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Three characters per byte is the worst case, when every byte is escaped.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // The bound keeps a locale's letters above 127 from passing unescaped.
    if (std::isalnum(c) && c < 128) {
      out += char(c);
    } else if (c == '-' || c == '.' || c == '_' || c == '~' || (c == '/' && !encode_slash)) {
      out += char(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string StringUtil::url_decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%" or "%4" at the end is copied. A "+" stays a
    // plus and does not become a blank.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Splits the text into leading digits and dots and a unit in either case: "1.5kb" gives 1536. A
// missing number counts as 0, so "KB" succeeds with 0. Signs and blanks are not skipped: "1 KB"
// fails because its unit is " KB".
bool StringUtil::byteunit2double(const std::string& text, double* out) {
  size_t n = 0;
  while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == '.')) ++n;
  std::string number = text.substr(0, n);
  double value = 0;
  if (!number.empty()) {
    char* end = nullptr;
    value = strtod(number.c_str(), &end);
    // strtod stops at a second dot, so "1.2.3" is refused and the output is left untouched.
    if (end != number.c_str() + number.size()) return false;
  }
  *out = value;
  std::string unit;
  for (size_t i = n; i < text.size(); ++i) unit += char(std::toupper(static_cast<unsigned char>(text[i])));
  if (unit.empty() || unit == "B") return true;
  if (unit == "K" || unit == "KB") {
    *out = value * 1024;
    return true;
  }
  if (unit == "M" || unit == "MB") {
    *out = value * 1048576;
    return true;
  }
  // An unknown unit fails, but the unscaled number has already been stored.
  return false;
}

// Fractions are cut off, so "1.5B" gives 1. The output may be written even when the result is
// false: "5G" stores 5. Only an out-of-range value leaves it untouched.
bool StringUtil::byteunit2int(const std::string& text, int64_t* out) {
  double value = 0;
  bool ok = byteunit2double(text, &value);
  // Out-of-range values would make the conversion undefined.
  if (!(value > -9.2e18 && value < 9.2e18)) return false;
  *out = int64_t(value);
  return ok;
}

}  // namespace tarvo::obx::cppsdk
