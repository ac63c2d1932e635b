#pragma once
// Base64 (RFC 4648 alphabet, "=" padding).
#include <cstddef>

struct SkBase64 {
  enum Error { kNoError, kPadError, kBadCharError };
  // Decodes src into dst (dst may be null to learn the length in *dstLength). Whitespace is
  // not allowed; a missing final padding is accepted.
  static Error Decode(const void* src, size_t srcLength, void* dst, size_t* dstLength);
  // Encodes into dst (null to learn the length) and returns the encoded length.
  static size_t Encode(const void* src, size_t length, void* dst, const char* encode = nullptr);
  static size_t EncodedSize(size_t srcDataLength) { return (srcDataLength + 2) / 3 * 4; }
};
