#pragma once
// The link module's own text helpers.
#include <optional>
#include <string>

namespace device_link {

class Utils {
 public:
  // Device payloads: blanks removed, then Base64 (either alphabet) of UTF-8;
  // RouteDataFormatError otherwise.
  static std::string base64Decode(const std::string& text);
};

class TextUtil {
 public:
  // True for none and for "".
  static bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }
};

}  // namespace device_link
