// Hex helpers for the crypto tests.
#ifndef QUIC_CRYPTO_TESTS_HEX_H_
#define QUIC_CRYPTO_TESTS_HEX_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crypto_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not hex");
  };
  Bytes out;
  std::string digits;
  for (char c : hex) {
    // Dropped before the length check, so grouped or wrapped digits are accepted. Any other
    // character that is not a hex digit still ends in an exception.
    if (c != ' ' && c != '\n') digits.push_back(c);
  }
  if (digits.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  for (size_t i = 0; i < digits.size(); i += 2) {
    // For "a7" this is 10 << 4 | 7, which is 0xa7.
    out.push_back(static_cast<uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
  }
  return out;
}

inline std::string ToHex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }
// Encodes the raw bytes of the text and does not parse it as hex: "A" gives "41".
inline std::string ToHex(std::string_view s) {
  return ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

inline Bytes Repeat(uint8_t v, size_t n) { return Bytes(n, v); }

inline Bytes Range(uint8_t first, uint8_t last) {
  Bytes out;
  // Both ends are included, so Range(0x00, 0x0c) has 13 bytes. The counter is an int because a
  // uint8_t could never exceed a last of 0xff, and the loop would not end.
  for (int v = first; v <= last; ++v) out.push_back(static_cast<uint8_t>(v));
  return out;
}

inline Bytes FromText(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace crypto_test

#endif  // QUIC_CRYPTO_TESTS_HEX_H_
