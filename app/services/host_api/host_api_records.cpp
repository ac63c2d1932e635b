/*
 * Every HeadMap lookup here is a linear scan of one vector, which keeps the heads in the order
 * given; a pointer from find may dangle once the map is changed or destroyed.
 */
#include "app/services/host_api/host_api_records.h"

#include <algorithm>

void HeadMap::set(const std::string& key, std::string value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

const std::string* HeadMap::find(const std::string& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

bool HeadMap::erase(const std::string& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}
