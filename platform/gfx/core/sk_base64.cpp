/*
 * Converts between bytes and base64 text. Both directions return or report the output length and
 * skip writing when the destination is null, so a caller can ask for the length, allocate, and
 * call again.
 */
#include "platform/gfx/core/sk_base64.h"

#include <cstdint>

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value of a character, or -1 for one outside the alphabet.
int decodeChar(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

SkBase64::Error SkBase64::Decode(const void* srcv, size_t srcLength, void* dstv, size_t* dstLength) {
  const auto* src = static_cast<const uint8_t*>(srcv);
  auto* dst = static_cast<uint8_t*>(dstv);
  size_t out = 0;
  uint32_t acc = 0;
  int bits = 0;
  size_t i = 0;
  for (; i < srcLength; ++i) {
    if (src[i] == '=') break;
    int v = decodeChar(src[i]);
    if (v < 0) return kBadCharError;
    // Bits already written out move off the top of the unsigned accumulator; only the lowest ones
    // are used.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // For "TW" the accumulator is 19 * 64 + 22 = 1238 with 12 bits; shifting by 4 gives 77,
      // which is "M".
      if (dst) dst[out] = uint8_t(acc >> bits);
      ++out;
    }
  }
  size_t data = i;
  // Only padding may follow the first "=", and no more than a quantum needs.
  size_t pads = 0;
  for (; i < srcLength; ++i, ++pads)
    if (src[i] != '=') return kPadError;
  // A last group of one character is refused because 6 bits cannot fill a byte.
  if (pads > 2 || (pads > 0 && (data + pads) % 4 != 0) || data % 4 == 1) return kPadError;
  if (dstLength) *dstLength = out;
  return kNoError;
}

size_t SkBase64::Encode(const void* srcv, size_t length, void* dstv, const char* encode) {
  const char* alphabet = encode ? encode : kAlphabet;
  const auto* src = static_cast<const uint8_t*>(srcv);
  auto* dst = static_cast<char*>(dstv);
  size_t outLen = EncodedSize(length);
  if (!dst) return outLen;
  size_t o = 0;
  for (size_t i = 0; i < length; i += 3) {
    // Three bytes form a 24-bit group, cut into four 6-bit indexes; absent bytes count as zero and
    // their characters become "=".
    uint32_t n = uint32_t(src[i]) << 16;
    if (i + 1 < length) n |= uint32_t(src[i + 1]) << 8;
    if (i + 2 < length) n |= src[i + 2];
    dst[o++] = alphabet[(n >> 18) & 63];
    dst[o++] = alphabet[(n >> 12) & 63];
    dst[o++] = i + 1 < length ? alphabet[(n >> 6) & 63] : '=';
    dst[o++] = i + 2 < length ? alphabet[n & 63] : '=';
  }
  return outLen;
}
