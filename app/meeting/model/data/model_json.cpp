#include "app/meeting/model/data/model_json.h"

#include "app/meeting/model/data/model_text.h"

namespace model_json {

namespace {
[[noreturn]] void typeError(const std::string& key, const char* expected, const Json& value) {
  throw MeetingTypeError("\"" + key + "\": expected " + expected + ", got " + value.type_name());
}
}  // namespace

const Json* setValue(const Json& map, const std::string& key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

bool present(const Json& map, const std::string& key) {
  return map.is_object() && map.contains(key);
}

const std::string& asString(const Json& value, const std::string& key) {
  if (!value.is_string()) typeError(key, "text", value);
  return value.get_ref<const std::string&>();
}

int64_t asInt(const Json& value, const std::string& key) {
  if (!value.is_number_integer()) typeError(key, "integer", value);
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

std::string textForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "null";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number_float()) return model_text::formatReal(value.get<double>());
  return value.dump();
}

std::optional<int64_t> lenientInt(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) return asInt(*value, "");
  return model_text::parseDecimal(textForm(*value));
}

std::optional<std::string> lenientString(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  return textForm(*value);
}

std::optional<bool> lenientBool(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  return textForm(*value) == "1";
}

Json stringOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json intOrNull(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }
Json boolOrNull(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace model_json
