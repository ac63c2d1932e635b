/*
 * Both decoders report a Base64FormatError as RouteDataFormatError with the same message, because
 * safeBase64Decode goes through base64Decode.
 */
#include "app/devices/utils.h"

#include "app/services/base64_text.h"

std::string Utils::base64Encode(const std::string& text) { return base64_text::encode(text); }

std::string Utils::base64Decode(const std::string& text) {
  try {
    return base64_text::decodeQueryUtf8(text);
  } catch (const base64_text::Base64FormatError& e) {
    throw RouteDataFormatError(e.what());
  }
}

std::string Utils::safeBase64Decode(const std::string& text) {
  // Strip first: base64Decode would read a line break as "-".
  return base64Decode(base64_text::replaceWhitespace(text, ""));
}
