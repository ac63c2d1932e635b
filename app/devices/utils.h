#pragma once
// Base64 of UTF-8 text as route data, device payloads and the meeting and
// messaging code carry it: either alphabet on reading.
#include <stdexcept>
#include <string>
#include <utility>

// Input that is not Base64 or whose bytes are not UTF-8.
class RouteDataFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // `shown` is the reason in the window's language; what() stays the log's.
  RouteDataFormatError(const std::string& what, std::string shown)
      : std::runtime_error(what), shown_(std::move(shown)) {}
  std::string shown() const { return shown_.empty() ? what() : shown_; }

 private:
  std::string shown_;
};

class Utils {
 public:
  // The UTF-8 bytes in the standard alphabet, padded.
  static std::string base64Encode(const std::string& text);
  // Every whitespace character is read as "-" (a query decoder turns "+"
  // into a blank); both alphabets are accepted, padding is optional.
  static std::string base64Decode(const std::string& text);
  // Text broken over lines: every whitespace character is dropped first.
  static std::string safeBase64Decode(const std::string& text);
};
