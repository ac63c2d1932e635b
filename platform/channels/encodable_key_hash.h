#pragma once
// How a map finds its keys: a keyed hash that agrees with EncodableValue's
// operator==. The key is drawn once per process, so that keys chosen by a peer
// cannot be made to meet in one bucket of a map's index.
#include <cstddef>
#include <cstdint>

#include "platform/channels/encodable_value.h"
#include "platform/sip_hash/sip_hash.h"

namespace channels {

using sip_hash::SipHasher;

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
