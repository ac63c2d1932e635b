#pragma once
// Decoding of route data: Base64 of UTF-8 text, in either alphabet.
#include <stdexcept>
#include <string>

// Input that is not Base64 or whose bytes are not UTF-8.
class RouteDataFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Utils {
 public:
  // Every whitespace character is read as "-" (a query decoder turns "+"
  // into a blank); both alphabets are accepted, padding is optional.
  static std::string base64Decode(const std::string& text);
};
