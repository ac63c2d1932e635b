#pragma once
// Encoded maps of int64 keys for tests and benchmarks of long maps from a peer:
// keys at random, and keys chosen so that a fixed, unkeyed hash of the kind a
// map's index once used puts every one of them in the same bucket.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/channels/binary_messenger.h"

namespace channels::testing {

// `count` keys whose fixed hash, taken modulo the bucket count of an index
// reserved for `count` entries, is one and the same.
std::vector<int64_t> bucketSharingKeys(size_t count);
// `count` different keys from a seeded generator.
std::vector<int64_t> randomKeys(size_t count, uint64_t seed);
// The standard codec's bytes of a map from each key to its position.
ByteBuffer encodedIntKeyMap(const std::vector<int64_t>& keys);

}  // namespace channels::testing
