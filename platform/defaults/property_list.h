#pragma once
// Property-list values (the casting code's dictionaries, arrays, texts,
// numbers, truth values and data) and their XML and binary forms through
// libplist. Dictionaries keep their insertion order so bodies written from
// them are stable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace defaults {

class Value {
 public:
  using Data = std::vector<uint8_t>;
  using Array = std::vector<Value>;
  using Dict = std::vector<std::pair<std::string, Value>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t{i}) {}
  Value(int64_t i) : v_(i) {}
  Value(uint64_t i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dict d) : v_(std::move(d)) {}

  static Value dict() { return Value(Dict{}); }
  static Value newArray() { return Value(Array{}); }

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  bool isNumber() const { return isInt() || isReal(); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isData() const { return std::holds_alternative<Data>(v_); }
  bool isArray() const { return std::holds_alternative<Array>(v_); }
  bool isDict() const { return std::holds_alternative<Dict>(v_); }

  // Null where the value is of another kind.
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const Data* data() const { return std::get_if<Data>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }
  Array* array() { return std::get_if<Array>(&v_); }
  const Dict* dictEntries() const { return std::get_if<Dict>(&v_); }
  std::optional<bool> boolean() const;

  // A number's or a text's integer value (leading digits of a text), 0 for
  // anything else: how the casting code reads numbers that may come as text.
  int64_t intValue() const;
  double realValue() const;
  // A text as is, a number in decimal, otherwise "".
  std::string text() const;

  // Dictionary access; find is null when absent or when this is no dictionary.
  const Value* find(std::string_view key) const;
  // Makes this a dictionary if it is null; replaces an existing key in place.
  Value& set(std::string key, Value value);
  bool erase(std::string_view key);
  size_t size() const;  // entries of a dictionary or array, 0 otherwise

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Data, Array, Dict> v_;
};

// XML property list text; nullopt when the value holds a null anywhere
// (property lists have no null).
std::optional<std::string> toXmlPropertyList(const Value& value);
std::optional<std::vector<uint8_t>> toBinaryPropertyList(const Value& value);
// Either form ("bplist00" binary or XML); nullopt for anything else.
std::optional<Value> parsePropertyList(const uint8_t* bytes, size_t size);
inline std::optional<Value> parsePropertyList(const std::vector<uint8_t>& bytes) {
  return parsePropertyList(bytes.data(), bytes.size());
}

}  // namespace defaults
