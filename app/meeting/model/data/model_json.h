#pragma once
// JSON reading of the meeting records. Strict readers take the field's kind
// or null and raise a type error naming the key otherwise; lenient readers
// convert numbers and texts into each other and read the rest as none.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_errors.h"

using Json = nlohmann::ordered_json;

namespace model_json {

// The value under key when the map holds it and it is not null.
const Json* setValue(const Json& map, const std::string& key);
bool present(const Json& map, const std::string& key);

// Strict: none for a missing or null value, a type error for another kind.
std::optional<std::string> optString(const Json& map, const std::string& key);
std::optional<int64_t> optInt(const Json& map, const std::string& key);
std::optional<double> optReal(const Json& map, const std::string& key);
std::optional<bool> optBool(const Json& map, const std::string& key);

// Strict checks of one value, null not allowed.
const std::string& asString(const Json& value, const std::string& key);
int64_t asInt(const Json& value, const std::string& key);
bool asBool(const Json& value, const std::string& key);
const Json& asMap(const Json& value, const std::string& key);
const Json& asList(const Json& value, const std::string& key);

// Strict, null allowed.
std::optional<std::string> asStringOrNull(const Json& value, const std::string& key);
std::optional<int64_t> asIntOrNull(const Json& value, const std::string& key);

// The value's own text form: a text unchanged, numbers and truth values as
// the runtime prints them, null as "null".
std::string textForm(const Json& value);

// Lenient conversions (the app's ConvertUtils::asT); none for no value.
std::optional<int64_t> lenientInt(const Json* value);
std::optional<std::string> lenientString(const Json* value);

Json stringOrNull(const std::optional<std::string>& v);
Json intOrNull(const std::optional<int64_t>& v);
Json boolOrNull(const std::optional<bool>& v);

}  // namespace model_json
