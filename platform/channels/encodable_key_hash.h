#pragma once
// How a map finds its keys: a keyed hash that agrees with EncodableValue's
// operator==. The key is drawn once per process, so that keys chosen by a peer
// cannot be made to meet in one bucket of a map's index.
#include <cstddef>
#include <cstdint>

#include "platform/channels/encodable_value.h"

namespace channels {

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

// How a key compares with others: most keys equal their copies; one holding a
// NaN equals nothing, not even itself; one holding an extension value equals
// only itself, since extension values compare by identity.
enum class KeyKind { kByValue, kNever, kSelf };

// Equal values hash alike (0.0 and -0.0 included); the kind says whether
// equality goes by value at all.
class KeyHash {
 public:
  explicit KeyHash(const EncodableValue& key);
  size_t value() const { return value_; }
  KeyKind kind() const { return kind_; }

 private:
  void add(const EncodableValue& value);
  void addReal(double d);
  SipHasher hasher_;
  KeyKind kind_ = KeyKind::kByValue;
  size_t value_ = 0;
};

}  // namespace channels
