#pragma once
// SipHash-2-4, keyed with a key drawn once per process: the index of a map whose keys come from
// outside (a peer, a server, a file) hashes with it, so keys chosen to meet in one bucket cannot
// be found without the key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sip_hash {

// SipHash-2-4 over the bytes given so far, keyed with (k0, k1).
class SipHasher {
 public:
  SipHasher(uint64_t k0, uint64_t k1);
  void addBytes(const void* data, size_t size);
  void addWord(uint64_t word);
  // The hash of every byte added; the hasher can take more after.
  uint64_t finish() const;

 private:
  void compress(uint64_t block);
  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;   // the bytes past the last whole block, little-endian
  uint64_t length_ = 0;  // bytes added
};

// The process's key: the same in every copy of this code that the process has loaded, and
// derived from the kernel's random bytes for the process so that it does not hand them out.
const std::array<uint64_t, 2>& processKey();

// The keyed hash of a text, for std::unordered_map's Hash.
struct TextHash {
  size_t operator()(const std::string_view& text) const {
    SipHasher hasher(processKey()[0], processKey()[1]);
    hasher.addBytes(text.data(), text.size());
    return static_cast<size_t>(hasher.finish());
  }
};

}  // namespace sip_hash
