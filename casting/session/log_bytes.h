#pragma once
// Bytes as the casting log shows them: lower-case hexadecimal in groups of
// four bytes, in angle brackets ("<7f7f0109 0000003f ...>").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace casting {

inline std::string describeBytes(const uint8_t* bytes, size_t n) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "<";
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && i % 4 == 0) out.push_back(' ');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out + ">";
}

inline std::string describeBytes(const std::vector<uint8_t>& bytes) {
  return describeBytes(bytes.data(), bytes.size());
}

}  // namespace casting
