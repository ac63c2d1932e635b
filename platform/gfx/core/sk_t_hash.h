/*
 * SkTHashMap lays a pointer-returning interface over std::unordered_map, and SkGoodHash hashes a
 * string's characters or a plain value's raw bytes. Pointers from set and find last until their
 * entry is removed or the map is reset, since rehashing does not move entries.
 */
#pragma once
// Hash maps keyed by plain values or strings.
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/gfx/core/sk_opts.h"
#include "platform/gfx/core/sk_string.h"

struct SkGoodHash {
  template <typename K>
  uint32_t operator()(const K& k) const {
    if constexpr (std::is_same_v<K, SkString>) {
      return SkOpts::hash_fn(k.c_str(), k.size(), 0);
    } else {
      // Equal keys must have equal bytes to hash alike; this also refuses float, where 0 and -0
      // are equal but differ in bits.
      static_assert(std::has_unique_object_representations_v<K>, "hash only padding-free keys");
      return SkOpts::hash_fn(&k, sizeof(K), 0);
    }
  }
};

template <typename K, typename V, typename HashK = SkGoodHash>
class SkTHashMap {
 public:
  V* set(K key, V val) {
    auto [it, inserted] = map_.insert_or_assign(std::move(key), std::move(val));
    return &it->second;
  }
  V* find(const K& key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  const V* find(const K& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  void remove(const K& key) { map_.erase(key); }
  void reset() { map_.clear(); }
  int count() const { return int(map_.size()); }
  template <typename Fn>
  void foreach (Fn&& fn) {
    // fn may change the value through the pointer but must not add or remove entries during the
    // loop.
    for (auto& [k, v] : map_) fn(k, &v);
  }
  template <typename Fn>
  void foreach (Fn&& fn) const {
    for (const auto& [k, v] : map_) fn(k, v);
  }

 private:
  struct Hasher {
    size_t operator()(const K& k) const { return HashK()(k); }
  };
  std::unordered_map<K, V, Hasher> map_;
};
