#include "platform/channels/encodable_value.h"

#include <algorithm>

namespace channels {

EncodableMap::EncodableMap(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  for (const auto& e : entries) set(e.first, e.second);
}

void EncodableMap::set(EncodableValue key, EncodableValue value) {
  if (EncodableValue* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

const EncodableValue* EncodableMap::find(const EncodableValue& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

EncodableValue* EncodableMap::find(const EncodableValue& key) {
  for (auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

bool EncodableMap::erase(const EncodableValue& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

EncodableValue& EncodableMap::operator[](const EncodableValue& key) {
  if (EncodableValue* existing = find(key)) return *existing;
  entries_.emplace_back(key, EncodableValue());
  return entries_.back().second;
}

void EncodableMap::append(EncodableValue key, EncodableValue value) {
  entries_.emplace_back(std::move(key), std::move(value));
}

bool EncodableMap::operator==(const EncodableMap& other) const {
  return entries_ == other.entries_;
}

int64_t EncodableValue::longValue() const {
  if (const auto* v = std::get_if<int32_t>(this)) return *v;
  return std::get<int64_t>(*this);
}

bool EncodableValue::operator==(const EncodableValue& other) const {
  return static_cast<const EncodableVariant&>(*this) == static_cast<const EncodableVariant&>(other);
}

}  // namespace channels
