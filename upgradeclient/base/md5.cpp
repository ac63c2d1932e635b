/*
 * Computes MD5 digests over data that arrives in pieces of any size, and over whole files. Update
 * turns full 64-byte blocks into state through transform and keeps the rest in the buffer; final
 * pads a copy and stores the digest, and toString calls it when the stored digest is out of date.
 * One object belongs to one thread at a time, since nothing here locks.
 */
#include "upgradeclient/base/md5.h"

#include <cstdio>
#include <cstring>

namespace md5_comm {

namespace {

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Needs n from 1 to 31, because shifting a 32-bit value by 32 is undefined; the shift table stays
// within 4 to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

MD5::MD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void MD5::transform(const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // Words are read with the lowest byte first whatever the machine's byte order: bytes 01 02 03
    // 04 give 0x04030201.
    m[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 |
           uint32_t{block[i * 4 + 2]} << 16 | uint32_t{block[i * 4 + 3]} << 24;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t next = b + rotl(a + f + kSines[i] + m[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // The block's result is added to the former state, not stored over it, so each block's outcome
  // depends on all blocks before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void MD5::update(const void* bytes, size_t length) {
  finished_ = false;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  // The buffer's fill level is not stored but derived from the bit count: after 70 bytes the count
  // is 560, and 560 / 8 % 64 gives 6.
  size_t used = static_cast<size_t>((bit_count_ / 8) % 64);
  bit_count_ += static_cast<uint64_t>(length) * 8;
  if (used != 0) {
    size_t take = std::min(length, 64 - used);
    std::memcpy(buffer_ + used, in, take);
    in += take;
    length -= take;
    // The block is still incomplete, so its bytes wait in the buffer for the next call.
    if (used + take < 64) return;
    transform(buffer_);
  }
  while (length >= 64) {
    transform(in);
    in += 64;
    length -= 64;
  }
  // Fewer than 64 bytes are left and the buffer holds nothing pending, so they go to its start.
  std::memcpy(buffer_, in, length);
}

void MD5::final() {
  // Pads a copy, so that later updates continue from the unpadded state.
  MD5 padded = *this;
  uint8_t bits[8];
  // The length comes from this object, not from the copy, whose count also grows with the padding.
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<uint8_t>(bit_count_ >> (8 * i));
  static const uint8_t kPadding[64] = {0x80};
  size_t used = static_cast<size_t>((bit_count_ / 8) % 64);
  // Fills up to 56 bytes modulo 64, leaving room for the 8 length bytes. With 10 bytes used it
  // adds 46; with 60 used it adds 60, reaching 120 and so ending in a second block. At least one
  // byte is added, the 0x80 marker.
  padded.update(kPadding, used < 56 ? 56 - used : 120 - used);
  padded.update(bits, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      digest_[i * 4 + j] = static_cast<uint8_t>(padded.state_[i] >> (8 * j));
  }
  finished_ = true;
}

std::string MD5::toString() {
  // Update clears the flag, so a digest is computed again only after new data.
  if (!finished_) final();
  return bytesToHexString(digest_, sizeof digest_);
}

std::string MD5::bytesToHexString(const uint8_t* bytes, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xf];
  }
  return text;
}

std::string FileDigest(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string();
  MD5 md5;
  uint8_t block[1024];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) md5.update(block, got);
  // A read count of 0 means either end of file or an error; the stream must be asked before it is
  // closed.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A read error is not the digest of the file: report it like an unreadable file.
  if (failed) return std::string();
  return md5.toString();
}

}  // namespace md5_comm
