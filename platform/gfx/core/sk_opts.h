#pragma once
// Hashing for hash tables and for stable per-name choices (e.g. a user's label colour).
// The hash is 32-bit MurmurHash3 (x86 variant), so every client that hashes the same bytes with
// the same seed gets the same number on every machine.
#include <cstddef>
#include <cstdint>

namespace SkOpts {
uint32_t hash_fn(const void* data, size_t bytes, uint32_t seed);
inline uint32_t hash(const void* data, size_t bytes, uint32_t seed = 0) {
  return hash_fn(data, bytes, seed);
}
}  // namespace SkOpts
