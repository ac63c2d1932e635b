#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

class OBX_API StringUtil {
 public:
  // Blank, line feed, tab, carriage return, vertical tab, form feed.
  static const std::string EMPTY_CHARS;
  // The RFC 4648 alphabet followed by the padding character.
  static const std::string BASE64_CHARS;

  static std::string trim(const std::string& text, const std::string& chars = EMPTY_CHARS);
  static std::string lower(const std::string& text);
  // With `max` 0 every separator cuts; with N > 1 at most N - 1 cuts are made
  // and the last piece holds the rest; with 1 the list holds the whole text.
  static void split(const std::string& text, std::vector<std::string>& out,
                    const std::string& separator, int max = 0);
  static std::string hex(const unsigned char* bytes, size_t count);
  static std::string to_string(int32_t number);
  static std::string base64_encode(const std::string& bytes);
  // Stops at the first padding character, or at a character outside the alphabet.
  static std::string base64_decode(const std::string& text);
  // Letters, digits, "-._~" (and "/" unless `encode_slash`) are kept; every other
  // byte becomes %XX with upper-case digits.
  static std::string url_encode(const std::string& text, bool encode_slash);
  // A "%" not followed by two hexadecimal digits is copied as it is.
  static std::string url_decode(const std::string& text);
  static bool byteunit2double(const std::string& text, double* out);
  static bool byteunit2int(const std::string& text, int64_t* out);
};

}  // namespace tarvo::obx::cppsdk
