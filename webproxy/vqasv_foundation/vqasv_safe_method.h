#pragma once
// Tests and accessors through which every part of the web view proxy reads
// values from pages, headers and the host: a missing or wrongly typed value
// answers NO or nothing, so callers skip it instead of failing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace webproxy {

using foundation::Dictionary;
using foundation::List;
using foundation::Value;

// A location and length, the platform's way; kNotFound marks no location.
struct SVRange {
  static constexpr uint64_t kNotFound = INT64_MAX;
  uint64_t location = kNotFound;
  uint64_t length = 0;
};

// Class methods only. A null pointer is a missing value.
class VQASVSafeMethod {
 public:
  static bool isString(const Value* v);
  static bool isArray(const Value* v);
  static bool isDictionary(const Value* v);
  static bool isNumber(const Value* v);
  static bool checkValidString(const Value* v);
  static bool checkValidString(const std::string* s) { return s && !s->empty(); }
  static bool checkValidArray(const Value* v);
  static bool checkValidDictionary(const Value* v);
  static bool checkNonzeroNumber(const Value* v);
  static bool checkValidData(const Value* v);
  static bool checkValidURL(const foundation::URL* url);
  static bool checkValidRange(SVRange range);
  // Copies of a non-empty text or byte buffer; nothing otherwise.
  static std::optional<std::string> initStringWithString(const Value* v);
  static std::optional<foundation::Bytes> initDataWithData(const Value* v);
};

// The accessors of the five collection and text kinds. Each comes as the
// implementation (svqzp_safe...) and a twin (svsafe_...) that forwards to it.
// Keys here are always texts, which are copyable, so a key never fails the
// copy test; only absence does.
const Value* svqzp_safeObjectForKey(const Dictionary& d, std::string_view key);
const Value* svsafe_objectForKey(const Dictionary& d, std::string_view key);
const Value* svqzp_safeObjectAtIndex(const List& l, size_t index);
const Value* svsafe_objectAtIndex(const List& l, size_t index);
std::optional<List> svqzp_safeSubarrayWithRange(const List& l, SVRange range);
std::optional<List> svsafe_subarrayWithRange(const List& l, SVRange range);
// Stores nothing for a missing value (null pointer); never removes.
void svqzp_safeSetObjectForKey(Dictionary& d, const Value* value, std::string key);
void svsafe_setObjectForKey(Dictionary& d, const Value* value, std::string key);
void svqzp_safeRemoveObjectForKey(Dictionary& d, std::string_view key);
void svsafe_removeObjectForKey(Dictionary& d, std::string_view key);
void svqzp_safeAddObject(List& l, const Value* value);
void svsafe_addObject(List& l, const Value* value);
// Indexes count UTF-8 bytes here, the unit the rest of the proxy cuts texts by.
std::optional<std::string> svqzp_safeSubstringFromIndex(std::string_view s, size_t index);
std::optional<std::string> svsafe_substringFromIndex(std::string_view s, size_t index);
std::optional<std::string> svqzp_safeSubstringToIndex(std::string_view s, size_t index);
std::optional<std::string> svsafe_substringToIndex(std::string_view s, size_t index);

// The text under `key` when it is a non-empty text, else null.
const std::string* validStringForKey(const Dictionary& d, std::string_view key);

}  // namespace webproxy
