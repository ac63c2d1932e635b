/*
 * Turns a device payload into text. Only the space character is removed beforehand; bad Base64 and
 * bytes that are no UTF-8 both reach the caller as RouteDataFormatError.
 */
#include "app/devices/link/link_utils.h"

#include <algorithm>

#include "app/devices/utils.h"
#include "app/services/base64_text.h"

namespace device_link {

std::string Utils::base64Decode(const std::string& text) {
  std::string packed = text;
  std::erase(packed, ' ');
  try {
    std::string bytes = base64_text::decode(packed);
    if (!base64_text::isValidUtf8(bytes)) throw RouteDataFormatError("payload is not UTF-8");
    return bytes;
  } catch (const base64_text::Base64FormatError& e) {
    throw RouteDataFormatError(e.what());
  }
}

}  // namespace device_link
