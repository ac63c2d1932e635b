#pragma once
// The SHA-256 of a payload in lower-case hex, as the peer program reports it.
#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace livenet_test {

inline std::string Sha256Hex(const uint8_t* data, size_t length) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(data, length, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 15]);
  }
  return hex;
}

}  // namespace livenet_test
