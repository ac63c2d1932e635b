#pragma once
// Lower-bound search over a list of records sorted by a byte-string key (a
// proper prefix sorts first), shared by the sorted lists of an operator.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite::fbs {

template <typename Record, typename KeyOf>
auto LowerBound(const std::string& key, const std::vector<std::unique_ptr<Record>>& list,
                KeyOf key_of) {
  return std::lower_bound(list.begin(), list.end(), key,
                          [&](const std::unique_ptr<Record>& r, const std::string& k) {
                            return key_of(*r).compare(k) < 0;
                          });
}

template <typename Record, typename KeyOf>
bool HasKey(const std::string& key, const std::vector<std::unique_ptr<Record>>& list,
            KeyOf key_of) {
  auto it = LowerBound(key, list, key_of);
  return it != list.end() && key_of(**it) == key;
}

// Fails unless the key is there.
template <typename Record, typename KeyOf>
auto GetKeyIterator(const std::string& key, const std::vector<std::unique_ptr<Record>>& list,
                    KeyOf key_of) {
  auto it = LowerBound(key, list, key_of);
  Check(it != list.end() && key_of(**it) == key);
  return it;
}

// Before an equal key, so that lookups find the newest record.
template <typename Record, typename KeyOf>
size_t InsertPair(const std::string& key, std::unique_ptr<Record> record,
                  std::vector<std::unique_ptr<Record>>* list, KeyOf key_of) {
  const auto pos = static_cast<size_t>(LowerBound(key, *list, key_of) - list->begin());
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(pos), std::move(record));
  return pos;
}

}  // namespace varsok::lite::fbs
