/*
 * Keeps members in a vector for their order and a hash map from uid to vector position for fast
 * lookup. Both must change together: index_[uid] has to name the entry with that uid.
 */
#pragma once
// Members by uid in insertion order; storing under a held uid replaces the
// member in place and keeps its position.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/meeting/model/data/conference_member.h"

class OrderedMemberMap {
 public:
  // Null for an unknown uid, but also for a stored null member; contains tells them apart.
  MemberPtr get(int64_t uid) const {
    auto it = index_.find(uid);
    return it == index_.end() ? nullptr : entries_[it->second].second;
  }
  bool contains(int64_t uid) const { return index_.count(uid) > 0; }
  void put(int64_t uid, MemberPtr member) {
    auto it = index_.find(uid);
    if (it != index_.end()) {
      entries_[it->second].second = std::move(member);
      return;
    }
    // The size before the append is the new entry's position, so this comes first.
    index_.emplace(uid, entries_.size());
    entries_.emplace_back(uid, std::move(member));
  }
  void erase(int64_t uid) {
    auto it = index_.find(uid);
    if (it == index_.end()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Later entries moved down: erasing 5 from 5, 7, 9 leaves 7 at 0 and 9 at 1.
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<std::pair<int64_t, MemberPtr>> entries_;
  std::unordered_map<int64_t, size_t> index_;
};
