/*
 * Implements the ordered dictionary as a linear scan over a vector of pairs, and the value's typed
 * access, loose conversions and number formatting. Typed accessors return a pointer into the value
 * itself, or null for another kind, and the conversions build on them.
 */
#include "platform/foundation/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace foundation {

const Value* Dictionary::find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

Value* Dictionary::find(std::string_view key) {
  for (auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

void Dictionary::set(std::string key, Value value) {
  // Assigning in place keeps the entry's position and the keys unique, which operator== relies on.
  if (Value* v = find(key)) {
    *v = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

bool Dictionary::operator==(const Dictionary& other) const {
  if (size() != other.size()) return false;
  // Order does not make two dictionaries different.
  for (const auto& e : entries_) {
    // Sizes match and keys are unique, so finding every entry of this one in the other is enough;
    // no reverse check is needed.
    const Value* v = other.find(e.first);
    if (!v || !(*v == e.second)) return false;
  }
  return true;
}

const double* Value::number() const {
  const auto* n = std::get_if<Number>(&v_);
  return n ? &n->value : nullptr;
}
const std::string* Value::text() const { return std::get_if<std::string>(&v_); }
std::string* Value::text() { return std::get_if<std::string>(&v_); }
const Bytes* Value::bytes() const { return std::get_if<Bytes>(&v_); }
const List* Value::list() const { return std::get_if<List>(&v_); }
List* Value::list() { return std::get_if<List>(&v_); }
const Dictionary* Value::dictionary() const { return std::get_if<Dictionary>(&v_); }
Dictionary* Value::dictionary() { return std::get_if<Dictionary>(&v_); }
const std::shared_ptr<InputStream>* Value::stream() const {
  return std::get_if<std::shared_ptr<InputStream>>(&v_);
}

bool Value::boolValue() const {
  if (const double* n = number()) return *n != 0;
  const std::string* s = text();
  if (!s) return false;
  size_t i = 0;
  while (i < s->size() && std::isspace(static_cast<unsigned char>((*s)[i]))) ++i;
  // At most one sign is skipped, so "-1" is true and "--1" is false.
  if (i < s->size() && ((*s)[i] == '+' || (*s)[i] == '-')) ++i;
  while (i < s->size() && (*s)[i] == '0') ++i;
  if (i == s->size()) return false;
  char c = (*s)[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t Value::integerValue() const {
  if (const double* n = number()) {
    // NaN and infinities have no integer value, and casting them would be undefined.
    if (!std::isfinite(*n)) return 0;
    // The limit sits just below 2^63, about 9.22e18, so the cast below cannot overflow.
    if (*n >= 9.2e18) return INT64_MAX;
    if (*n <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(*n);
  }
  const std::string* s = text();
  if (!s) return 0;
  size_t i = 0;
  while (i < s->size() && std::isspace(static_cast<unsigned char>((*s)[i]))) ++i;
  // from_chars accepts a minus but not a plus, so the plus is skipped by hand. Digits that
  // overflow 64 bits give 0, unlike a large number, which is clamped.
  if (i < s->size() && (*s)[i] == '+') ++i;
  int64_t out = 0;
  auto r = std::from_chars(s->data() + i, s->data() + s->size(), out);
  return r.ec == std::errc() ? out : 0;
}

std::string numberText(double n) {
  // The range check comes before the cast: 12.0 prints as "12", while 1e300 is integral but falls
  // through to to_chars.
  if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 9.2e18)
    return std::to_string(static_cast<int64_t>(n));
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

}  // namespace foundation
