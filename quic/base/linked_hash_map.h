// An insertion-ordered map: a list of pairs and a hash index into it. Where keys and values need
// no destruction, erased nodes of both are kept (a few) for the next insertions: the sent-packet
// trackers insert and erase one entry per packet.
#ifndef QUIC_BASE_LINKED_HASH_MAP_H_
#define QUIC_BASE_LINKED_HASH_MAP_H_

#include <cstddef>
#include <list>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quic/base/logging.h"

namespace net {

// Each live entry is one list node plus one index node holding an iterator to it. List nodes stay
// in place through other insertions, erasures and index rehashing, so the stored iterators remain
// valid. The two containers must change together.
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
  // A copied index would still hold iterators into the source's list.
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
    // Spare nodes are kept, since they hold no live entry.
    map_.clear();
    list_.clear();
  }

  size_t erase(const Key& key) {
    auto found = map_.find(key);
    if (found == map_.end()) return 0;
    // The list goes first because found->second is gone once the index node is removed.
    EraseFromList(found->second);
    EraseFromIndex(found);
    return 1;
  }
  // A position this map's index does not point at (another map's, or a stale one) is refused:
  // unhooking it would corrupt both lists. Returns end() then.
  iterator erase(iterator position) {
    auto found = map_.find(position->first);
    if (found == map_.end() || found->second != position) {
      ::logging::LogMessage(__FILE__, __LINE__, "found->second == position").stream()
          << "Inconsisent iterator for map and list, or the iterator is invalid.";
      return end();
    }
    EraseFromIndex(found);
    return EraseFromList(position);
  }
  // The map must not be empty: erase reads the key through the position before it can refuse it.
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
    if (spare_list_.empty()) {
      list_.push_back(pair);
    } else {
      // Moves a spare node to the end without allocating; the old pair still in it is then
      // overwritten.
      list_.splice(list_.end(), spare_list_, spare_list_.begin());
      list_.back() = pair;
    }
    iterator last = std::prev(list_.end());
    std::pair<typename MapType::iterator, bool> inserted;
    if (spare_index_.empty()) {
      inserted = map_.insert(std::make_pair(pair.first, last));
    } else {
      typename MapType::node_type node = std::move(spare_index_.back());
      spare_index_.pop_back();
      // The key of an extracted node is writable, so the same allocation can carry the new key.
      node.key() = pair.first;
      node.mapped() = last;
      auto result = map_.insert(std::move(node));
      inserted = std::make_pair(result.position, result.inserted);
      // A refused node comes back in result.node and returns to the spares.
      if (!result.inserted) spare_index_.push_back(std::move(result.node));
    }
    if (!inserted.second) {
      // The record does not stop the process, so the node just appended is taken off again and the
      // position already in the index is returned.
      QUIC_LOG(FATAL) << "Map and list are inconsistent";
      list_.pop_back();
      return std::make_pair(inserted.first->second, false);
    }
    return std::make_pair(last, true);
  }

  // Value() is built on each call, even for a present key, whose stored value stays unchanged. A
  // new key gets the default value at the end of the list.
  Value& operator[](const Key& key) { return insert(std::make_pair(key, Value())).first->second; }

 private:
  // An erased pair stays in its spare node until reuse, so only types whose destructors do nothing
  // qualify. Others would hold their resources past the erase.
  static constexpr bool kRecycles =
      std::is_trivially_destructible_v<Key> && std::is_trivially_destructible_v<Value>;
  // With 16 spares stored, the next erase frees its node, so a burst of erasures does not pin
  // memory.
  static constexpr size_t kMaxSpareNodes = 16;

  iterator EraseFromList(iterator position) {
    if (!kRecycles || spare_list_.size() >= kMaxSpareNodes) return list_.erase(position);
    // Taken before the splice, because afterwards position is linked into spare_list_ and no
    // longer leads to the next live entry.
    iterator next = std::next(position);
    spare_list_.splice(spare_list_.end(), list_, position);
    return next;
  }
  void EraseFromIndex(typename MapType::iterator found) {
    if (!kRecycles || spare_index_.size() >= kMaxSpareNodes) {
      map_.erase(found);
      return;
    }
    spare_index_.push_back(map_.extract(found));
  }

  MapType map_;
  ListType list_;
  ListType spare_list_;
  std::vector<typename MapType::node_type> spare_index_;
};

}  // namespace net

#endif  // QUIC_BASE_LINKED_HASH_MAP_H_
