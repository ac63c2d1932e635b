#pragma once
// Object keys for tests and benchmarks of long objects from a peer: keys at random, and keys
// that the standard library's unkeyed string hash gives one and the same value, so that an index
// under that hash would keep every one of them in one bucket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bounded_json::testing {

// 2^`bits` different keys of 16 * `bits` ASCII bytes, control characters among them, whose
// std::hash<std::string> is the same, whatever the hash's seed. At most 2^24.
std::vector<std::string> hashSharingKeys(int bits);
// `count` different keys of `length` ASCII bytes from a seeded generator, as the keys above
// hold them.
std::vector<std::string> randomKeys(size_t count, size_t length, uint64_t seed);
// The text of an object of each key in order, its value its position; control characters,
// quotes and backslashes escaped.
std::string objectOf(const std::vector<std::string>& keys);

}  // namespace bounded_json::testing
