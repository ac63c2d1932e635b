#include "webproxy/vqasv_foundation/vqasv_safe_method.h"

namespace webproxy {

using Kind = Value::Kind;

bool VQASVSafeMethod::isString(const Value* v) { return v && v->kind() == Kind::kText; }
bool VQASVSafeMethod::isArray(const Value* v) { return v && v->kind() == Kind::kList; }
bool VQASVSafeMethod::isDictionary(const Value* v) { return v && v->kind() == Kind::kDictionary; }
bool VQASVSafeMethod::isNumber(const Value* v) { return v && v->kind() == Kind::kNumber; }

bool VQASVSafeMethod::checkValidString(const Value* v) { return v && checkValidString(v->text()); }

bool VQASVSafeMethod::checkValidArray(const Value* v) { return v && v->list() && !v->list()->empty(); }

bool VQASVSafeMethod::checkValidDictionary(const Value* v) {
  return v && v->dictionary() && !v->dictionary()->empty();
}

bool VQASVSafeMethod::checkNonzeroNumber(const Value* v) { return v && v->number() && *v->number() != 0; }

bool VQASVSafeMethod::checkValidData(const Value* v) { return v && v->bytes() && !v->bytes()->data.empty(); }

bool VQASVSafeMethod::checkValidURL(const foundation::URL* url) {
  return url && !url->scheme().empty() && !url->host().empty();
}

bool VQASVSafeMethod::checkValidRange(SVRange range) {
  return range.length != 0 && range.location != SVRange::kNotFound;
}

std::optional<std::string> VQASVSafeMethod::initStringWithString(const Value* v) {
  if (!checkValidString(v)) return std::nullopt;
  return *v->text();
}

std::optional<foundation::Bytes> VQASVSafeMethod::initDataWithData(const Value* v) {
  if (!checkValidData(v)) return std::nullopt;
  return *v->bytes();
}

const Value* svqzp_safeObjectForKey(const Dictionary& d, std::string_view key) { return d.find(key); }
const Value* svsafe_objectForKey(const Dictionary& d, std::string_view key) {
  return svqzp_safeObjectForKey(d, key);
}

const Value* svqzp_safeObjectAtIndex(const List& l, size_t index) {
  return index < l.size() ? &l[index] : nullptr;
}
const Value* svsafe_objectAtIndex(const List& l, size_t index) { return svqzp_safeObjectAtIndex(l, index); }

std::optional<List> svqzp_safeSubarrayWithRange(const List& l, SVRange range) {
  if (!VQASVSafeMethod::checkValidRange(range)) return std::nullopt;
  // Written so that location + length cannot wrap.
  if (range.location > l.size() || range.length > l.size() - range.location) return std::nullopt;
  return List(l.begin() + range.location, l.begin() + range.location + range.length);
}
std::optional<List> svsafe_subarrayWithRange(const List& l, SVRange range) {
  return svqzp_safeSubarrayWithRange(l, range);
}

void svqzp_safeSetObjectForKey(Dictionary& d, const Value* value, std::string key) {
  if (value) d.set(std::move(key), *value);
}
void svsafe_setObjectForKey(Dictionary& d, const Value* value, std::string key) {
  svqzp_safeSetObjectForKey(d, value, std::move(key));
}

void svqzp_safeRemoveObjectForKey(Dictionary& d, std::string_view key) { d.erase(key); }
void svsafe_removeObjectForKey(Dictionary& d, std::string_view key) { svqzp_safeRemoveObjectForKey(d, key); }

void svqzp_safeAddObject(List& l, const Value* value) {
  if (value) l.push_back(*value);
}
void svsafe_addObject(List& l, const Value* value) { svqzp_safeAddObject(l, value); }

std::optional<std::string> svqzp_safeSubstringFromIndex(std::string_view s, size_t index) {
  if (index > s.size()) return std::nullopt;
  return std::string(s.substr(index));
}
std::optional<std::string> svsafe_substringFromIndex(std::string_view s, size_t index) {
  return svqzp_safeSubstringFromIndex(s, index);
}

std::optional<std::string> svqzp_safeSubstringToIndex(std::string_view s, size_t index) {
  if (index > s.size()) return std::nullopt;
  return std::string(s.substr(0, index));
}
std::optional<std::string> svsafe_substringToIndex(std::string_view s, size_t index) {
  return svqzp_safeSubstringToIndex(s, index);
}

const std::string* validStringForKey(const Dictionary& d, std::string_view key) {
  const Value* v = d.find(key);
  return VQASVSafeMethod::checkValidString(v) ? v->text() : nullptr;
}

}  // namespace webproxy
