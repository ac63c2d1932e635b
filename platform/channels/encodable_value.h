#pragma once
// The values the standard message codec carries. Maps keep insertion order,
// as the peers' maps do, so that encoded bytes are reproducible.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace channels {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;

// An insertion-ordered map. A small map is searched in order; from kIndexedFrom
// entries on, keys of every kind are found through a hash index, so that a long
// map from a peer costs linear time to build. Keys are not to be changed through
// an iterator (set and erase keep the index).
class EncodableMap {
 public:
  using Entry = std::pair<EncodableValue, EncodableValue>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  EncodableMap() = default;
  EncodableMap(std::initializer_list<Entry> entries);
  EncodableMap(const EncodableMap& other);
  EncodableMap& operator=(const EncodableMap& other);
  EncodableMap(EncodableMap&& other) noexcept = default;
  EncodableMap& operator=(EncodableMap&& other) noexcept = default;

  // Inserts or replaces; a new key goes to the end.
  void set(EncodableValue key, EncodableValue value);
  const EncodableValue* find(const EncodableValue& key) const;
  EncodableValue* find(const EncodableValue& key);
  bool contains(const EncodableValue& key) const { return find(key) != nullptr; }
  bool erase(const EncodableValue& key);
  // Inserts a null value for a missing key.
  EncodableValue& operator[](const EncodableValue& key);

  // Defined below EncodableValue: the entries need the complete type.
  size_t size() const;
  bool empty() const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  void reserve(size_t n);
  // Appends without looking for an existing key, for keys known to differ; a repeated key
  // stays shadowed by its first entry.
  void append(EncodableValue key, EncodableValue value);

  bool operator==(const EncodableMap& other) const;

  static constexpr size_t kIndexedFrom = 8;

 private:
  static constexpr size_t kAbsent = static_cast<size_t>(-1);
  // The position of the entry whose key equals `key`, or kAbsent.
  size_t position(const EncodableValue& key) const;
  void indexLast();
  void rebuildIndex();

  std::vector<Entry> entries_;
  // Entry positions by key hash; null while the map is below kIndexedFrom, so that a value
  // holding a map is no larger than one holding a string.
  std::unique_ptr<std::unordered_multimap<size_t, size_t>> index_;
};

// A value of an extension type (one that a codec's writer and reader hooks
// know, such as a host-API record). Compared by identity of the held object.
class CustomEncodableValue {
 public:
  explicit CustomEncodableValue(std::any value) : value_(std::move(value)) {}
  const std::any& value() const { return value_; }
  const std::type_info& type() const { return value_.type(); }
  template <typename T>
  const T* get() const { return std::any_cast<T>(&value_); }
  bool operator==(const CustomEncodableValue& other) const { return this == &other; }

 private:
  std::any value_;
};

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                 std::vector<uint8_t>, std::vector<int32_t>, std::vector<int64_t>,
                 std::vector<double>, EncodableList, EncodableMap, std::vector<float>,
                 CustomEncodableValue>;

class EncodableValue : public EncodableVariant {
 public:
  using EncodableVariant::EncodableVariant;
  using EncodableVariant::operator=;
  EncodableValue() = default;
  EncodableValue(const char* s) : EncodableVariant(std::string(s)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
  // An int32 or int64 as 64 bits; throws std::bad_variant_access otherwise.
  int64_t longValue() const;

  template <typename T>
  bool is() const { return std::holds_alternative<T>(*this); }
  template <typename T>
  const T& as() const { return std::get<T>(*this); }
  template <typename T>
  T& as() { return std::get<T>(*this); }
  template <typename T>
  const T* getIf() const { return std::get_if<T>(this); }

  bool operator==(const EncodableValue& other) const;
  bool operator!=(const EncodableValue& other) const { return !(*this == other); }
};

inline size_t EncodableMap::size() const { return entries_.size(); }
inline bool EncodableMap::empty() const { return entries_.empty(); }
inline EncodableMap::iterator EncodableMap::begin() { return entries_.begin(); }
inline EncodableMap::iterator EncodableMap::end() { return entries_.end(); }
inline EncodableMap::const_iterator EncodableMap::begin() const { return entries_.begin(); }
inline EncodableMap::const_iterator EncodableMap::end() const { return entries_.end(); }

}  // namespace channels
