/*
 * Reads typed values out of JSON records and writes optionals back as value or null. The opt
 * readers go through setValue, which folds a missing key, a null and a map that is no object into
 * none, and then apply the strict as checks. Those checks raise MeetingTypeError with the key
 * through typeError. The lenient readers leave the conversion to ConvertUtils.
 */
#include "app/meeting/model/data/model_json.h"

#include "app/services/convert_utils.h"

namespace model_json {

namespace {
[[noreturn]] void typeError(const std::string& key, const char* expected, const Json& value) {
  throw MeetingTypeError("\"" + key + "\": expected " + expected + ", got " + value.type_name());
}
}  // namespace

// The pointer refers into map, so it holds only while map lives and that entry is not changed or
// removed.
const Json* setValue(const Json& map, const std::string& key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

// Unlike setValue, true also for a key that holds null, which lets a caller tell an explicit null
// from a missing key.
bool present(const Json& map, const std::string& key) {
  return map.is_object() && map.contains(key);
}

// Returns a reference into value, not a copy; value must outlive it.
const std::string& asString(const Json& value, const std::string& key) {
  if (!value.is_string()) typeError(key, "text", value);
  return value.get_ref<const std::string&>();
}

// A number stored as a real, such as 1.0, is refused even when it is whole.
int64_t asInt(const Json& value, const std::string& key) {
  if (!value.is_number_integer()) typeError(key, "integer", value);
  // The library keeps non-negative parsed integers as unsigned. Without this check
  // 9223372036854775808 would turn into a negative number in the cast.
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > uint64_t(INT64_MAX)) typeError(key, "64-bit integer", value);
    return int64_t(u);
  }
  return value.get<int64_t>();
}

bool asBool(const Json& value, const std::string& key) {
  if (!value.is_boolean()) typeError(key, "boolean", value);
  return value.get<bool>();
}

const Json& asMap(const Json& value, const std::string& key) {
  if (!value.is_object()) typeError(key, "map", value);
  return value;
}

const Json& asList(const Json& value, const std::string& key) {
  if (!value.is_array()) typeError(key, "list", value);
  return value;
}

std::optional<std::string> asStringOrNull(const Json& value, const std::string& key) {
  if (value.is_null()) return std::nullopt;
  return asString(value, key);
}

std::optional<int64_t> asIntOrNull(const Json& value, const std::string& key) {
  if (value.is_null()) return std::nullopt;
  return asInt(value, key);
}

std::optional<std::string> optString(const Json& map, const std::string& key) {
  const Json* v = setValue(map, key);
  if (!v) return std::nullopt;
  return asString(*v, key);
}

std::optional<int64_t> optInt(const Json& map, const std::string& key) {
  const Json* v = setValue(map, key);
  if (!v) return std::nullopt;
  return asInt(*v, key);
}

// Takes integers as well as reals, so 3 reads as 3.0.
std::optional<double> optReal(const Json& map, const std::string& key) {
  const Json* v = setValue(map, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) typeError(key, "number", *v);
  return v->get<double>();
}

std::optional<bool> optBool(const Json& map, const std::string& key) {
  const Json* v = setValue(map, key);
  if (!v) return std::nullopt;
  return asBool(*v, key);
}

std::string textForm(const Json& value) { return ConvertUtils::textForm(value); }

// Only a null pointer gives none here; a JSON null is passed on to the converter.
std::optional<int64_t> lenientInt(const Json* value) {
  if (!value) return std::nullopt;
  return ConvertUtils::asT<int64_t>(*value);
}

std::optional<std::string> lenientString(const Json* value) {
  if (!value) return std::nullopt;
  return ConvertUtils::asT<std::string>(*value);
}

Json stringOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json intOrNull(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }
Json boolOrNull(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace model_json
