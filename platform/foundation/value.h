#pragma once
// Values that pages and the host hand the web view proxy: the shapes a script
// message body or a property list can take (null, number, text, bytes, list,
// dictionary). Dictionaries keep their keys in insertion order, since encoders
// walk them in the order the page listed them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/input_stream.h"

namespace foundation {

class Value;
using List = std::vector<Value>;

// Raw bytes, kept apart from text so a body is never read as characters.
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

struct Number {
  double value = 0;
  bool operator==(const Number&) const = default;
};

// Text keys in insertion order; setting an existing key keeps its place.
class Dictionary {
 public:
  using Entry = std::pair<std::string, Value>;

  // Null when the key is absent.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  void set(std::string key, Value value);
  // Returns whether the key was present.
  bool erase(std::string_view key);
  // Defined after Value, which must be complete first.
  size_t size() const;
  bool empty() const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool operator==(const Dictionary&) const;

 private:
  std::vector<Entry> entries_;
};

class Value {
 public:
  enum class Kind { kNull, kNumber, kText, kBytes, kList, kDictionary, kStream };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(double n) : v_(Number{n}) {}
  Value(int n) : v_(Number{double(n)}) {}
  Value(int64_t n) : v_(Number{double(n)}) {}
  Value(bool b) : v_(Number{b ? 1.0 : 0.0}) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Dictionary d) : v_(std::move(d)) {}
  // A body stream a host files with a record; never made from a page's message.
  Value(std::shared_ptr<InputStream> s) : v_(std::move(s)) {}

  Kind kind() const { return Kind(v_.index()); }
  bool isNull() const { return kind() == Kind::kNull; }

  // Null when the value is of another kind.
  const double* number() const;
  const std::string* text() const;
  std::string* text();
  const Bytes* bytes() const;
  const List* list() const;
  List* list();
  const Dictionary* dictionary() const;
  Dictionary* dictionary();
  const std::shared_ptr<InputStream>* stream() const;

  // A boolean read the platform's way: a number is true when non-zero; a text
  // is true when, after leading blanks and an optional sign and zeros, it
  // starts with "Y", "y", "T", "t" or a digit 1 to 9. Anything else is false.
  bool boolValue() const;
  // A number's integer part (truncated), a text's leading decimal integer;
  // 0 otherwise.
  int64_t integerValue() const;

  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  std::variant<std::monostate, Number, std::string, Bytes, List, Dictionary, std::shared_ptr<InputStream>> v_;
};

inline size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }

// An integral number as decimal text without a fraction ("12"), any other
// number with the shortest form that reads back the same.
std::string numberText(double n);

}  // namespace foundation
