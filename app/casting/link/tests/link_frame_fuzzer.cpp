// The control link's receiving side on the box's bytes: line splitting in
// chunks of any size, then each line's JSON, Base64, AES and timestamps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/casting/link/link_frame.h"
#include "app/casting/link/wireless_encrypt.h"

namespace {
// The key the corpus frames were made with.
const std::string kKey = "0123456789abcdef";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunk size, so frames arrive split and merged.
  const size_t chunk = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  cast_link::LineSplitter lines;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    for (const std::string& line : lines.push(std::string_view(bytes).substr(at, chunk))) {
      const cast_link::Decoded decoded =
          cast_link::decodeFrame(line, [](const std::string& text) -> std::optional<std::string> {
            try {
              return aesCbcDecrypt(kKey, WirelessEncrypt::kDefaultIv, base64Decode(text));
            } catch (const std::exception&) {
              return std::nullopt;
            }
          });
      if (decoded.message && (!decoded.message->is_object() || !decoded.error.empty())) __builtin_trap();
      if (!decoded.message && decoded.error.empty()) __builtin_trap();
    }
  }
  return 0;
}
