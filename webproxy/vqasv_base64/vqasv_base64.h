#pragma once
// The Base64 decoder of the web view proxy (RFC 4648 alphabet). It reads the
// way the page script and the script files write Base64: white space is
// skipped anywhere, "=" ends the data, and a text whose last group carries
// set bits that no byte holds is refused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webproxy {

// Maps a byte to its six-bit value; 99 marks a byte outside the alphabet.
extern const uint8_t kSVBase64DecodeChars[256];
// Bytes 9 to 13, 32, 160 and 255.
bool IsSVSpace(uint8_t c);

class VQASVBase64 {
 public:
  // Nothing for text that is not 7-bit ASCII or does not decode. Pad
  // characters are required.
  static std::optional<std::string> decodeString(std::string_view text);
  static std::optional<std::string> decodeData(std::string_view bytes);
  // Nothing when the decoder reports 0 bytes.
  static std::optional<std::string> baseDecodeLengthCharsetRequirePadding(const uint8_t* src, size_t length,
                                               const uint8_t charset[256], bool requirePadding);
  // Returns the number of bytes written to dest; 0 means failure (also for a
  // missing or empty source or destination, or a destination too small).
  static size_t baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(const uint8_t* src, size_t srcLen, uint8_t* destBytes, size_t destLen,
                           const uint8_t charset[256], bool requirePadding);
};

}  // namespace webproxy
