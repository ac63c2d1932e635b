#include "platform/channels/testing/crafted_maps.h"

#include <random>
#include <unordered_map>
#include <unordered_set>

#include "platform/channels/standard_codec.h"

namespace channels::testing {
namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// One step of a boost-style hash combine, as such a fixed hash mixes each part in.
uint64_t combined(uint64_t hash, uint64_t part) {
  return hash ^ (part + kGolden + (hash << 6) + (hash >> 2));
}

}  // namespace

std::vector<int64_t> bucketSharingKeys(size_t count) {
  std::unordered_multimap<size_t, size_t> index;
  index.reserve(count);
  const uint64_t buckets = index.bucket_count();
  // The fixed start and the type's place in the value variant (int64 is 3).
  const uint64_t prefix = combined(0x84222325cbf29ce4ULL, 3);
  std::vector<int64_t> keys;
  keys.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    // Solve combined(prefix, key) == 17 + i * buckets for the key.
    const uint64_t target = 17 + i * buckets;
    const uint64_t part = (target ^ prefix) - kGolden - (prefix << 6) - (prefix >> 2);
    keys.push_back(static_cast<int64_t>(part));
  }
  return keys;
}

std::vector<int64_t> randomKeys(size_t count, uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::unordered_set<int64_t> seen;
  std::vector<int64_t> keys;
  keys.reserve(count);
  while (keys.size() < count) {
    const auto key = static_cast<int64_t>(generator());
    if (seen.insert(key).second) keys.push_back(key);
  }
  return keys;
}

ByteBuffer encodedIntKeyMap(const std::vector<int64_t>& keys) {
  EncodableMap map;
  map.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    map.append(EncodableValue(keys[i]), EncodableValue(static_cast<int64_t>(i)));
  return StandardMessageCodec().encode(EncodableValue(std::move(map)));
}

}  // namespace channels::testing
