// An insertion-ordered map: a list of pairs and a hash index into it.
#ifndef QUIC_BASE_LINKED_HASH_MAP_H_
#define QUIC_BASE_LINKED_HASH_MAP_H_

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

#include "quic/base/logging.h"

namespace net {

template <class Key, class Value, class Hash = std::hash<Key>>
class linked_hash_map {
  using ListType = std::list<std::pair<Key, Value>>;
  using MapType = std::unordered_map<Key, typename ListType::iterator, Hash>;

 public:
  using iterator = typename ListType::iterator;
  using const_iterator = typename ListType::const_iterator;
  using reverse_iterator = typename ListType::reverse_iterator;
  using value_type = std::pair<Key, Value>;

  linked_hash_map() = default;
  linked_hash_map(const linked_hash_map&) = delete;
  linked_hash_map& operator=(const linked_hash_map&) = delete;

  iterator begin() { return list_.begin(); }
  iterator end() { return list_.end(); }
  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  reverse_iterator rbegin() { return list_.rbegin(); }
  reverse_iterator rend() { return list_.rend(); }
  const value_type& front() const { return list_.front(); }
  value_type& front() { return list_.front(); }
  bool empty() const { return list_.empty(); }
  size_t size() const { return map_.size(); }
  void clear() {
    map_.clear();
    list_.clear();
  }

  size_t erase(const Key& key) {
    auto found = map_.find(key);
    if (found == map_.end()) return 0;
    list_.erase(found->second);
    map_.erase(found);
    return 1;
  }
  iterator erase(iterator position) {
    map_.erase(position->first);
    return list_.erase(position);
  }
  void pop_front() { erase(begin()); }

  iterator find(const Key& key) {
    auto found = map_.find(key);
    return found == map_.end() ? end() : found->second;
  }
  const_iterator find(const Key& key) const {
    auto found = map_.find(key);
    return found == map_.end() ? end() : const_iterator(found->second);
  }
  size_t count(const Key& key) const { return map_.count(key); }

  // An existing key keeps its place and value: its position and false.
  std::pair<iterator, bool> insert(const value_type& pair) {
    auto found = map_.find(pair.first);
    if (found != map_.end()) return std::make_pair(found->second, false);
    list_.push_back(pair);
    iterator last = std::prev(list_.end());
    auto inserted = map_.insert(std::make_pair(pair.first, last));
    if (!inserted.second) {
      QUIC_LOG(FATAL) << "Map and list are inconsistent";
      list_.pop_back();
      return std::make_pair(inserted.first->second, false);
    }
    return std::make_pair(last, true);
  }

  Value& operator[](const Key& key) { return insert(std::make_pair(key, Value())).first->second; }

 private:
  MapType map_;
  ListType list_;
};

}  // namespace net

#endif  // QUIC_BASE_LINKED_HASH_MAP_H_
