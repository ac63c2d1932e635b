/*
 * Adapts the shared Base64 codec to the types used here. base64_decode refuses bad text as a
 * whole, while base64_decode_prefix first cuts the text down to its leading usable part.
 */
#include "livenet/base64.h"

#include "platform/base64/base64.h"

namespace livenet {

std::string base64_encode(const uint8_t* data, size_t length) {
  return velacord::base64::encode(
      std::string_view(reinterpret_cast<const char*>(data), length));
}

std::optional<std::vector<uint8_t>> base64_decode(const std::string& text) {
  const velacord::base64::DecodeResult r = velacord::base64::decode(text);
  if (!r.ok()) return std::nullopt;
  return std::vector<uint8_t>(r.bytes.begin(), r.bytes.end());
}

std::vector<uint8_t> base64_decode_prefix(const std::string& text) {
  const auto inAlphabet = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/';
  };
  size_t run = 0;
  while (run < text.size() && inAlphabet(text[run])) ++run;
  // A lone last character carries only 6 bits, less than a byte, so it is left out: "QUJDR" is
  // read as "QUJD" and gives "ABC".
  if (run % 4 == 1) --run;
  const velacord::base64::DecodeResult r = velacord::base64::decode(
      std::string_view(text).substr(0, run), velacord::base64::Alphabet::kStandard,
      velacord::base64::Padding::kOptional);
  return std::vector<uint8_t>(r.bytes.begin(), r.bytes.end());
}

}  // namespace livenet
