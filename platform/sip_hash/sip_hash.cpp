#include "platform/sip_hash/sip_hash.h"

#include <array>
#include <bit>
#include <cstring>
#include <sys/auxv.h>

namespace sip_hash {
namespace {

void sipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher::SipHasher(uint64_t k0, uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher::compress(uint64_t block) {
  v3_ ^= block;
  sipRound(v0_, v1_, v2_, v3_);
  sipRound(v0_, v1_, v2_, v3_);
  v0_ ^= block;
}

void SipHasher::addBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t filled = length_ % 8;
  length_ += size;
  // Finish the block begun before.
  while (filled && size) {
    tail_ |= static_cast<uint64_t>(*p++) << (8 * filled);
    --size;
    if (++filled == 8) {
      compress(tail_);
      tail_ = 0;
      filled = 0;
    }
  }
  for (; size >= 8; p += 8, size -= 8) {
    uint64_t block;
    std::memcpy(&block, p, sizeof block);
    compress(block);
  }
  for (size_t i = 0; i < size; ++i) tail_ |= static_cast<uint64_t>(p[i]) << (8 * i);
}

void SipHasher::addWord(uint64_t word) {
  if (length_ % 8 == 0) {
    length_ += 8;
    compress(word);
    return;
  }
  addBytes(&word, sizeof word);
}

uint64_t SipHasher::finish() const {
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const uint64_t last = (length_ << 56) | tail_;
  v3 ^= last;
  sipRound(v0, v1, v2, v3);
  sipRound(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) sipRound(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

// The same for every copy of this code in the process: the host channels' codec
// is linked into the executable and into the plugins it loads, and a map decoded
// by one copy is searched by another, so the key cannot be a copy's own draw. It
// is derived from the 16 random bytes the kernel gives each process, through the
// hash itself, so the key does not hand those bytes out.
const std::array<uint64_t, 2>& processKey() {
  static const std::array<uint64_t, 2> key = [] {
    uint64_t seed[2] = {0, 0};
    if (const auto at = getauxval(AT_RANDOM)) std::memcpy(seed, reinterpret_cast<const void*>(at), sizeof seed);
    std::array<uint64_t, 2> derived{};
    for (uint64_t i = 0; i < derived.size(); ++i) {
      SipHasher hasher(seed[0], seed[1]);
      hasher.addWord(0x6d61702d6b657931ULL + i);  // "map-key1", "map-key2"
      derived[i] = hasher.finish();
    }
    return derived;
  }();
  return key;
}

}  // namespace sip_hash
