// Typed operator and model attributes: an ordered list owned by its map,
// looked up by whole-name linear scan; names are unique because every
// insertion refuses a name already present.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zur_eredi::mobile {

template <typename T>
struct AttributeHelper;
template <>
struct AttributeHelper<float> {
  static constexpr int32_t value = 1;
};
template <>
struct AttributeHelper<int32_t> {
  static constexpr int32_t value = 2;
};
template <>
struct AttributeHelper<std::string> {
  static constexpr int32_t value = 3;
};
template <>
struct AttributeHelper<std::vector<float>> {
  static constexpr int32_t value = 4;
};
template <>
struct AttributeHelper<std::vector<int32_t>> {
  static constexpr int32_t value = 5;
};
template <>
struct AttributeHelper<std::vector<std::string>> {
  static constexpr int32_t value = 6;
};

struct AttributeBase {
  AttributeBase(std::string n, int32_t t) : name(std::move(n)), type(t) {}
  virtual ~AttributeBase() = default;
  std::string name;
  int32_t type;
};

template <typename T>
struct Attribute : AttributeBase {
  Attribute(std::string n, T v)
      : AttributeBase(std::move(n), AttributeHelper<T>::value), value(std::move(v)) {}
  T value;
};

class AttributeMap {
 public:
  bool has_attribute(const std::string& name) const { return get_attribute(name) != nullptr; }
  const AttributeBase* get_attribute(const std::string& name) const;

  template <typename T>
  T get_single_attribute(const std::string& name, const T& def) const {
    const AttributeBase* a = get_attribute(name);
    if (!a || a->type != AttributeHelper<T>::value) return def;
    return static_cast<const Attribute<T>*>(a)->value;
  }
  // Bools are int32 attributes holding 0 or 1; anything else is reported.
  bool get_single_attribute(const std::string& name, bool def) const;
  std::string get_single_attribute(const std::string& name, const char* def) const {
    return get_single_attribute<std::string>(name, std::string(def));
  }

  template <typename T>
  std::vector<T> get_repeated_attribute(const std::string& name, const std::vector<T>& def) const {
    return get_single_attribute<std::vector<T>>(name, def);
  }

  // False (and nothing changes) when the name is present.
  template <typename T>
  bool add_attribute(const std::string& name, T value) {
    if (has_attribute(name)) return false;
    _attributes.push_back(std::make_unique<Attribute<T>>(name, std::move(value)));
    return true;
  }

  size_t size() const { return _attributes.size(); }

 private:
  std::vector<std::unique_ptr<AttributeBase>> _attributes;
};

}  // namespace zur_eredi::mobile
