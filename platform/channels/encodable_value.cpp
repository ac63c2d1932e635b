#include "platform/channels/encodable_value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "platform/channels/encodable_key_hash.h"

namespace channels {

KeyHash::KeyHash(const EncodableValue& key)
    : hasher_(sip_hash::processKey()[0], sip_hash::processKey()[1]) {
  add(key);
  value_ = static_cast<size_t>(hasher_.finish());
}

void KeyHash::addReal(double d) {
  if (std::isnan(d)) {
    kind_ = KeyKind::kNever;
    return;
  }
  hasher_.addWord(std::bit_cast<uint64_t>(d == 0 ? 0.0 : d));
}

// Each part goes in with what tells it apart from its neighbours (a kind, a
// count), so that different values give different byte strings.
void KeyHash::add(const EncodableValue& value) {
  hasher_.addWord(value.index());
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                             std::is_same_v<T, int64_t>) {
          hasher_.addWord(static_cast<uint64_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          addReal(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          hasher_.addWord(v.size());
          hasher_.addBytes(v.data(), v.size());
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>> ||
                             std::is_same_v<T, std::vector<int32_t>> ||
                             std::is_same_v<T, std::vector<int64_t>>) {
          // Integers are equal exactly when their bytes are.
          hasher_.addWord(v.size());
          hasher_.addBytes(v.data(), v.size() * sizeof(typename T::value_type));
        } else if constexpr (std::is_same_v<T, std::vector<double>> ||
                             std::is_same_v<T, std::vector<float>>) {
          hasher_.addWord(v.size());
          for (const auto d : v) addReal(d);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          hasher_.addWord(v.size());
          for (const auto& item : v) add(item);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          hasher_.addWord(v.size());
          for (const auto& [k, item] : v) {
            add(k);
            add(item);
          }
        } else {
          static_assert(std::is_same_v<T, CustomEncodableValue>);
          if (kind_ == KeyKind::kByValue) kind_ = KeyKind::kSelf;
        }
      },
      static_cast<const EncodableVariant&>(value));
}

EncodableMap::EncodableMap(std::initializer_list<Entry> entries) {
  reserve(entries.size());
  for (const auto& e : entries) set(e.first, e.second);
}

EncodableMap::EncodableMap(const EncodableMap& other)
    : entries_(other.entries_),
      index_(other.index_ ? std::make_unique<std::unordered_multimap<size_t, size_t>>(*other.index_)
                          : nullptr) {}

EncodableMap& EncodableMap::operator=(const EncodableMap& other) {
  if (this != &other) *this = EncodableMap(other);
  return *this;
}

size_t EncodableMap::position(const EncodableValue& key) const {
  if (entries_.size() < kIndexedFrom) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return i;
    return kAbsent;
  }
  const KeyHash hash(key);
  switch (hash.kind()) {
    case KeyKind::kNever:
      return kAbsent;
    case KeyKind::kSelf: {
      // Only a stored key itself can be equal to it: find it by its address.
      const auto at = reinterpret_cast<std::uintptr_t>(&key);
      const auto base = reinterpret_cast<std::uintptr_t>(entries_.data());
      if (entries_.empty() || at < base) return kAbsent;
      const size_t i = (at - base) / sizeof(Entry);
      return i < entries_.size() && &entries_[i].first == &key ? i : kAbsent;
    }
    case KeyKind::kByValue:
      break;
  }
  // A map built by append() may hold a key twice; the first one is the one found.
  size_t found = kAbsent;
  const auto [first, last] = index_->equal_range(hash.value());
  for (auto it = first; it != last; ++it)
    if (it->second < found && entries_[it->second].first == key) found = it->second;
  return found;
}

void EncodableMap::indexLast() {
  if (entries_.size() < kIndexedFrom) return;
  if (entries_.size() == kIndexedFrom) {
    rebuildIndex();
    return;
  }
  const KeyHash hash(entries_.back().first);
  if (hash.kind() == KeyKind::kByValue) index_->emplace(hash.value(), entries_.size() - 1);
}

void EncodableMap::rebuildIndex() {
  if (entries_.size() < kIndexedFrom) {
    index_.reset();
    return;
  }
  if (!index_) index_ = std::make_unique<std::unordered_multimap<size_t, size_t>>();
  index_->clear();
  index_->reserve(std::max(entries_.size(), entries_.capacity()));
  for (size_t i = 0; i < entries_.size(); ++i) {
    const KeyHash hash(entries_[i].first);
    if (hash.kind() == KeyKind::kByValue) index_->emplace(hash.value(), i);
  }
}

void EncodableMap::set(EncodableValue key, EncodableValue value) {
  if (EncodableValue* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  append(std::move(key), std::move(value));
}

const EncodableValue* EncodableMap::find(const EncodableValue& key) const {
  const size_t i = position(key);
  return i == kAbsent ? nullptr : &entries_[i].second;
}

EncodableValue* EncodableMap::find(const EncodableValue& key) {
  const size_t i = position(key);
  return i == kAbsent ? nullptr : &entries_[i].second;
}

bool EncodableMap::erase(const EncodableValue& key) {
  const size_t i = position(key);
  if (i == kAbsent) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  // Every later entry moved up by one.
  rebuildIndex();
  return true;
}

EncodableValue& EncodableMap::operator[](const EncodableValue& key) {
  if (EncodableValue* existing = find(key)) return *existing;
  append(key, EncodableValue());
  return entries_.back().second;
}

void EncodableMap::reserve(size_t n) {
  entries_.reserve(n);
  if (index_) index_->reserve(n);
}

void EncodableMap::append(EncodableValue key, EncodableValue value) {
  entries_.emplace_back(std::move(key), std::move(value));
  indexLast();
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
